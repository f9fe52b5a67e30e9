#pragma once

#include "BucketPages.h"

#include <gtest/gtest.h>
#include <stdexcept>

namespace brevlane::testing {

// brevlane-cli against the real store: one store for the whole program, a bucket per test.
class BucketStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Started by the first test that needs it, stopped when the program ends.
        static ObjectStore store;
        store_ = &store;
        ASSERT_FALSE(store_->endpoint().empty()) << store_->startFailure();
    }

    static S3Client client(const std::string& bucket) {
        auto opened = S3Client::open(store_->access(bucket), clock_);
        if (!opened) throw std::runtime_error("no client: " + opened.error().reason());
        return std::move(*opened);
    }

    static S3Client filledBucket(const std::string& bucket,
                                 const std::map<std::string, std::string>& objects) {
        S3Client owner = client(bucket);
        auto made = owner.createBucket();
        EXPECT_TRUE(made) << made.error().reason();
        putObjects(owner, *store_, objects);
        return owner;
    }

    static CliOutcome run(std::vector<std::string> args, const std::string& secret = "testing") {
        return runCli(args, storeEnvironment(*store_, secret));
    }

    // The same through another endpoint: a front of the tests' own before the store.
    static CliOutcome runThrough(const std::string& endpoint, std::vector<std::string> args,
                                 Environment extra = {}) {
        Environment environment = storeEnvironment(*store_);
        environment["AWS_ENDPOINT_URL"] = endpoint;
        environment.merge(extra);
        return runCli(args, environment);
    }

    static std::string get(S3Client& bucket, const std::string& key) {
        auto bytes = bucket.get(key);
        EXPECT_TRUE(bytes) << key << ": " << bytes.error().reason();
        return bytes.value_or("");
    }

    static inline SystemUtcClock clock_;
    static inline ObjectStore* store_ = nullptr;
};

} // namespace brevlane::testing
