/*
 * Runs S3Client, ClientPool and listBucket() against a live local store and compares what comes
 * back with what was written. The fixture starts one store for the suite, and its tests use bucket
 * names of their own, so that keys of one can't turn up in the listing of another. pages() and
 * keysOf() keep the order of arrival, which makes a comparison of key lists a check of the listing
 * order too. The last test needs no store and aims at a port where nothing answers.
 */
#include "ObjectStore.h"

#include "core/bucket/BucketListing.h"
#include "core/bucket/Digest.h"
#include "core/bucket/S3Client.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <memory>
#include <set>
#include <stdexcept>
#include <thread>

namespace brevlane {
namespace {

ListOptions listing(std::string prefix, std::string delimiter, int maxKeys = 0) {
    ListOptions options;
    options.prefix = std::move(prefix);
    options.delimiter = std::move(delimiter);
    options.maxKeys = maxKeys;
    return options;
}

// Against the real store: one for the whole program, a bucket per test.
class ObjectStoreTest : public ::testing::Test {
protected:
    // Static, since GoogleTest makes a new fixture object for each test while the store has to
    // outlive them. The reset below stops the store's process when the suite ends, not at some
    // point during static destruction.
    static void SetUpTestSuite() { store_ = std::make_unique<testing::ObjectStore>(); }
    static void TearDownTestSuite() { store_.reset(); }

    // A fatal failure in SetUp makes GoogleTest skip the test's body, so without a store each test
    // fails with the start's reason and not with a row of connection errors.
    void SetUp() override { ASSERT_FALSE(store_->endpoint().empty()) << store_->startFailure(); }

    // Returns a value, so ASSERT_ macros, which need a void function, can't be used here.
    S3Client client(const std::string& bucket, const std::string& secret = "testing") const {
        auto opened = S3Client::open(store_->access(bucket, secret), clock_);
        // GoogleTest reports an exception as the test's failure.
        if (!opened) throw std::runtime_error("no client: " + opened.error().reason());
        return std::move(*opened);
    }

    // A new bucket holding `keys`, each with its own name as its body, written from
    // several connections at once.
    S3Client filledBucket(const std::string& bucket, const std::vector<std::string>& keys) const {
        // The bucket is made before a writer starts, since the writers put into it at once.
        S3Client owner = client(bucket);
        auto made = owner.createBucket();
        EXPECT_TRUE(made) << made.error().reason();
        constexpr std::size_t writers = 8;
        std::vector<std::thread> threads;
        // One slot per writer, sized before the threads start, so no two threads write to the same
        // string and no lock is needed.
        std::vector<std::string> failures(writers);
        for (std::size_t w = 0; w < writers; ++w) {
            // w is copied because the loop goes on changing it while the thread runs. The rest is
            // taken by reference and lives until the joins below.
            threads.emplace_back([&, w] {
                S3Client mine = client(bucket);
                // The writers share out the keys by stride: writer 3 takes keys 3, 11, 19 and so
                // on. With fewer keys than writers, the later ones find nothing to do.
                for (std::size_t i = w; i < keys.size(); i += writers) {
                    auto put = mine.put(keys[i], keys[i]);
                    // Only a writer's first failure is kept, but it goes on with its other keys.
                    if (!put && failures[w].empty())
                        failures[w] = keys[i] + ": " + put.error().reason();
                }
            });
        }
        // The failures may be read only after the joins, when no thread can still be writing them.
        for (auto& thread : threads)
            thread.join();
        for (const auto& failure : failures)
            EXPECT_EQ(failure, "");
        return owner;
    }

    // Collects the pages one by one as list() hands them over, so the number of pages can be
    // checked as well as their content. A failed listing is reported here, and the pages that came
    // before it are still returned.
    static std::vector<ListedPage> pages(S3Client& client, const ListOptions& options) {
        std::vector<ListedPage> got;
        auto listed =
            client.list(options, [&](ListedPage&& page) { got.push_back(std::move(page)); });
        EXPECT_TRUE(listed) << listed.error().reason();
        return got;
    }

    // Flattens without sorting or removing duplicates, so a key listed twice or out of place makes
    // the comparison fail.
    static std::vector<std::string> keysOf(const std::vector<ListedPage>& pages) {
        std::vector<std::string> keys;
        for (const auto& page : pages)
            for (const auto& object : page.objects)
                keys.push_back(object.key);
        return keys;
    }

