#include "../Background.h"
#include "BucketStoreTest.h"
#include "TempDir.h"

#include <csignal>
#include <filesystem>
#include <gtest/gtest.h>
#include <thread>

namespace brevlane {
namespace {

using testing::CliOutcome;
using testing::FrontRequest;
using testing::StoreFront;
using testing::TempDir;

class BucketStopSignalTest : public testing::BucketStoreTest {
protected:
    // A run whose requests of `held` the front holds back: once one has reached it, the
    // program gets `stop`, and the front lets them go only well after the program has read
    // the signal, so that every request started after the signal reaches the front after
    // `released`.
    struct Stopped {
        CliOutcome outcome;
        std::vector<FrontRequest> requests;
        double released = 0;
    };
    static Stopped stoppedWhileHeld(const std::string& bucket, const std::string& held, int stop,
                                    const std::vector<std::string>& frontOptions) {
        TempDir dir;
        const std::string hold = dir / "hold";
        const std::string log = dir / "front.log";
        dir.writeFile("hold", "");
        std::vector<std::string> options{"--hold-while", hold, "--hold-method", held, "--log", log};
        options.insert(options.end(), frontOptions.begin(), frontOptions.end());
        StoreFront front(store_->endpoint(), options);
        EXPECT_FALSE(front.endpoint().empty());
        Environment environment = testing::storeEnvironment(*store_);
        environment["AWS_ENDPOINT_URL"] = front.endpoint();
        testing::CliProcess cli({"-q", "--no-date", "--no-size", "-j", "4", "s3://" + bucket},
                                environment);
        const auto heldOnes = [&] {
            std::size_t count = 0;
            for (const FrontRequest& request : testing::frontLog(log, bucket))
                count += request.event == "START" && request.method == held;
            return count;
        };
        EXPECT_TRUE(
            testing::Background::waitFor([&] { return heldOnes() > 0; }, std::chrono::seconds(30)));
        std::this_thread::sleep_for(std::chrono::milliseconds(200)); // the others in flight
        ::kill(cli.pid(), stop);
        // Far longer than the program takes to read a signal; the requests in flight wait.
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        Stopped stopped;
        stopped.released = testing::monotonicSeconds(std::chrono::steady_clock::now());
        std::filesystem::remove(hold);
        stopped.outcome = cli.wait(std::chrono::seconds(60));
        stopped.requests = testing::frontLog(log, bucket);
        return stopped;
    }
};

TEST_F(BucketStopSignalTest, aStopSignalWithPutsInFlightEndsTheRunAfterThemByThatSignal) {
    const auto objects = testing::sideBySideAndChain(16, 7);
    const std::set<std::string> pages = testing::folderPages(objects);
    struct Case {
        int stop;
        // More for the front: with a fault, PUTs that would be tried again after the signal.
        std::vector<std::string> front;
    };
    const std::vector<Case> cases{
        {SIGINT, {}}, {SIGTERM, {}}, {SIGINT, {"--fault", "503", "SlowDown", "--keys", "/f"}}};
    int number = 0;
    for (const Case& c : cases) {
        const std::string bucket = "stopped" + std::to_string(number++);
        SCOPED_TRACE(bucket);
        S3Client owner = filledBucket(bucket, objects);
        ASSERT_EQ(testing::keysOf(owner).size(), objects.size());
        const Stopped stopped = stoppedWhileHeld(bucket, "PUT", c.stop, c.front);
        EXPECT_EQ(stopped.outcome.exitCode, -1) << stopped.outcome.err;
        EXPECT_EQ(stopped.outcome.signal, c.stop) << stopped.outcome.err;

        std::map<std::string, double> started;
        std::map<std::string, FrontRequest> answered;
        std::vector<std::string> startedLate;
        for (const FrontRequest& request : stopped.requests) {
            if (request.method != "PUT") continue;
            if (request.event == "START") {
                started[request.key] = request.seconds;
                if (request.seconds > stopped.released) startedLate.push_back(request.key);
            } else {
                answered[request.key] = request;
            }
        }
        EXPECT_EQ(startedLate, std::vector<std::string>{});
        EXPECT_FALSE(started.empty());
        EXPECT_LT(started.size(), pages.size()) << "the run went through";
        // The program waited for the answer of each PUT it had started.
        const double ended = testing::monotonicSeconds(stopped.outcome.ended);
        std::set<std::string> written;
        for (const auto& [key, at] : started) {
            ASSERT_TRUE(answered.contains(key)) << key;
            EXPECT_LE(answered[key].seconds, ended) << key;
            if (answered[key].status == "200") written.insert(key);
        }
        EXPECT_EQ(written.size() < started.size(), !c.front.empty());

        // Each page written is the page a complete run writes, and only those were written.
        std::map<std::string, std::string> left;
        for (const std::string& key : testing::keysOf(owner))
            if (key.ends_with("index.html")) left[key] = get(owner, key);
        EXPECT_EQ(left.size(), written.size());
        ASSERT_EQ(run({"-q", "--no-date", "--no-size", "s3://" + bucket}).exitCode, 0);
        for (const auto& [key, bytes] : left) {
            EXPECT_TRUE(written.contains(key)) << key;
            EXPECT_TRUE(bytes.ends_with("</HTML>\r\n")) << key;
            EXPECT_EQ(bytes, get(owner, key)) << key;
        }
    }
}

// The prefixes below the top are listed after it: a stop while the top is listed lists none.
TEST_F(BucketStopSignalTest, aStopSignalWhileListingEndsTheProgramByItWithNoFurtherRequest) {
    S3Client owner = filledBucket("stoppedlisting", testing::sideBySideAndChain(16, 7));
    ASSERT_FALSE(HasFailure());
    const Stopped stopped = stoppedWhileHeld("stoppedlisting", "GET", SIGINT, {});
    EXPECT_EQ(stopped.outcome.signal, SIGINT) << stopped.outcome.err;
    std::vector<std::string> startedLate;
    std::size_t listings = 0;
    for (const FrontRequest& request : stopped.requests) {
        if (request.event != "START") continue;
        listings += request.method == "GET";
        if (request.seconds > stopped.released || request.method != "GET")
            startedLate.push_back(request.method + " " + request.key);
    }
    EXPECT_EQ(startedLate, std::vector<std::string>{});
    EXPECT_GE(listings, 1u);
    EXPECT_EQ(testing::keysOf(owner).count("index.html"), 0u);
}

} // namespace
} // namespace brevlane
