/*
 * Tests a compact form of a folder listing that keeps sizes, dates and kinds but relies on a new
 * listing for the names. CompactListing::of packs the entries, and restore() takes freshly listed
 * names and types and gives back full entries only if they match what was packed. The helpers
 * build entries, reduce them to what a new listing gives, and compare field by field.
 */
#include "core/run/CompactListing.h"

#include <gtest/gtest.h>
#include <limits>
#include <optional>

namespace brevlane {
namespace {

Entry entry(std::string name, EntryKind kind, std::uint64_t size, std::int64_t created,
            bool isLink = false, std::optional<std::int64_t> modified = std::nullopt) {
    Entry made;
    made.name = std::move(name);
    made.kind = kind;
    made.size = size;
    made.created = created;
    // An entry given no modified date gets its creation date for both.
    made.modified = modified.value_or(created);
    made.isLink = isLink;
    return made;
}

// Drops sizes and dates, leaving only what restore() is given to check against.
std::vector<ListedName> namesOf(const FolderEntries& entries) {
    std::vector<ListedName> names;
    for (const Entry& e : entries)
        names.push_back(ListedName{e.name, listedTypeOf(e)});
    return names;
}

void expectSame(const FolderEntries& got, const FolderEntries& want) {
    // Stops before the loop on a size mismatch, since the loop indexes both lists by the length of
    // `got`; being an ASSERT, it leaves only this helper, not the calling test.
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].name, want[i].name) << i;
        EXPECT_EQ(got[i].kind, want[i].kind) << i;
        EXPECT_EQ(got[i].isLink, want[i].isLink) << i;
        EXPECT_EQ(got[i].size, want[i].size) << i;
        EXPECT_EQ(got[i].created, want[i].created) << i;
        EXPECT_EQ(got[i].modified, want[i].modified) << i;
        EXPECT_FALSE(got[i].unreadable) << i;
    }
}

// Every kind, links to each, and sizes and dates at their extremes and out of order.
const FolderEntries mixed{
    entry("a.txt", EntryKind::File, 0, 1'600'000'000, false, 1'700'000'123),
    entry("a2.txt", EntryKind::File, 0, 1'600'000'000, false, 1'500'000'000),
    entry("B dir", EntryKind::Folder, 4096, 1'500'000'000),
    entry("c-link", EntryKind::Folder, 4096, 1'700'000'000, true),
    entry("dangling", EntryKind::Other, 7, -5, true),
    entry("dev", EntryKind::Other, 0, std::numeric_limits<std::int64_t>::min()),
    entry("huge", EntryKind::File, std::numeric_limits<std::uint64_t>::max(),
          std::numeric_limits<std::int64_t>::max(), false,
          std::numeric_limits<std::int64_t>::min()),
    entry("\xff\xfe odd", EntryKind::File, 123456789, 0),
};

TEST(CompactListing, GivesBackEveryFieldWithTheNamesOfANewListing) {
    // In `huge` the created date is the highest 64-bit value and the modified date the lowest, so
    // their difference does not fit in a signed 64-bit number; the round trip must still be exact.
    const auto compact = CompactListing::of(mixed, 42);
    ASSERT_TRUE(compact);
    auto restored = compact->restore(namesOf(mixed));
    ASSERT_TRUE(restored);
    expectSame(*restored, mixed);

    // A listing that gives no types is checked by its names alone.
    auto untyped = namesOf(mixed);
    for (ListedName& listed : untyped)
        listed.type = ListedType::Unknown;
    restored = compact->restore(std::move(untyped));
    ASSERT_TRUE(restored);
    expectSame(*restored, mixed);
}

TEST(CompactListing, TakesAFewBytesAnEntry) {
    FolderEntries many;
    for (int i = 0; i < 1000; ++i)
        many.push_back(entry("file" + std::to_string(i), EntryKind::File,
                             static_cast<std::uint64_t>(i) * 1000, 1'700'000'000 + i));
    const auto compact = CompactListing::of(many, 1);
    ASSERT_TRUE(compact);
    // At most 6000 bytes for 1000 entries, where one size and two dates of 8 bytes each would take
    // 24000. Here sizes and dates grow in even steps and both dates are equal.
    EXPECT_LE(compact->bytes(), 6 * many.size());
}

TEST(CompactListing, RefusesNamesThatChanged) {
    const auto compact = CompactListing::of(mixed, 7);
    ASSERT_TRUE(compact);
    const struct {
        const char* what;
        void (*change)(std::vector<ListedName>&);
    } cases[] = {
        {"added",
         [](auto& n) {
             n.push_back(ListedName{"zz new", ListedType::File});
         }},
        {"removed", [](auto& n) { n.erase(n.begin() + 1); }},
        {"renamed", [](auto& n) { n[0].name = "a.txu"; }},
        {"renamed to a neighbour's name", [](auto& n) { n[1].name = n[0].name; }},
        {"bytes moved between names",
         [](auto& n) {
             n[0].name = "a.tx";
             n[1].name = "tB dir";
         }},
        {"swapped", [](auto& n) { std::swap(n[0], n[6]); }},
        {"file became a folder", [](auto& n) { n[0].type = ListedType::Folder; }},
        {"folder became a link", [](auto& n) { n[1].type = ListedType::Link; }},
        {"link became a file", [](auto& n) { n[2].type = ListedType::File; }},
        {"none left", [](auto& n) { n.clear(); }},
    };
    for (const auto& c : cases) {
        // Built anew for each case, because the change edits the list and restore() is handed it
        // by move.
        auto names = namesOf(mixed);
        c.change(names);
        EXPECT_FALSE(compact->restore(std::move(names))) << c.what;
    }
}

TEST(CompactListing, KeepsNoFolderWithAnUnreadableEntry) {
    FolderEntries entries = mixed;
    // One unreadable entry out of eight is enough for no compact form at all, so a caller has to
    // cope with an empty result.
    entries[3].unreadable = EntryProblem{FailureKind::PermissionDenied, 13};
    EXPECT_FALSE(CompactListing::of(entries, 1));
}

TEST(CompactListing, AnEmptyFolderRestoresEmpty) {
    // An empty folder is a result in its own right, distinct from the missing value that stands
    // for refusal.
    const auto compact = CompactListing::of({}, 3);
    ASSERT_TRUE(compact);
    const auto restored = compact->restore({});
    ASSERT_TRUE(restored);
    EXPECT_TRUE(restored->empty());
}

} // namespace
} // namespace brevlane
