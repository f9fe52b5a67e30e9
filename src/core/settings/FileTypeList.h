#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace brevlane {

// The text the Add box shows while it holds no type of the user's; Add never stores it.
inline constexpr std::string_view fileAddPlaceholder = "blank to list all files";

// Add: stores `fileAdd` in `fileList` with every "." removed, and empties `fileAdd`. The
// placeholder and the empty text are skipped and stay in `fileAdd`. Nothing is trimmed and
// repeats are kept. Returns whether an entry was stored.
bool addFileType(std::vector<std::string>& fileList, std::string& fileAdd);

// Adds each piece of a comma-separated list, its leading blanks removed, by the Add rule;
// `fileAdd` ends as the last Add left it. This is how a project set's list line is read.
void addFileTypeList(std::vector<std::string>& fileList, std::string& fileAdd,
                     std::string_view list);

// The filter a page applies: every entry upper-cased, repeats once; empty lets every file pass.
class FileTypeFilter {
public:
    explicit FileTypeFilter(const std::vector<std::string>& fileList);
    bool passes(const std::string& fileName) const;

private:
    std::vector<std::string> extensions_; // upper-cased, sorted, unique
};

} // namespace brevlane
