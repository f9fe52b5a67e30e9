#include "FakeFileSystem.h"
#include "TempDir.h"
#include "core/platform/PosixFileSystem.h"

#include <filesystem>
#include <functional>
#include <gtest/gtest.h>

namespace brevlane {
namespace {

using testing::FakeFileSystem;
using testing::readFile;
using testing::TempDir;

// Handles of another kind, as another file system (a wrapper, a fake) would hand out.
struct ForeignFolder final : HeldFolder {
    int fd = 0; // read as a Posix folder's descriptor, this is no folder
};
struct ForeignFile final : PendingFile {};

std::vector<std::string> namesOf(const FolderEntries& entries) {
    std::vector<std::string> names;
    for (const Entry& entry : entries)
        names.push_back(entry.name);
    return names;
}

// A folder "held" is that of a/, while each call names a folder below b/: a held folder that
// the file system did not read itself must not be used, so the answers are about b/.
TEST(ForeignHandle, AHeldFolderFromElsewhereIsReachedByItsPath) {
    TempDir dir;
    for (const char* side : {"a", "b"}) {
        dir.makeFolder(std::string(side) + "/sub");
        dir.writeFile(std::string(side) + "/index.html", std::string("page ") + side);
        dir.writeFile(std::string(side) + "/sub/in-" + side, "");
    }
    PosixFileSystem fs;
    PosixFileSystem other;
    const auto heldBy = [&](PosixFileSystem& reader) {
        return [&dir, &reader]() -> std::unique_ptr<HeldFolder> {
            auto listing = reader.readAndHold(dir / "a/", nullptr);
            return listing ? std::move(listing->folder) : nullptr;
        };
    };
    const struct {
        const char* name;
        std::function<std::unique_ptr<HeldFolder>()> make;
        const char* answered; // the side the answers are about
    } cases[] = {
        {"another kind", [] { return std::make_unique<ForeignFolder>(); }, "b"},
        {"another file system's", heldBy(other), "b"},
        {"its own", heldBy(fs), "a"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string side = c.answered;
        const std::unique_ptr<HeldFolder> parent = c.make();
        ASSERT_NE(parent, nullptr);

        auto listing = fs.readAndHold(dir / "b/sub/", parent.get());
        ASSERT_TRUE(listing) << listing.error().reason();
        EXPECT_EQ(namesOf(listing->entries), std::vector<std::string>{"in-" + side});

        auto same = fs.holdsExactlyIn(*parent, dir / "b/", "index.html", "page b");
        ASSERT_TRUE(same) << same.error().reason();
        EXPECT_EQ(*same, side == "b");

        auto pending = fs.writeBeside(dir / "b/", "new.html", "new", c.make(), false);
        ASSERT_TRUE(pending) << pending.error().reason();
        ASSERT_TRUE(fs.putInPlace(**pending));
        EXPECT_EQ(readFile(dir / (side + "/new.html")), "new");
        std::filesystem::remove(dir / (side + "/new.html"));
        EXPECT_FALSE(std::filesystem::exists(dir / "a/new.html"));
        EXPECT_FALSE(std::filesystem::exists(dir / "b/new.html"));
    }
}

// A pending file that a file system did not write tells it nothing of where it belongs.
TEST(ForeignHandle, APendingFileFromElsewhereIsNotPutInPlace) {
    TempDir dir;
    dir.writeFile("index.html", "old");
    PosixFileSystem posix;
    FakeFileSystem fake;
    fake.addFolder("/site");
    auto written = posix.writeBeside(dir.path(), "index.html", "new", nullptr, false);
    ASSERT_TRUE(written) << written.error().reason();
    ForeignFile foreign;
    const struct {
        const char* name;
        FileSystem& fs;
        PendingFile& file;
    } cases[] = {
        {"another kind, to the disk", posix, foreign},
        {"another kind, to the default", fake, foreign},
        {"the disk's, to the default", fake, **written},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto put = c.fs.putInPlace(c.file);
        ASSERT_FALSE(put);
        EXPECT_EQ(put.error().kind, FailureKind::Other);
        EXPECT_EQ(put.error().error, EINVAL);
    }
    EXPECT_EQ(readFile(dir / "index.html"), "old");
    EXPECT_FALSE(fake.has("/site/index.html"));
}

} // namespace
} // namespace brevlane
