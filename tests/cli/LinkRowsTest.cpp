#include "PageFiles.h"
#include "TempDir.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace brevlane {
namespace {

using testing::readFile;
using testing::TempDir;

struct Written {
    ino_t inode;
    std::int64_t nanoseconds;
    friend bool operator==(const Written&, const Written&) = default;
};

// Which file each page and listing is, and when it was last written.
std::map<std::string, Written> writes(const std::string& folder) {
    std::map<std::string, Written> found;
    for (const auto& [path, text] : testing::pageFiles(folder)) {
        struct stat info {};
        ::stat(path.c_str(), &info);
        found[path] = {info.st_ino, info.st_mtim.tv_sec * 1'000'000'000LL + info.st_mtim.tv_nsec};
    }
    return found;
}

// The default page's row of the file `name`, from its link to its end.
std::string fileRow(const std::string& page, const std::string& name) {
    const std::string link = "<A HREF=\"" + name + "\">" + name + "</A></TD>";
    const auto at = page.find(link);
    if (at == std::string::npos) return "";
    return page.substr(at, page.find("</TR>", at) + 5 - at);
}

// The listing's entry of `name`, a line of its own.
std::string jsonEntry(const std::string& listing, const std::string& name) {
    const auto at = listing.find("{\"name\": \"" + name + "\"");
    if (at == std::string::npos) return "";
    return listing.substr(at, listing.find('}', at) + 1 - at);
}

class LinkRowsTest : public ::testing::Test {
protected:
    TempDir scratch;
    TempDir site;

    // A run over the site with its listings, through `prefix` (a command that runs another).
    int run(const std::string& prefix) const {
        const std::string command = prefix + " '" + BREVLANE_CLI_PATH + "' -q --json '" +
                                    site.path() + "' 2> '" + scratch / "err" + "'";
        const int status = std::system(command.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // The run leaves every row of a link as the tests below read it, and a second run finds
    // nothing to rewrite.
    void expectLinkRows(const std::map<std::string, std::string>& unreached,
                        const std::string& prefix = "") const {
        ASSERT_EQ(run(prefix), 0) << readFile(scratch / "err");
        const std::string page = readFile(site / "sub/index.html");
        const std::string listing = readFile(site / "sub/index.json");
        for (const auto& [name, why] : unreached) {
            EXPECT_EQ(fileRow(page, name), "<A HREF=\"" + name + "\">" + name +
                                               R"(</A></TD><TD  Class="info" ></TD>)"
                                               R"(<TD  Class="info" ></TD></TR>)")
                << why;
            EXPECT_EQ(jsonEntry(listing, name),
                      "{\"name\": \"" + name +
                          R"(", "type": "link", "size": null, "created": null, )"
                          R"("modified": null, "href": ")" +
                          name + "\"}")
                << why;
        }
        // A link that leads somewhere shows what it names.
        EXPECT_TRUE(
            fileRow(page, "to-file")
                .starts_with(R"(<A HREF="to-file">to-file</A></TD><TD  Class="info" >5</TD>)"))
            << fileRow(page, "to-file");
        EXPECT_NE(jsonEntry(listing, "to-file").find(R"("type": "link", "size": 5, "created": ")"),
                  std::string::npos)
            << jsonEntry(listing, "to-file");
        // The folder's total is its regular files' bytes: no link counts.
        std::uintmax_t files = 0;
        for (const auto& item : std::filesystem::directory_iterator(site / "sub"))
            if (item.symlink_status().type() == std::filesystem::file_type::regular)
                files += item.file_size();
        EXPECT_NE(readFile(site / "index.html")
                      .find(R"(<A HREF="sub/index.html">sub</A></TD><TD  Class="info" >)" +
                            std::to_string(files) + "</TD>"),
                  std::string::npos);

        const auto first = writes(site.path());
        ASSERT_EQ(run(prefix), 0) << readFile(scratch / "err");
        EXPECT_EQ(writes(site.path()), first);
        EXPECT_EQ(readFile(scratch / "err"), "");
    }
};

TEST_F(LinkRowsTest, ALinkToNothingIsALinkRowWithoutSizeOrDate) {
    site.makeFolder("sub");
    site.writeFile("sub/t.txt", "12345");
    std::filesystem::create_symlink("t.txt", site / "sub/to-file");
    std::filesystem::create_symlink("/nonexistent", site / "sub/dangling");
    std::filesystem::create_symlink("loop", site / "sub/loop");
    std::filesystem::create_directory_symlink("/", site / "sub/to-root");
    expectLinkRows({{"dangling", "a target that does not exist"}, {"loop", "a link to itself"}});
    // A link to a folder stays a folder row leading into it, with no size.
    EXPECT_NE(readFile(site / "sub/index.html")
                  .find(R"(<A HREF="to-root/">to-root</A></TD><TD  Class="info" >0</TD>)"),
              std::string::npos);
    EXPECT_NE(jsonEntry(readFile(site / "sub/index.json"), "to-root")
                  .find(R"("type": "link", "size": null, "created": ")"),
              std::string::npos);
}

TEST_F(LinkRowsTest, ALinkIntoAFolderTheRunCannotEnterIsALinkRowWithoutSizeOrDate) {
    if (::geteuid() != 0 ||
        std::system("setpriv --reuid=65534 --regid=65534 --clear-groups true 2>/dev/null") != 0)
        GTEST_SKIP() << "needs root and a working setpriv to run as another user";
    // The scratch folder is root's alone: the other user cannot look inside it.
    scratch.writeFile("secret.txt", "kept away");
    site.makeFolder("sub");
    site.writeFile("sub/t.txt", "12345");
    std::filesystem::create_symlink("t.txt", site / "sub/to-file");
    std::filesystem::create_symlink(scratch / "secret.txt", site / "sub/secret");
    for (const char* folder : {"", "sub"})
        ::chmod((site / folder).c_str(), 0777);
    expectLinkRows({{"secret", "a target out of the user's reach"}},
                   "setpriv --reuid=65534 --regid=65534 --clear-groups");
}

} // namespace
} // namespace brevlane
