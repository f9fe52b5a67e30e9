/*
 * These tests run the command line program against buckets in a test store and check the pages and
 * listings it leaves there. Most follow one path: fill a bucket, note the length of the store's
 * request log, run the program, then read back the objects and the PUTs logged since that mark. A
 * repeat run over an unchanged bucket must log no PUT, which is how the tests show that the output
 * has settled. Two tests also run the program on the same tree on disk and take those pages as the
 * expected bytes. The last test needs no store, as it checks options that are refused.
 */
#include "BucketStoreTest.h"
#include "TempDir.h"

#include <algorithm>
#include <ctime>
#include <gtest/gtest.h>
#include <memory>
#include <regex>
#include <stdexcept>

namespace brevlane {
namespace {

using testing::BucketStoreTest;
using testing::CliOutcome;
using testing::runCli;
using testing::TempDir;

// File names are appended to this directly, as in templates + "modern.blp", so the macro's value
// must end with a path separator.
const std::string templates = BREVLANE_TEMPLATES_DIR;

// An empty subclass gives these tests a suite name of their own in GoogleTest, while store_ and
// the set-up come from the base class.
class BucketCliTest : public testing::BucketStoreTest {};

// A tree a disk can hold too: hostile names, hidden entries, an ignore file, and past a
// thousand keys, so that the listing must follow its continuation.
void makeSite(const TempDir& dir) {
    // The page count in the first test is worked out from the folders made here. A folder added or
    // removed, unless hidden, changes that sum.
    dir.makeFolder("site/docs/guides/deep");
    dir.makeFolder("site/.git");
    dir.writeFile("site/top.txt", "top");
    dir.writeFile("site/a b&<c>.txt", std::string(1234, 'a'));
    dir.writeFile("site/100%.txt", "percent");
    dir.writeFile("site/plus+sign #hash?.txt", "plus");
    // The name has a backslash where a closing tag has a slash, because a slash would split it
    // into a folder and a file.
    dir.writeFile("site/<script>alert(1)<\\script>.html", "script");
    dir.writeFile("site/docs/manual.pdf", std::string(40000, 'm'));
    dir.writeFile("site/docs/guides/start.md", "hidden by the ignore file");
    dir.writeFile("site/docs/guides/deep/x.bin", std::string(99, 'x'));
    // The pattern stands in docs but is meant for start.md one folder further down, so it also
    // tests that an ignore file reaches into subfolders.
    dir.writeFile("site/docs/.brevlaneignore", "*.md\n");
    dir.makeFolder("site/\xc3\xa9t\xc3\xa9");
    // A hex escape in C++ takes in every hex digit that follows it. These literals work because
    // the next character is never one: 't', 'v', '/' or '.'. A letter from a to f there would need
    // the string split in two.
    dir.writeFile("site/\xc3\xa9t\xc3\xa9/na\xc3\xafve \xe6\x97\xa5\xe6\x9c\xac.txt", "utf-8");
    // In a bucket these are ordinary keys with nothing to mark them as hidden but the leading dot,
    // so the program has to apply that rule itself.
    dir.writeFile("site/.env", "secret");
    dir.writeFile("site/.git/config", "secret");
    // 110 folders of 10 files make 1,100 keys, and S3 returns at most 1,000 keys in one listing
    // reply. Sizes are f + k bytes, so f0/k0.txt is empty and f109/k9.txt has 118 bytes.
    for (int f = 0; f < 110; ++f) {
        dir.makeFolder("site/many/f" + std::to_string(f));
        for (int k = 0; k < 10; ++k)
            dir.writeFile("site/many/f" + std::to_string(f) + "/k" + std::to_string(k) + ".txt",
                          std::string(static_cast<std::size_t>(f + k), 'k'));
    }
}

// Every page (and listing) of a local run, by its path below the top.
std::map<std::string, std::string> pagesOf(const std::map<std::string, std::string>& files) {
    // The sources in the tree are dropped here. The paths left serve as bucket keys without
    // change, since the buckets are filled from the same relative paths.
    std::map<std::string, std::string> pages;
    for (const auto& [path, bytes] : files)
        if (path.ends_with("index.html") || path.ends_with("index.json")) pages[path] = bytes;
    return pages;
}

TEST_F(BucketCliTest, pagesAreTheTextsOfALocalRunOfTheSameTreeAndOneRunSettles) {
    TempDir dir;
    makeSite(dir);
    const std::string local = dir / "site/";
    // The files are read before any local run, so the bucket starts without pages and whatever
    // page is found in it later was put there by the program.
    S3Client bucket = filledBucket("site", testing::filesBelow(local));
    // A failed assertion inside a helper ends only that helper, so the test has to ask for
    // failures itself before it goes on with a half-filled bucket.
    ASSERT_FALSE(HasFailure());
    ASSERT_GT(testing::keysOf(bucket).size(), 1000u);

    // A bucket has no folder times of its own: the dates are left out to compare.
    const std::vector<std::vector<std::string>> settings{
        {"--no-date"},
        {"--no-date", "--parent-link", "-t", "txt,pdf"},
        {"--no-date", "-p", templates + "modern.blp"},
    };
    // The rounds share one bucket and one folder, so each later setting must replace the pages of
    // the one before it on both sides.
    for (const auto& options : settings) {
        std::vector<std::string> onBucket = options, onDisk = options;
        // Only the bucket run gets -q. The target goes last in both lists, which is why
        // options.back() still names the setting in the failure messages.
        onBucket.insert(onBucket.begin(), "-q");
        onBucket.push_back("s3://site");
        onDisk.push_back(local);
        const CliOutcome written = run(onBucket);
        ASSERT_EQ(written.exitCode, 0) << written.err;
        ASSERT_EQ(runCli(onDisk, {}).exitCode, 0);
        const auto pages = pagesOf(testing::filesBelow(local));
        // The terms are the top, the three folders docs, docs/guides and docs/guides/deep, then
        // the accented folder, many, and its 110 subfolders: 116 pages. An exact count keeps the
        // comparison below from passing on a short set.
        ASSERT_EQ(pages.size(), 1u + 3 + 1 + 1 + 110) << "a page in every folder not hidden";
        for (const auto& [path, bytes] : pages)
            EXPECT_EQ(get(bucket, path), bytes) << options.back() << " " << path;
        // The loop above walks the pages found on disk, so it would not notice an extra page in
        // the bucket. The hidden folder is therefore looked up by name.
        EXPECT_EQ(testing::keysOf(bucket).count(".git/index.html"), 0u);

        // The second run over the unchanged bucket writes nothing.
        const std::size_t before = testing::logLines(*store_);
        // The mark was taken after the first run, so the PUTs of that run are not counted against
        // this one.
        ASSERT_EQ(run(onBucket).exitCode, 0);
        EXPECT_EQ(testing::putKeys(*store_, "site", before), std::vector<std::string>{})
            << options.back();
    }
}

TEST_F(BucketCliTest, aBucketPastTheKeysHeldGetsTheSamePagesByListingFoldersAgainAndSettles) {
    TempDir dir;
    makeSite(dir);
    const std::string local = dir / "site/";
    // This copy must be taken before the local run on the next line. Otherwise the buckets would
    // be filled with finished pages, and the comparison would pass even if the program wrote
    // nothing.
    const std::map<std::string, std::string> objects = testing::filesBelow(local);
    ASSERT_EQ(runCli({"--no-date", local}, {}).exitCode, 0);
    const auto pages = pagesOf(testing::filesBelow(local));
    ASSERT_GT(objects.size(), 1000u);

    // Every key held; none but the pages' and the ignore file's; a part of the bucket.
    struct Case {
        std::string bucket;
        std::string keysHeld;
    };
    // The tree has 1,112 objects, so the first limit lies far above it, the second holds next to
    // nothing, and 500 covers less than half. Each case has its own bucket, so no run finds the
    // pages of another.
    const Case cases[] = {{"held-all", "1000000"}, {"held-none", "1"}, {"held-part", "500"}};
    std::map<std::string, std::size_t> firstLists;
    for (const Case& c : cases) {
        S3Client bucket = filledBucket(c.bucket, objects);
        ASSERT_FALSE(HasFailure());
        const std::vector<std::string> args{"-q", "--no-date", "--keys-held", c.keysHeld,
                                            "s3://" + c.bucket};
        std::size_t before = testing::logLines(*store_);
        const CliOutcome first = run(args);
        ASSERT_EQ(first.exitCode, 0) << c.keysHeld << ": " << first.err;
        // Only the list requests of the first run are kept, by bucket name, for the comparison
        // between the cases after the loop.
        firstLists[c.bucket] = testing::listRequests(*store_, c.bucket, before);
        for (const auto& [path, bytes] : pages)
            EXPECT_EQ(get(bucket, path), bytes) << c.keysHeld << " " << path;
        EXPECT_EQ(testing::keysOf(bucket).count(".git/index.html"), 0u);

        // The mark is moved forward, so that only the requests of the repeat run are looked at.
        before = testing::logLines(*store_);
        ASSERT_EQ(run(args).exitCode, 0);
        EXPECT_EQ(testing::putKeys(*store_, c.bucket, before), std::vector<std::string>{})
            << c.keysHeld;

        // A listing read again after its page is written, and the passes that settle it,
        // find the page as the store answered it.
        std::vector<std::string> json = args;
        // The option goes in behind -q, ahead of the target. The bucket already has its pages from
        // the runs above, so this run adds listings to a bucket that is in use.
        json.insert(json.begin() + 1, "--json");
        ASSERT_EQ(run(json).exitCode, 0) << c.keysHeld;
        before = testing::logLines(*store_);
        ASSERT_EQ(run(json).exitCode, 0);
        EXPECT_EQ(testing::putKeys(*store_, c.bucket, before), std::vector<std::string>{})
            << c.keysHeld << " --json";
        // An empty PUT list would also result if no listing were ever written, so one listing is
        // read for a file known to be in its folder.
        EXPECT_NE(get(bucket, "many/f7/index.json").find("\"name\": \"k9.txt\""),
                  std::string::npos);
    }
    // Held whole, the bucket is listed in a few requests; past the keys held, a folder is
    // listed again when it is read.
    EXPECT_LT(firstLists["held-all"], 20u);
    // With 116 pages, this asks for at least one more list request per page folder. If the whole
    // bucket took 3 requests, this case would need 119 or more.
    EXPECT_GE(firstLists["held-none"], firstLists["held-all"] + pages.size());
    EXPECT_GT(firstLists["held-part"], firstLists["held-all"] + 50);
    // Together with the line above, this places the partial case strictly between the others: keys
    // that are held must save some requests, though not all.
    EXPECT_LT(firstLists["held-part"], firstLists["held-none"]);
}

TEST_F(BucketCliTest, listingsSettleInOneRunAndAChangeWritesItsPathOnly) {
    std::map<std::string, std::string> objects{{"top.txt", "top"}};
    // Thirty sibling folders share the parent deep/a, so a change in one of them can be told apart
    // from a rewrite of all.
    for (int f = 0; f < 30; ++f)
        objects["deep/a/b" + std::to_string(f) + "/file.txt"] = "f" + std::to_string(f);
    S3Client bucket = filledBucket("listings", objects);
    ASSERT_FALSE(HasFailure());
    for (const std::vector<std::string>& options :
         {std::vector<std::string>{"--json"},
          std::vector<std::string>{"--json", "--date", "modified", "-p",
                                   templates + "modern.blp"}}) {
        std::vector<std::string> args = options;
        args.push_back("-q");
        args.push_back("s3://listings");
        ASSERT_EQ(run(args).exitCode, 0);
        // The first run of each round may write because the options have changed. Only the second
        // run, from this mark on, must be silent.
        const std::size_t before = testing::logLines(*store_);
        ASSERT_EQ(run(args).exitCode, 0);
        EXPECT_EQ(testing::putKeys(*store_, "listings", before), std::vector<std::string>{});
    }
    // A listing carries the LastModified the store gave its page.
    const std::string listing = get(bucket, "deep/a/index.json");
    // The size and time come from the store's own answer for the page, not from the clock of the
    // test, so the expected entry below is exact.
    auto head = bucket.head("deep/a/index.html");
    ASSERT_TRUE(head);
    const std::time_t stored = head->lastModified;
    char stamp[32];
    // The time is formatted in UTC to match the Z at its end. The text takes 20 characters and a
    // closing null, which fits the 32 bytes.
    std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%SZ", std::gmtime(&stored));
    // The same stamp is expected for both created and modified, as the store gives just one time
    // for an object.
    EXPECT_NE(listing.find("{\"name\": \"index.html\", \"type\": \"file\", \"size\": " +
                           std::to_string(head->size) + ", \"created\": \"" + stamp +
                           "\", \"modified\": \"" + stamp + "\""),
              std::string::npos)
        << stamp << "\n"
        << listing;

    // The rounds above used other options, so this run first brings the pages to the plain ones.
    // Without it, the run after the change would rewrite pages because of the options and hide
    // what the new file caused.
    ASSERT_EQ(run({"-q", "s3://listings"}).exitCode, 0);
    testing::putObjects(bucket, *store_, {{"deep/a/b7/new.txt", "new"}});
    const std::size_t before = testing::logLines(*store_);
    ASSERT_EQ(run({"-q", "s3://listings"}).exitCode, 0);
    std::vector<std::string> written = testing::putKeys(*store_, "listings", before);
    std::ranges::sort(written);
    // The new file touches the page of its own folder and those of the three folders above it. The
    // other 29 siblings stay unwritten, and no index.json appears because --json is not given.
    EXPECT_EQ(written, (std::vector<std::string>{"deep/a/b7/index.html", "deep/a/index.html",
                                                 "deep/index.html", "index.html"}));
}

TEST_F(BucketCliTest, aFirstJsonRunPutsEachPageAndListingOnceOverSeveralConnections) {
    std::map<std::string, std::string> objects{{"top.txt", "top"}};
    // The list grows to 84 keys: a page and a listing for the top, for deep and for each of the 40
    // folders.
    std::vector<std::string> expected{"index.html", "index.json", "deep/index.html",
                                      "deep/index.json"};
    for (int f = 0; f < 40; ++f) {
        const std::string folder = "deep/b" + std::to_string(f) + "/";
        objects[folder + "file.txt"] = "f" + std::to_string(f);
        expected.push_back(folder + "index.html");
        expected.push_back(folder + "index.json");
    }
    S3Client bucket = filledBucket("jsonputs", objects);
    ASSERT_FALSE(HasFailure());
    std::ranges::sort(expected);

    const std::size_t before = testing::logLines(*store_);
    const CliOutcome first = run({"-q", "--json", "-j", "8", "s3://jsonputs"});
    ASSERT_EQ(first.exitCode, 0) << first.err;
    std::vector<std::string> written = testing::putKeys(*store_, "jsonputs", before);
    // Parallel PUTs may finish in any order, so both lists are sorted. They stay vectors rather
    // than sets, so that a key put twice shows up as an extra entry.
    std::ranges::sort(written);
    // A listing shows its page as the store dated it, and is written once that is known.
    EXPECT_EQ(written, expected);
    // Two PUTs overlapping at some moment are enough. Reaching all eight would depend on timing.
    EXPECT_GT(testing::mostPutsAtOnce(*store_, "jsonputs", before), 1u);
    const std::size_t settled = testing::logLines(*store_);
    ASSERT_EQ(run({"-q", "--json", "-j", "8", "s3://jsonputs"}).exitCode, 0);
    EXPECT_EQ(testing::putKeys(*store_, "jsonputs", settled), std::vector<std::string>{});
}

TEST_F(BucketCliTest, keysNoFileSystemHoldsAreListedOrLeftOutAndEveryLinkLeadsToAKey) {
    // With "ok/" the key is 903 bytes long, within the 1,024 that S3 allows, while common file
    // systems stop at 255 bytes for one name.
    const std::string longLeaf = std::string(900, 'k');
    // "a" is a file and, through "a/b", also a folder, which a disk cannot hold. "marker/" is an
    // empty object that stands for a folder with nothing in it, and it must still get a page.
    S3Client bucket = filledBucket("hostile", {{"a", "file a"},
                                               {"a/b", "file under a"},
                                               {"marker/", ""},
                                               {"x//y", "empty segment"},
                                               {"/leading", "leading slash"},
                                               {"dots/./and/../z", "dot segments"},
                                               {"..", "dot dot"},
                                               {"ok/" + longLeaf, "long key"},
                                               {"sp ace/+plus%25#?&=<b>\"q'.txt", "hostile"},
                                               {"\xe6\x97\xa5\xe6\x9c\xac/\xc3\xa9.txt", "utf-8"},
                                               {"ctl/\x01tab\t.txt", "controls"}});
    ASSERT_FALSE(HasFailure());
    const CliOutcome first = run({"s3://hostile"});
    ASSERT_EQ(first.exitCode, 0) << first.err;
    for (const char* leftOut : {"x//y", "/leading", "dots/./and/../z", ".."})
        EXPECT_NE(first.err.find(std::string("left out (a relative link cannot reach it): ") +
                                 leftOut + "\n"),
                  std::string::npos)
            << leftOut << "\n"
            << first.err;

    const std::set<std::string> keys = testing::keysOf(bucket);
    for (const char* page :
         {"index.html", "a/index.html", "marker/index.html", "ok/index.html", "sp ace/index.html"})
        EXPECT_EQ(keys.count(page), 1u) << page;
    EXPECT_EQ(keys.count("x/index.html"), 0u) << "x exists only through a key left out";
    EXPECT_EQ(keys.count("dots/index.html"), 0u);

    // Both rows of "a", and no row of a key left out.
    const std::string top = get(bucket, "index.html");
    // Links are resolved against the folder of the page they stand on, which is the empty string
    // for the top page.
    const auto fromTop = testing::linkedKeys(top, "");
    EXPECT_EQ(std::ranges::count(fromTop, "a/index.html"), 1) << top;
    EXPECT_EQ(std::ranges::count(fromTop, "a"), 1) << top;
    EXPECT_EQ(top.find("leading"), std::string::npos);
    EXPECT_EQ(top.find("x/index.html"), std::string::npos);

    std::size_t links = 0;
    for (const std::string& key : keys) {
        if (!key.ends_with("index.html")) continue;
        // Cutting the ten characters of "index.html" leaves the folder with its slash:
        // "a/index.html" gives "a/", and the top page gives an empty string.
        const std::string folder = key.substr(0, key.size() - std::string("index.html").size());
        for (const std::string& target : testing::linkedKeys(get(bucket, key), folder)) {
            ++links;
            EXPECT_EQ(keys.count(target), 1u) << key << " links to " << target;
        }
    }
    // The checks inside the loop pass when no link is found at all, so a minimum number of links
    // is needed to give them weight.
    EXPECT_GE(links, 11u);
}

TEST_F(BucketCliTest, keysLeftOutAreNamedOnceEachUnderTheirHeadingInTheReportAndTheLog) {
    // With "index.html", the page key of this folder would be 1,026 bytes long.
    const std::string longFolder = std::string(1015, 'p') + "/";
    S3Client bucket = filledBucket("leftout", {{"kept.txt", "k"},
                                               {"x//y", "empty segment"},
                                               {"/leading", "leading slash"},
                                               {"dots/./z", "dot segment"},
                                               {longFolder + "f.txt", "in a long folder"}});
    ASSERT_FALSE(HasFailure());
    TempDir dir;
    const CliOutcome outcome = run({"-l", dir / "run.log", "s3://leftout"});
    ASSERT_EQ(outcome.exitCode, 0) << outcome.err;

    const std::string unreachable = "a relative link cannot reach it";
    const std::string tooLong = "its folder's page key would be longer than the 1,024 bytes S3 "
                                "allows";
    // In the order listed: keys in byte order.
    const std::vector<std::pair<std::string, std::string>> leftOut{{"/leading", unreachable},
                                                                   {"dots/./z", unreachable},
                                                                   {longFolder + "f.txt", tooLong},
                                                                   {"x//y", unreachable}};
    std::string section = "Keys left out:";
    for (const auto& [key, why] : leftOut) {
        // The report puts the full address first and the reason after it, while the error output
        // has the reason in brackets and then the bare key. For "/leading" the address has two
        // slashes in a row.
        const std::string line = "s3://leftout/" + key + ": " + why;
        section += "\n" + line;
        EXPECT_EQ(testing::occurrences(outcome.out, line + "\n"), 1u) << line << "\n"
                                                                      << outcome.out;
        const std::string told = "left out (" + why + "): " + key + "\n";
        EXPECT_EQ(testing::occurrences(outcome.err, told), 1u) << told << outcome.err;
    }
    // The section must be the very end of the report, set off by one blank line.
    EXPECT_TRUE(outcome.out.ends_with("\n\n" + section + "\n")) << outcome.out;
    std::string logged = testing::readFile(dir / "run.log");
    // The log holds the same section with CRLF line ends and, unlike the report, no line break
    // after the last entry.
    EXPECT_TRUE(
        logged.ends_with("\r\n\r\n" + std::regex_replace(section, std::regex("\n"), "\r\n")))
        << logged;

    // The long folder has no page, and no page links to it.
    const std::set<std::string> keys = testing::keysOf(bucket);
    EXPECT_EQ(keys.count(longFolder + "index.html"), 0u);
    // Any mention of the long folder, as a link or as plain text, would contain a run of p's.
    EXPECT_EQ(get(bucket, "index.html").find("ppp"), std::string::npos);
}

TEST_F(BucketCliTest, aWrongSecretExitsTwoWithASentenceAndWritesNothing) {
    S3Client owner = filledBucket("guarded", {{"file.txt", "x"}});
    ASSERT_FALSE(HasFailure());
    const std::string secret = "not-the-secret-4f9a";
    const std::size_t before = testing::logLines(*store_);
    const CliOutcome refused = run({"s3://guarded/sub"}, secret);
    EXPECT_EQ(refused.exitCode, 2);
    // The target was given without a final slash, and the message is expected to show it with one.
    EXPECT_NE(refused.err.find("s3://guarded/sub/ at " + store_->endpoint()), std::string::npos)
        << refused.err;
    EXPECT_NE(refused.err.find("nothing was written"), std::string::npos) << refused.err;
    // The secret is an unusual string, so finding it in the output could not be a chance match.
    EXPECT_EQ(refused.err.find(secret), std::string::npos) << refused.err;
    EXPECT_EQ(refused.out.find(secret), std::string::npos);
    EXPECT_EQ(testing::putKeys(*store_, "guarded", before), std::vector<std::string>{});

    const CliOutcome missing = run({"s3://no-such-bucket"});
    EXPECT_EQ(missing.exitCode, 2);
    EXPECT_NE(missing.err.find("NoSuchBucket"), std::string::npos) << missing.err;

    // With the right secret, no output, report or log holds it, the keys left out included.
    const std::string rightSecret = store_->access("guarded").credentials.secretAccessKey;
    // These two keys make the program print its section on keys left out, so the search for the
    // secret covers that text too.
    testing::putObjects(owner, *store_, {{"x//y", "left out"}, {"a/../b", "left out"}});
    TempDir dir;
    const CliOutcome written = run({"-l", dir / "run.log", "s3://guarded"});
    EXPECT_EQ(written.exitCode, 0) << written.err;
    const std::string logged = testing::readFile(dir / "run.log");
    EXPECT_NE(written.out.find("Keys left out:"), std::string::npos) << written.out;
    EXPECT_NE(logged.find("Keys left out:"), std::string::npos) << logged;
    for (const std::string* text : {&written.out, &written.err, &logged})
        EXPECT_EQ(text->find(rightSecret), std::string::npos) << *text;
}

// What a bucket cannot do is refused before any request.
TEST(BucketCliOptions, whatABucketCannotTakeIsRefusedWithASentence) {
    struct Case {
        std::vector<std::string> args;
        std::string says;
    };
    // The options meant for buckets are also tried with a local target. There "--keys-held 100"
    // has a valid number, so the refusal can only come from the target.
    const std::vector<Case> cases{
        {{"-k", "asp", "s3://b"}, "server-script pages"},
        {{"--watch", "s3://b"}, "cannot be watched"},
        {{"--checksums", "sha256", "s3://b"}, "not on a bucket yet"},
        {{"--readme", "s3://b"}, "not on a bucket yet"},
        {{"--addressing", "sideways", "s3://b"}, "unknown addressing"},
        {{"--endpoint-url", "http://127.0.0.1:1", "/tmp"}, "go with an s3:// target"},
        {{"--endpoint-url", "ftp://127.0.0.1", "s3://b"}, "ftp://127.0.0.1"},
        {{"s3://"}, "no bucket"},
        {{"--keys-held", "0", "s3://b"}, "--keys-held takes a whole number from 1 on, not '0'"},
        {{"--keys-held", "many", "s3://b"}, "not 'many'"},
        {{"--keys-held", "-5", "s3://b"}, "not '-5'"},
        {{"--keys-held", "100", "/tmp"}, "go with an s3:// target"},
    };
    for (const Case& c : cases) {
        // Credentials are supplied so that a missing key cannot be the reason for the refusal. The
        // message is checked as well, because exit code 2 also stands for other failures, such as
        // a refused secret.
        const CliOutcome outcome =
            runCli(c.args, {{"AWS_ACCESS_KEY_ID", "key"}, {"AWS_SECRET_ACCESS_KEY", "secret"}});
        EXPECT_EQ(outcome.exitCode, 2) << c.args[0];
        EXPECT_NE(outcome.err.find(c.says), std::string::npos) << c.args[0] << ": " << outcome.err;
    }
}

} // namespace
} // namespace brevlane
