/*
 * Runs brevlane-cli against a bucket through a front that answers with HTTP errors or speaks TLS,
 * then checks the exit code, the messages and the keys left behind. A test first fills its bucket,
 * then starts a front on the store's endpoint and hands the front's endpoint to the run. What was
 * written is read back through the client that filled the bucket, which was made before the front,
 * so neither faults nor certificates disturb the checks.
 */
#include "BucketStoreTest.h"
#include "TempDir.h"

#include <cstdlib>
#include <gtest/gtest.h>

namespace brevlane {
namespace {

using testing::CliOutcome;
using testing::StoreFront;
using testing::TempDir;

// Faults and TLS come from a front of the tests' own between brevlane-cli and the store.
class BucketFaultTest : public testing::BucketStoreTest {
protected:
    // Makes four folders, counting the root, and so four pages. "doomed/" stands apart from its
    // siblings so that a fault limited to that key prefix leaves "a/", "b/" and the root to
    // succeed.
    static std::map<std::string, std::string> tree() {
        return {{"top.txt", "t"}, {"a/one.txt", "1"}, {"b/two.txt", "2"}, {"doomed/x.txt", "x"}};
    }
};

TEST_F(BucketFaultTest, throttlingAndServerErrorsAreTriedAgain) {
    struct Case {
        const char* status;
        const char* code;
    };
    int bucketNumber = 0;
    for (const Case c :
         {Case{"503", "SlowDown"}, Case{"500", "InternalError"}, Case{"429", "SlowDown"}}) {
        // A bucket for each status (retries0, retries1, retries2), so that pages written in one
        // case cannot satisfy the key checks of the next.
        const std::string bucket = "retries" + std::to_string(bucketNumber++);
        S3Client owner = filledBucket(bucket, tree());
        // Three faults: fewer than the five tries of one request.
        StoreFront front(store_->endpoint(), {"--fault", c.status, c.code, "--first", "3"});
        ASSERT_FALSE(front.endpoint().empty());
        const CliOutcome outcome =
            runThrough(front.endpoint(), {"-q", "-j", "1", "s3://" + bucket});
        EXPECT_EQ(outcome.exitCode, 0) << c.status << ": " << outcome.err;
        const auto keys = testing::keysOf(owner);
        for (const char* page : {"index.html", "a/index.html", "b/index.html", "doomed/index.html"})
            EXPECT_EQ(keys.count(page), 1u) << c.status << " " << page;
    }
}

TEST_F(BucketFaultTest, aPageThatKeepsFailingIsNamedAndTheOthersAreWhole) {
    struct Case {
        std::string bucket;
        std::vector<std::string> options;
        std::vector<std::string> failing; // below the folder "doomed/"
    };
    // With --json a folder's page and listing are written together, ahead of its turn.
    for (const Case& c : {Case{"lasting", {}, {"index.html"}},
                          Case{"lastingjson", {"--json"}, {"index.html", "index.json"}}}) {
        S3Client owner = filledBucket(c.bucket, tree());
        // No "--first" here: the fault does not wear off, so the tries for keys below "doomed/"
        // run out while other keys get through.
        StoreFront front(store_->endpoint(), {"--fault", "503", "SlowDown", "--keys", "doomed/"});
        ASSERT_FALSE(front.endpoint().empty());
        std::vector<std::string> args = c.options;
        args.push_back("s3://" + c.bucket);
        const CliOutcome outcome = runThrough(front.endpoint(), args);
        EXPECT_EQ(outcome.exitCode, 3) << c.bucket << ": " << outcome.err;
        const auto keys = testing::keysOf(owner);
        EXPECT_NE(outcome.err.find("s3://" + c.bucket + "/doomed/index.html"), std::string::npos)
            << outcome.err;
        for (const std::string& leaf : c.failing)
            EXPECT_EQ(keys.count("doomed/" + leaf), 0u) << leaf;
        // The path must follow the heading directly, so this also checks that the doomed page
        // comes first in the list, with ": " and a reason after it.
        EXPECT_NE(outcome.out.find("Pages not written:\ns3://" + c.bucket + "/doomed/index.html: "),
                  std::string::npos)
            << outcome.out;
        for (const char* page : {"index.html", "a/index.html", "b/index.html"}) {
            // Stops the test if the page is absent, since the next check reads its bytes. The
            // closing tag at the very end shows that the page was not cut short.
            ASSERT_EQ(keys.count(page), 1u) << c.bucket << " " << page;
            EXPECT_TRUE(get(owner, page).ends_with("</HTML>\r\n")) << page;
        }
        if (!c.options.empty()) {
            for (const char* listing : {"index.json", "a/index.json", "b/index.json"})
                EXPECT_TRUE(get(owner, listing).ends_with("]}\n")) << listing;
        }
    }
}

// A certificate authority of the test's own, and a certificate for 127.0.0.1 from it.
struct TestAuthority {
    // Must stay the first member: the three paths below are initialized from it, in order of
    // declaration.
    TempDir dir;
    std::string ca = dir / "ca.pem";
    std::string cert = dir / "server.pem";
    std::string key = dir / "server.key";
    bool made = false;

    TestAuthority() {
        const std::string d = dir.path();
        const std::string script =
            "cd '" + d + "' && exec >log 2>&1 && " +
            "openssl req -x509 -newkey rsa:2048 -nodes -keyout ca.key -out ca.pem -days 2 "
            "-subj /CN=brevlane-test-ca && "
            "openssl req -newkey rsa:2048 -nodes -keyout server.key -out server.csr "
            "-subj /CN=127.0.0.1 && "
            "printf 'subjectAltName=IP:127.0.0.1\\n' >san && "
            "openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial "
            "-out server.pem -days 2 -extfile san";
        // The steps are joined with &&, so the status is 0 only if all of them succeeded. Their
        // output goes to "log" in the same folder, which the test prints when this is false.
        made = std::system(script.c_str()) == 0;
    }
};

TEST_F(BucketFaultTest, tlsIsVerifiedWithTheBundleGivenAndRefusedWithout) {
    S3Client owner = filledBucket("secure", {{"file.txt", "x"}});
    TestAuthority authority;
    ASSERT_TRUE(authority.made) << testing::readFile(authority.dir / "log");
    StoreFront front(store_->endpoint(), {"--tls", authority.cert, authority.key});
    ASSERT_TRUE(front.endpoint().starts_with("https://")) << front.endpoint();

    // This run is given no bundle, so nothing vouches for the authority just made. It must end
    // with 2, not the 3 of a run that left some pages unwritten, and must put no index page in the
    // bucket.
    const CliOutcome refused = runThrough(front.endpoint(), {"s3://secure"});
    EXPECT_EQ(refused.exitCode, 2);
    EXPECT_NE(refused.err.find("s3://secure/ at " + front.endpoint()), std::string::npos)
        << refused.err;
    EXPECT_EQ(testing::keysOf(owner).count("index.html"), 0u);

    const CliOutcome verified =
        runThrough(front.endpoint(), {"-q", "s3://secure"}, {{"AWS_CA_BUNDLE", authority.ca}});
    EXPECT_EQ(verified.exitCode, 0) << verified.err;
    EXPECT_EQ(testing::keysOf(owner).count("index.html"), 1u);
}

} // namespace
} // namespace brevlane
