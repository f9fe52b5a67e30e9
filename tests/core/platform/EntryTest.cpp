#include "platform/Entry.h"

#include <gtest/gtest.h>

namespace brevlane {
namespace {

TEST(Entry, ExtensionIsTheTextAfterTheLastDot) {
    const struct {
        const char* name;
        const char* extension;
    } cases[] = {
        {"a.txt", "txt"}, {"archive.tar.gz", "gz"}, {"README", ""},
        {"name.", ""},    {".bashrc", "bashrc"},    {"Photo.JPG", "JPG"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetExtensionName(c.name), c.extension) << c.name;
}

TEST(Entry, ListingOrderIgnoresCaseThenBreaksTiesByBytes) {
    std::vector<std::string> names{
        "b.txt", "B.txt", "a", "Zeta", "_x", "10", "2", "\xc3\xa9t\xc3\xa9", "A"};
    sortForListing(names);
    const std::vector<std::string> expected{
        "10", "2", "A", "a", "B.txt", "b.txt", "Zeta", "_x", "\xc3\xa9t\xc3\xa9"};
    EXPECT_EQ(names, expected);
}

} // namespace
} // namespace brevlane