    SystemUtcClock clock_;
    static std::unique_ptr<testing::ObjectStore> store_;
};

std::unique_ptr<testing::ObjectStore> ObjectStoreTest::store_;

TEST_F(ObjectStoreTest, listingFollowsContinuationPastAThousandKeys) {
    std::vector<std::string> keys;
    // 1030 is 7 * 147 + 1, so d0 gets 148 keys and the other six folders 147 each. The total is
    // past one page of 1,000.
    for (int i = 0; i < 1030; ++i)
        keys.push_back("d" + std::to_string(i % 7) + "/k" + std::to_string(i) + ".txt");
    S3Client bucket = filledBucket("many", keys);
    std::sort(keys.begin(), keys.end()); // byte order, as S3 lists

    const auto whole = pages(bucket, {});
    EXPECT_GE(whole.size(), 2u) << "the store's pages hold 1,000 keys: more must follow";
    EXPECT_EQ(keysOf(whole), keys);

    // A small page size makes the token be followed several times within one prefix.
    const auto small = pages(bucket, listing("d3/", "", 40));
    std::vector<std::string> below;
    std::copy_if(keys.begin(), keys.end(), std::back_inserter(below),
                 [](const std::string& key) { return key.starts_with("d3/"); });
    // Division rounded up: 147 keys in pages of 40 give (147 + 39) / 40 = 4 pages, the last with
    // 27 keys.
    EXPECT_EQ(small.size(), (below.size() + 39) / 40);
    EXPECT_EQ(keysOf(small), below);

    // Every key lies in a folder, so with the delimiter the whole bucket folds into seven prefixes
    // that fit on one page.
    const auto top = pages(bucket, listing("", "/"));
    ASSERT_EQ(top.size(), 1u);
    EXPECT_TRUE(top[0].objects.empty());
    EXPECT_EQ(top[0].commonPrefixes,
              (std::vector<std::string>{"d0/", "d1/", "d2/", "d3/", "d4/", "d5/", "d6/"}));
}

TEST_F(ObjectStoreTest, aBucketsKeysReachTheirTakerInListingOrderOneAnswerAtATime) {
    // Top-level keys before and after the prefixes, one prefix past a page of 1,000 keys, one
    // with a folder of its own.
    std::vector<std::string> top{"a.txt", "z.txt"}, below;
    // p0 to p5 get 3, 4, 1050, 6, 7 and 8 keys, so p2 alone needs a second page while its
    // neighbours are done after one.
    for (int p = 0; p < 6; ++p)
        for (int k = 0; k < (p == 2 ? 1050 : 3 + p); ++k)
            below.push_back("p" + std::to_string(p) + "/k" + std::to_string(k));
    below.push_back("p4/q/r.txt");
    std::vector<std::string> keys = top;
    keys.insert(keys.end(), below.begin(), below.end());
    filledBucket("inorder", keys);
    // The expected order is not plain byte order over the whole bucket: the top-level keys come
    // first, z.txt included, and the keys below the prefixes follow in byte order.
    std::ranges::sort(below);
    std::vector<std::string> expected = top;
    expected.insert(expected.end(), below.begin(), below.end());

    // The order must be the same with one connection as with four, where answers for different
    // prefixes can arrive in any order.
    for (const unsigned connections : {1u, 4u}) {
        ClientPool clients(store_->access("inorder"), clock_);
        std::vector<std::string> taken;
        // Counts the calls of the taker that are running now. It is atomic because calls may come
        // from different threads.
        std::atomic<int> inside{0};
        int overlapping = 0;
        const auto listed =
            listBucket(clients, "", connections, [&](std::vector<ListedObject>& objects) {
                // Alone, a call raises the count from 0 to 1. Any other value means that another
                // call hasn't yet reached the decrement at its end.
                if (++inside != 1) ++overlapping;
                for (const ListedObject& object : objects)
                    taken.push_back(object.key);
                // Long enough for other answers to come meanwhile.
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
                --inside;
            });
        ASSERT_TRUE(listed) << listed.error().reason();
        EXPECT_EQ(taken, expected) << connections << " connections";
        EXPECT_EQ(overlapping, 0) << connections << " connections";
    }
}

TEST_F(ObjectStoreTest, hostileKeysComeBackAsTheyWent) {
    // Each name breaks under some slip in encoding: %41%2F.txt would come back as A/.txt if
    // decoded once too often, plus+sign.txt would get a space, and x//y or dots/./and/../ would
    // shrink if the path were normalised on the way.
    const std::vector<std::string> keys{"a",
                                        "a/b",
                                        "a b.txt",
                                        "plus+sign.txt",
                                        "100%.txt",
                                        "%41%2F.txt",
                                        "hash#.txt",
                                        "what?.txt&x=1",
                                        "tilde~.txt",
                                        "quote\"'<script>.html",
                                        "folder/",
                                        "folder/in.txt",
                                        "x//y",
                                        "/leading",
                                        "été/naïve 日本.txt",
                                        "tab\tand\x01control",
                                        "dots/./and/../",
                                        "trailing space "};
    S3Client bucket = filledBucket("hostile", keys);

    std::vector<std::string> sorted = keys;
    // std::string compares chars as unsigned bytes, so the key starting with é (0xC3) sorts after
    // the ASCII ones, as in the listing.
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(keysOf(pages(bucket, {})), sorted);

    for (const auto& key : keys) {
        auto head = bucket.head(key);
        ASSERT_TRUE(head) << key << ": " << head.error().reason();
        // filledBucket() writes the key as the body, so the sizes match when head() reached the
        // right object. Both count bytes: an é is two.
        EXPECT_EQ(head->size, key.size()) << key;
    }

    // A key that is both a file and a prefix, and a folder marker, at the top level.
    const auto top = pages(bucket, listing("", "/"));
    ASSERT_EQ(top.size(), 1u);
    std::set<std::string> files;
    for (const auto& object : top[0].objects)
        files.insert(object.key);
    const std::set<std::string> prefixes(top[0].commonPrefixes.begin(),
                                         top[0].commonPrefixes.end());
    EXPECT_TRUE(files.contains("a"));
    // With the delimiter a key is cut after its first slash: a/b folds into a/ and /leading into a
    // prefix that is just the slash.
    EXPECT_TRUE(prefixes.contains("a/"));
    EXPECT_TRUE(prefixes.contains("/"));
    EXPECT_TRUE(prefixes.contains("folder/"));
    EXPECT_TRUE(prefixes.contains("été/"));
    // The marker folder/ ends in the delimiter, so at the top level it shows as a prefix and not
    // as a file.
    EXPECT_FALSE(files.contains("folder/"));

    const auto inside = pages(bucket, listing("folder/", "/"));
    ASSERT_EQ(inside.size(), 1u);
    // Asked for by its own prefix, the marker has nothing left after it to fold and is listed as
    // an object, ahead of the file.
    EXPECT_EQ(keysOf(inside), (std::vector<std::string>{"folder/", "folder/in.txt"}));
}

TEST_F(ObjectStoreTest, putHeadAndListAgree) {
    S3Client bucket = client("agree");
    ASSERT_TRUE(bucket.createBucket());
    struct Written {
        std::string key;
        std::string body;
        PutOptions options;
    };
    std::string large(70'000, 'x');
    // Every seventh byte becomes a letter that depends on its place, a at 0, h at 7, c at 28, so
    // that parts lost or swapped would change the MD5.
    for (std::size_t i = 0; i < large.size(); i += 7)
        large[i] = static_cast<char>('a' + i % 26);
    const std::vector<Written> written{
        {"empty.txt", "", {}},
        {"docs/index.html", "<html>été</html>", {"text/html; charset=utf-8", "max-age=60"}},
        {"docs/big.bin", large, {"application/octet-stream", ""}},
    };
    // Kept by key until the listing, which comes in byte order and not in the order of writing.
    std::map<std::string, ObjectHead> heads;
    for (const auto& entry : written) {
        SCOPED_TRACE(entry.key);
        auto etag = bucket.put(entry.key, entry.body, entry.options);
        ASSERT_TRUE(etag) << etag.error().reason();
        // For an object written in a single unencrypted put, S3's ETag is the MD5 of its body, so
        // this shows that the bytes arrived whole.
        EXPECT_EQ(*etag, md5Hex(entry.body));
        auto head = bucket.head(entry.key);
        ASSERT_TRUE(head) << head.error().reason();
        EXPECT_EQ(head->size, entry.body.size());
        EXPECT_EQ(head->etag, *etag);
        // For empty.txt, written without options, this compares with the default that PutOptions
        // holds.
        EXPECT_EQ(head->contentType, entry.options.contentType);
        heads[entry.key] = *head;
    }
    const auto listed = pages(bucket, {});
    ASSERT_EQ(listed.size(), 1u);
    // With equal counts and each listed key known, the loop below leaves no written object out, as
    // a listing holds a key once.
    ASSERT_EQ(listed[0].objects.size(), written.size());
    for (const auto& object : listed[0].objects) {
        SCOPED_TRACE(object.key);
        ASSERT_TRUE(heads.contains(object.key));
        EXPECT_EQ(object.size, heads[object.key].size);
        EXPECT_EQ(object.etag, heads[object.key].etag);
        EXPECT_EQ(object.lastModified, heads[object.key].lastModified);
    }
}

TEST_F(ObjectStoreTest, failuresSayWhatWentWrongAndHoldNoSecret) {
    // Made with the right secret, so that the refusals below come from the wrong one and not from
    // a missing bucket.
    ASSERT_TRUE(client("guarded").createBucket());
    const std::string wrongSecret = "not-the-secret-Q7xv9";
    S3Client intruder = client("guarded", wrongSecret);

    auto listed = intruder.listPage({}, "");
    ASSERT_FALSE(listed);
    EXPECT_EQ(listed.error().kind, FailureKind::PermissionDenied) << listed.error().reason();
    EXPECT_EQ(listed.error().path, "s3://guarded/");
    auto put = intruder.put("planted.html", "x");
    ASSERT_FALSE(put);
    EXPECT_EQ(put.error().kind, FailureKind::PermissionDenied) << put.error().reason();
    auto head = intruder.head("planted.html");
    ASSERT_FALSE(head);
    EXPECT_EQ(head.error().kind, FailureKind::PermissionDenied) << head.error().reason();
    // Neither the secret that was sent nor the account's own may show in a message, since failure
    // texts can end up in logs.
    for (const Failure* failure : {&listed.error(), &put.error(), &head.error()}) {
        EXPECT_EQ(failure->reason().find(wrongSecret), std::string::npos) << failure->reason();
        EXPECT_EQ(failure->reason().find("testing"), std::string::npos) << failure->reason();
    }
    // Asked with the right secret, the key is simply not found, which also shows that the refused
    // put stored nothing.
    auto absent = client("guarded").head("planted.html");
    ASSERT_FALSE(absent);
    EXPECT_EQ(absent.error().kind, FailureKind::PathNotFound);

    // A missing bucket has the same kind as a missing key, so the store's code in the reason is
    // what tells them apart.
    auto missing = client("no-such-bucket").listPage({}, "");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().kind, FailureKind::PathNotFound);
    EXPECT_NE(missing.error().reason().find("NoSuchBucket"), std::string::npos)
        << missing.error().reason();
}

// Not part of the fixture, so it runs even where the store can't start.
TEST(S3Client, noAnswerIsAFailureNamingTheEndpoint) {
    // Port 9 (discard) has no server on these machines.
    SystemUtcClock clock;
    auto access = resolveBucketAccess("site",
                                      {{"AWS_ACCESS_KEY_ID", "k"},
                                       {"AWS_SECRET_ACCESS_KEY", "s3cr3t-value"},
                                       {"AWS_ENDPOINT_URL", "http://127.0.0.1:9"}},
                                      {}, {});
    ASSERT_TRUE(access);
    auto client = S3Client::open(*access, clock);
    // Opening succeeds although nothing listens at the endpoint. The failure appears with the
    // first request.
    ASSERT_TRUE(client);
    auto listed = client->listPage({}, "");
    ASSERT_FALSE(listed);
    EXPECT_EQ(listed.error().kind, FailureKind::Other);
    EXPECT_NE(listed.error().reason().find("no answer from http://127.0.0.1:9"), std::string::npos)
        << listed.error().reason();
    EXPECT_EQ(listed.error().reason().find("s3cr3t-value"), std::string::npos);
}

} // namespace
} // namespace brevlane
