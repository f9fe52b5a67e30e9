#include "TempDir.h"

#include <cstdlib>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace brevlane {
namespace {

using testing::readFile;
using testing::TempDir;

constexpr std::size_t chainDepth = 2000;

// A folder held open, closed when it goes.
struct OpenFolder {
    int fd = -1;
    explicit OpenFolder(int f) : fd(f) {}
    OpenFolder(OpenFolder&& other) noexcept : fd(other.fd) { other.fd = -1; }
    OpenFolder(const OpenFolder&) = delete;
    ~OpenFolder() {
        if (fd >= 0) ::close(fd);
    }
};

// `top` and the chain d/d/…/d below it, `depth` folders deep, each reached from its parent:
// the paths grow past what one path lookup allows.
std::vector<OpenFolder> makeChain(const std::string& top, std::size_t depth) {
    std::vector<OpenFolder> chain;
    chain.emplace_back(::open(top.c_str(), O_RDONLY | O_DIRECTORY));
    for (std::size_t i = 0; i < depth && chain.back().fd >= 0; ++i) {
        if (::mkdirat(chain.back().fd, "d", 0755) != 0) break;
        chain.emplace_back(::openat(chain.back().fd, "d", O_RDONLY | O_DIRECTORY));
    }
    return chain;
}

// The size of each folder's page, top first; -1 where there is none.
std::vector<long long> pageSizes(const std::vector<OpenFolder>& chain) {
    std::vector<long long> sizes;
    for (const OpenFolder& folder : chain) {
        struct stat info {};
        sizes.push_back(::fstatat(folder.fd, "index.html", &info, 0) == 0 ? info.st_size : -1);
    }
    return sizes;
}

// A chain of folders (an upload can make one) with the modern set, whose pages lead back up
// to the top: each page grows with its depth by a step up per level, the chain by its square.
TEST(DeepChain, ModernPagesOfAChainOfTwoThousandFoldersStayWithinTheirSize) {
    const TempDir scratch;
    const TempDir site;
    const std::vector<OpenFolder> chain = makeChain(site.path(), chainDepth);
    ASSERT_EQ(chain.size(), chainDepth + 1);
    ASSERT_GE(chain.back().fd, 0);
    const std::string command = "'" + std::string(BREVLANE_CLI_PATH) + "' -q -p '" +
                                BREVLANE_TEMPLATES_DIR + "modern.blp' '" + site.path() + "' 2> '" +
                                scratch / "err" + "'";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0) << readFile(scratch / "err");

    const std::vector<long long> sizes = pageSizes(chain);
    long long total = 0;
    for (std::size_t depth = 0; depth < sizes.size(); ++depth) {
        ASSERT_GT(sizes[depth], 0) << depth;
        // The top's page lists the first folder like any page but the last; below it, three
        // bytes ("../") per level to the top, and a bounded rest of near crumbs.
        EXPECT_LE(sizes[depth], sizes[0] + 3 * static_cast<long long>(depth) + 600) << depth;
        total += sizes[depth];
    }
    // All pages of the chain: 40 MB (6 of them steps up), where a link per level on each page
    // took 4 GB.
    EXPECT_LT(total, 40'000'000);
}

} // namespace
} // namespace brevlane
