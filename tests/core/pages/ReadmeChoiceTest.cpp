/*
 * Checks which entry of a folder listing is taken as its README, and with what format and size.
 * Small builders make one entry each; all start from file() and change a single field, so a
 * rejected entry differs from an accepted one in just that respect. The table runs whole listings
 * through chooseReadme, where the preference among names outranks the listing order.
 */
#include "core/pages/ReadmeChoice.h"

#include <gtest/gtest.h>

namespace brevlane {
namespace {

// Fields other than name and size keep the defaults of Entry, which the table expects to count as
// a readable regular file.
Entry file(std::string name, std::uint64_t size = 10) {
    Entry entry;
    entry.name = std::move(name);
    entry.size = size;
    return entry;
}

Entry linkToFile(std::string name) {
    Entry entry = file(std::move(name));
    entry.isLink = true;
    return entry;
}

Entry folder(std::string name) {
    Entry entry = file(std::move(name));
    entry.kind = EntryKind::Folder;
    return entry;
}

Entry unreadableFile(std::string name) {
    Entry entry = file(std::move(name));
    entry.unreadable = EntryProblem{FailureKind::Other, 13};
    return entry;
}

Entry other(std::string name) {
    Entry entry = file(std::move(name));
    entry.kind = EntryKind::Other;
    return entry;
}

TEST(ReadmeChoice, FirstNameByPreferenceAmongRegularFilesInAnyAsciiCase) {
    // The empty format beside a null name is a filler: the loop moves on before it compares
    // formats.
    const struct {
        const char* what;
        FolderEntries entries;
        const char* name; // nullptr: none
        ReadmeFormat format;
    } cases[] = {
        {"none", {file("index.html"), file("READ.md"), file("README.md.bak")}, nullptr, {}},
        {"markdown", {file("a.txt"), file("README.md")}, "README.md", ReadmeFormat::Markdown},
        {"any case", {file("ReadMe.MD")}, "ReadMe.MD", ReadmeFormat::Markdown},
        {".md before the rest, whatever the listing order",
         {file("README"), file("readme.markdown"), file("README.txt"), file("readme.md")},
         "readme.md",
         ReadmeFormat::Markdown},
        {".markdown before .txt",
         {file("README"), file("README.txt"), file("README.MARKDOWN")},
         "README.MARKDOWN",
         ReadmeFormat::Markdown},
        {".txt before the bare name",
         {file("README"), file("readme.TXT")},
         "readme.TXT",
         ReadmeFormat::PlainText},
        {"bare name", {file("Readme")}, "Readme", ReadmeFormat::PlainText},
        {"of two in different case, the first listed",
         {file("README.md"), file("readme.md")},
         "README.md",
         ReadmeFormat::Markdown},
        {"a link to a file is not read",
         {linkToFile("README.md"), file("README.txt")},
         "README.txt",
         ReadmeFormat::PlainText},
        {"a folder is not a file",
         {folder("README.md"), file("README")},
         "README",
         ReadmeFormat::PlainText},
        {"nor a device or socket", {other("README.md")}, nullptr, {}},
        {"nor a file whose metadata could not be read", {unreadableFile("README.md")}, nullptr, {}},
        // Only ASCII folds: U+0130 (a capital I with a dot) is not I, a zero-width space not
        // nothing.
        {"no folding beyond ASCII",
         {file("R\xc4\xb0"
               "ADME.md"),
          file("README.m\xe2\x80\x8b"
               "d")},
         nullptr,
         {}},
    };
    for (const auto& c : cases) {
        const auto chosen = chooseReadme(c.entries);
        // The message reads chosen->name, but it is evaluated only when the expectation fails, and
        // then chosen holds a value.
        if (!c.name) {
            EXPECT_FALSE(chosen) << c.what << ": " << chosen->name;
            continue;
        }
        // An empty result must end the test here, as the next lines dereference it.
        ASSERT_TRUE(chosen) << c.what;
        EXPECT_EQ(chosen->name, c.name) << c.what;
        EXPECT_EQ(chosen->format, c.format) << c.what;
    }
}

TEST(ReadmeChoice, CarriesTheListedSize) {
    // 3u << 20 is 3,145,728, far from the default 10 of file(), so a size that did not come from
    // the chosen entry shows up.
    const auto chosen = chooseReadme({file("x"), file("README.md", 3u << 20)});
    ASSERT_TRUE(chosen);
    EXPECT_EQ(chosen->size, 3u << 20);
}

} // namespace
} // namespace brevlane
