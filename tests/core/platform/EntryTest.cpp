#include "core/platform/Entry.h"

#include <algorithm>
#include <cstdint>
#include <gtest/gtest.h>
#include <string>
#include <vector>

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

// Names that share long beginnings, differ in case or byte value only late, or are beginnings of
// one another, against the rule written out plainly.
TEST(Entry, ListingOrderHoldsForLongAndSimilarNames) {
    const std::string pieces[] = {"a", "A", "b", "\xff", ".", "0", "_"};
    std::vector<std::string> names;
    std::uint32_t state = 12345;
    for (int i = 0; i < 3000; ++i) {
        std::string name = i % 3 == 0 ? "IMG_2024-01-0" : "";
        state = state * 1103515245u + 12345u;
        const std::size_t length = 1 + (state >> 16) % 12;
        for (std::size_t j = 0; j < length; ++j) {
            state = state * 1103515245u + 12345u;
            name += pieces[(state >> 16) % std::size(pieces)];
        }
        names.push_back(name);
    }
    const auto upper = [](std::string text) {
        for (char& c : text)
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        return text;
    };
    std::vector<std::string> expected = names;
    std::ranges::stable_sort(expected, [&](const std::string& x, const std::string& y) {
        const std::string ux = upper(x), uy = upper(y);
        if (ux != uy)
            return std::ranges::lexicographical_compare(ux, uy, [](char p, char q) {
                return static_cast<unsigned char>(p) < static_cast<unsigned char>(q);
            });
        return std::ranges::lexicographical_compare(x, y, [](char p, char q) {
            return static_cast<unsigned char>(p) < static_cast<unsigned char>(q);
        });
    });
    sortForListing(names);
    EXPECT_EQ(names, expected);
}

} // namespace
} // namespace brevlane

namespace brevlane {
namespace {

// The order of two names and the sorts of whole folders are one order, whatever the names.
TEST(ListingOrder, TwoNamesCompareAsTheSortsListThem) {
    std::vector<std::string> names = {"b",        "B",         "a.txt",   "A.TXT",  "a",
                                      "_x",       "~y",        "Zeta",    "zeta2",  "\xc3\xa9t\xc3\xa9",
                                      "\xe9t\xe9", "ab",       "aB",      "abcdefghijklmnopq",
                                      "ABCDEFGHIJKLMNOPQ",     "abcdefghijklmnopr", "1", "10", "9"};
    std::vector<std::string> sorted = names;
    sortForListing(sorted);
    for (std::size_t i = 0; i + 1 < sorted.size(); ++i) {
        EXPECT_TRUE(listsBefore(sorted[i], sorted[i + 1])) << sorted[i] << " / " << sorted[i + 1];
        EXPECT_FALSE(listsBefore(sorted[i + 1], sorted[i])) << sorted[i + 1] << " / " << sorted[i];
    }
    EXPECT_FALSE(listsBefore("same", "same"));
}

} // namespace
} // namespace brevlane
