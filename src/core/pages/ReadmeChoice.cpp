/*
 * Tries each README name in turn against the whole listing, so a preferred name wins wherever it
 * stands and listing order only decides between matches of the same name.
 */
#include "core/pages/ReadmeChoice.h"

#include "core/platform/AsciiText.h"

#include <array>
#include <string_view>

namespace brevlane {

namespace {

// `name` must be lower case, since only the entry's name is folded in the comparison.
struct ReadmeName {
    std::string_view name;
    ReadmeFormat format;
};

// In order of preference.
constexpr std::array readmeNames = {
    ReadmeName{"readme.md", ReadmeFormat::Markdown},
    ReadmeName{"readme.markdown", ReadmeFormat::Markdown},
    ReadmeName{"readme.txt", ReadmeFormat::PlainText},
    ReadmeName{"readme", ReadmeFormat::PlainText},
};

// Only ASCII letters fold: a name with other bytes never equals one of the README names.
bool equalsIgnoringAsciiCase(std::string_view name, std::string_view lower) {
    // Equal sizes keep `lower[i]` in range below.
    if (name.size() != lower.size()) return false;
    for (std::size_t i = 0; i < name.size(); ++i)
        if (lowerAscii(name[i]) != lower[i]) return false;
    return true;
}

bool isReadable(const Entry& entry) {
    return entry.isRealFile() && !entry.unreadable;
}

} // namespace

// With "README" listed before "Readme.TXT", the second is returned, in its listed case, because
// "readme.txt" is tried first.
std::optional<ReadmeChoice> chooseReadme(const FolderEntries& entries) {
    for (const auto& wanted : readmeNames)
        for (const auto& entry : entries)
            if (isReadable(entry) && equalsIgnoringAsciiCase(entry.name, wanted.name))
                return ReadmeChoice{entry.name, wanted.format, entry.size};
    return std::nullopt;
}

} // namespace brevlane
