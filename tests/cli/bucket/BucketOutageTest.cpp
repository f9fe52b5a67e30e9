#include "BucketStoreTest.h"
#include "TempDir.h"

#include <gtest/gtest.h>

namespace brevlane {
namespace {

using testing::CliOutcome;
using testing::StoreFront;
using testing::TempDir;

class BucketOutageTest : public testing::BucketStoreTest {};

TEST_F(BucketOutageTest, aStoreGoneMidRunLeavesEveryPageWholeAndNamesEachOneNotWritten) {
    const auto objects = testing::sideBySideAndChain(20, 6);
    const std::set<std::string> pages = testing::folderPages(objects);
    S3Client owner = filledBucket("outage", objects);
    ASSERT_FALSE(HasFailure());
    // Pages of an earlier run, with sizes: the run below writes them without.
    ASSERT_EQ(run({"-q", "--no-date", "s3://outage"}).exitCode, 0);
    std::map<std::string, std::string> earlier;
    for (const std::string& page : pages)
        earlier[page] = get(owner, page);

    TempDir dir;
    constexpr int passed = 8;
    StoreFront front(store_->endpoint(),
                     {"--drop-after", std::to_string(passed), "--log", dir / "front.log"});
    ASSERT_FALSE(front.endpoint().empty());
    const CliOutcome cut = runThrough(front.endpoint(), {"--no-date", "--no-size", "-j", "6", "-l",
                                                         dir / "run.log", "s3://outage"});
    EXPECT_EQ(cut.exitCode, 3) << cut.err;
    std::map<std::string, std::string> left;
    for (const std::string& page : pages)
        left[page] = get(owner, page);

    ASSERT_EQ(run({"-q", "--no-date", "--no-size", "s3://outage"}).exitCode, 0);
    std::set<std::string> unwritten;
    for (const std::string& page : pages) {
        EXPECT_TRUE(left[page].ends_with("</HTML>\r\n")) << page << ":\n" << left[page];
        if (left[page] == earlier[page]) {
            unwritten.insert(page);
            EXPECT_NE(cut.err.find("cannot write s3://outage/" + page + ": "), std::string::npos)
                << page << "\n"
                << cut.err;
        } else {
            EXPECT_EQ(left[page], get(owner, page)) << page << " is not the page a run writes";
        }
    }
    EXPECT_EQ(unwritten.size(), pages.size() - passed);
    EXPECT_EQ(testing::namedUnder(cut.out, "Pages not written:", "s3://outage/"), unwritten)
        << cut.out;
    EXPECT_EQ(testing::namedUnder(testing::readFile(dir / "run.log"),
                                  "Pages not written:", "s3://outage/"),
              unwritten);

    // Each page not written was tried five times, and none more. libcurl sends a request once
    // more at once on a new connection when a kept-alive one closes without an answer: that
    // is the same try, and it comes well within the shortest wait between tries (100 ms).
    std::map<std::string, int> tries;
    std::map<std::string, double> lastDrop;
    for (const testing::FrontRequest& request : testing::frontLog(dir / "front.log", "outage")) {
        if (request.method != "PUT") continue;
        if (request.event == "START" &&
            !(lastDrop.contains(request.key) && request.seconds - lastDrop[request.key] < 0.05))
            ++tries[request.key];
        if (request.event == "END" && request.status == "DROP")
            lastDrop[request.key] = request.seconds;
    }
    for (const std::string& page : pages)
        EXPECT_EQ(tries[page], unwritten.contains(page) ? 5 : 1) << page;
}

// With --json a folder's listing is written once its page's PUT is answered, so that it shows
// the page as the store dated it. A store gone in the middle leaves some listings unwritten:
// each is named as its folder's page, with the listing's path, on stderr, after the report and
// in the log; a page not written is named as a page.
TEST_F(BucketOutageTest, aListingNotWrittenIsNamedWithItsPathInTheReportAndTheLog) {
    std::map<std::string, std::string> objects{{"top.txt", "t"}};
    for (int f = 0; f < 8; ++f)
        objects["f" + std::to_string(f) + "/file.txt"] = std::to_string(f);
    const std::set<std::string> pages = testing::folderPages(objects);
    S3Client owner = filledBucket("settling", objects);
    ASSERT_FALSE(HasFailure());
    TempDir dir;
    StoreFront front(store_->endpoint(), {"--drop-after", std::to_string(pages.size())});
    ASSERT_FALSE(front.endpoint().empty());
    const CliOutcome cut =
        runThrough(front.endpoint(), {"--json", "-j", "5", "-l", dir / "run.log", "s3://settling"});
    EXPECT_EQ(cut.exitCode, 3) << cut.err;
    const std::string log = testing::readFile(dir / "run.log");
    std::set<std::string> missing;
    std::size_t listingsMissing = 0;
    for (const std::string& page : pages) {
        const std::string listing = page.substr(0, page.size() - 4) + "json";
        const auto pageBytes = owner.get(page);
        if (!pageBytes) {
            missing.insert(page);
            EXPECT_NE(cut.err.find("cannot write s3://settling/" + page + ": "), std::string::npos)
                << page << "\n"
                << cut.err;
            continue;
        }
        EXPECT_TRUE(pageBytes->ends_with("</HTML>\r\n")) << page;
        if (!owner.get(listing)) {
            missing.insert(page);
            ++listingsMissing;
            for (const std::string* told : {&cut.err, &cut.out, &log})
                EXPECT_NE(told->find(" (s3://settling/" + listing + ")"), std::string::npos)
                    << listing << "\n"
                    << *told;
        }
    }
    EXPECT_GT(listingsMissing, 0u) << "the store went away before any listing was due";
    EXPECT_EQ(testing::namedUnder(cut.out, "Pages not written:", "s3://settling/"), missing)
        << cut.out;
    EXPECT_EQ(testing::namedUnder(log, "Pages not written:", "s3://settling/"), missing);
}

} // namespace
} // namespace brevlane
