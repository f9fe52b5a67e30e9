/*
 * Gives the bucket tests their child processes and their ways of reading results. StoreFront and
 * CliProcess each own one child and stop it in their destructors; a front's endpoint is known once
 * its constructor returns, while a CLI run yields its outcome through wait(). The other functions
 * fill a bucket, list its keys, or turn logs, reports and pages into sets and counts that a test
 * can compare. Those that read the proxy's log take a first line number, so a test can note
 * logLines() before a run and then count only what came after.
 */
#include "BucketPages.h"

#include "TempDir.h"
#include "core/platform/AsciiText.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <regex>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace brevlane::testing {

// Starts the script with its stdout on a pipe and waits for one line, the endpoint. On failure the
// object still exists, with an empty endpoint.
StoreFront::StoreFront(const std::string& backend, const std::vector<std::string>& options) {
    int out[2];
    // Close-on-exec keeps the child from holding the pipe's original ends after execv; the copy
    // that dup2 makes on stdout stays open.
    if (::pipe2(out, O_CLOEXEC) != 0) return;
    std::vector<std::string> words{"python3", BREVLANE_STORE_FRONT, backend};
    words.insert(words.end(), options.begin(), options.end());
    // These point into the strings of `words`, so they are taken only after its last insertion,
    // which could move the strings.
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    pid_ = ::fork();
    if (pid_ == 0) {
        ::dup2(out[1], STDOUT_FILENO);
        const int quiet = ::open("/dev/null", O_WRONLY);
        ::dup2(quiet, STDERR_FILENO);
        ::execv("/usr/bin/python3", argv.data());
        ::_exit(127);
    }
    ::close(out[1]);
    // Blocks until the script ends its first line or exits. The parent closed its own write end
    // above; otherwise a child that died early would never give an end of file here.
    std::string line;
    char c = 0;
    while (::read(out[0], &c, 1) == 1 && c != '\n')
        line += c;
    ::close(out[0]);
    if (line.starts_with("http")) endpoint_ = line;
}

StoreFront::~StoreFront() {
    // A pid of -1 must not reach kill(), which would take it as every process the caller may
    // signal.
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
}

// Sends the output to files rather than pipes, so the child cannot block on a full pipe while
// wait() only polls for its end.
CliProcess::CliProcess(const std::vector<std::string>& args, const Environment& environment)
    : scratch_(std::make_unique<TempDir>()) {
    const std::string outPath = *scratch_ / "stdout";
    const std::string errPath = *scratch_ / "stderr";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    std::vector<char*> argv{const_cast<char*>(BREVLANE_CLI_PATH)};
    for (const std::string& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    std::vector<std::string> texts{"HOME=" + scratch_->path(), "PATH=/usr/bin:/bin", "TZ=UTC"};
    for (const auto& [name, value] : environment)
        texts.push_back(name + "=" + value);
    // Pointers are collected once `texts` is complete, as growing it could move the strings they
    // point into.
    std::vector<char*> envp;
    for (std::string& text : texts)
        envp.push_back(text.data());
    envp.push_back(nullptr);
    // posix_spawn returns its error instead of setting errno, and the pid is not to be relied on
    // then. The -1 tells wait() and the destructor that there is no child.
    if (posix_spawn(&pid_, BREVLANE_CLI_PATH, &actions, nullptr, argv.data(), envp.data()) != 0)
        pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
}

CliProcess::~CliProcess() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
}

// Polls every 5 ms, so `ended` can lag the real end by about that much. After a timeout pid_ is
// kept, and the destructor does the killing; the output returned is what the files hold so far.
CliOutcome CliProcess::wait(std::chrono::seconds limit) {
    CliOutcome outcome;
    if (pid_ > 0) {
        const auto end = std::chrono::steady_clock::now() + limit;
        int status = 0;
        pid_t got = 0;
        while ((got = ::waitpid(pid_, &status, WNOHANG)) == 0 &&
               std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        outcome.ended = std::chrono::steady_clock::now();
        if (got == pid_) {
            // The child has been reaped and its pid may be given to another process, so the
            // destructor must not signal it.
            pid_ = -1;
            if (WIFEXITED(status)) outcome.exitCode = WEXITSTATUS(status);
            if (WIFSIGNALED(status)) outcome.signal = WTERMSIG(status);
        }
    }
    outcome.out = readFile(*scratch_ / "stdout");
    outcome.err = readFile(*scratch_ / "stderr");
    return outcome;
}

CliOutcome runCli(const std::vector<std::string>& args, const Environment& environment) {
    return CliProcess(args, environment).wait();
}

Environment storeEnvironment(const ObjectStore& store, const std::string& secret) {
    return {{"AWS_ACCESS_KEY_ID", "test:tester"},
            {"AWS_SECRET_ACCESS_KEY", secret},
            {"AWS_ENDPOINT_URL", store.endpoint()}};
}

void putObjects(S3Client& client, const ObjectStore& store,
                const std::map<std::string, std::string>& objects) {
    // A vector gives the threads access by index: writer 0 takes objects 0, 8, 16 and so on,
    // writer 1 takes 1, 9, 17. No object is written twice and no lock is needed.
    const std::vector<std::pair<std::string, std::string>> all(objects.begin(), objects.end());
    constexpr std::size_t writers = 8;
    // One slot for each writer, so the threads never touch the same string. A slot keeps its
    // writer's first failure, though the writer goes on with its remaining objects.
    std::vector<std::string> failures(writers);
    std::vector<std::thread> threads;
    const BucketAccess access = client.access();
    for (std::size_t w = 0; w < writers; ++w)
        threads.emplace_back([&, w] {
            SystemUtcClock clock;
            auto mine = S3Client::open(access, clock);
            if (!mine) {
                failures[w] = mine.error().reason();
                return;
            }
            for (std::size_t i = w; i < all.size(); i += writers)
                if (auto put = mine->put(all[i].first, all[i].second); !put && failures[w].empty())
                    failures[w] = all[i].first + ": " + put.error().reason();
        });
    for (auto& thread : threads)
        thread.join();
    // Checked on the calling thread after the joins, when the slots can no longer change.
    for (const auto& failure : failures)
        EXPECT_EQ(failure, "");
    (void)store;
}

std::map<std::string, std::string> filesBelow(const std::string& folder) {
    std::map<std::string, std::string> files;
    // Cutting off the folder's length is why it must end with "/": below "/t/x/", the file
    // "/t/x/a/b.txt" becomes "a/b.txt".
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        if (entry.is_regular_file())
            files[entry.path().string().substr(folder.size())] = readFile(entry.path().string());
    return files;
}

std::set<std::string> keysOf(S3Client& client) {
    std::set<std::string> keys;
    auto listed = client.list({}, [&](ListedPage&& page) {
        for (const ListedObject& object : page.objects)
            keys.insert(object.key);
    });
    EXPECT_TRUE(listed) << listed.error().reason();
    return keys;
}

std::size_t logLines(const ObjectStore& store) {
    std::ifstream log(store.proxyLog());
    std::size_t lines = 0;
    for (std::string line; std::getline(log, line);)
        ++lines;
    return lines;
}

namespace {

// Gives nothing if a "%" is not followed by two hex digits, so callers can tell a malformed text
// from an empty one. "a%20b" becomes "a b"; "a%2" is refused.
std::optional<std::string> percentDecoded(const std::string& text) {
    std::string bytes;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            bytes += text[i];
            continue;
        }
        if (i + 2 >= text.size() || !std::isxdigit(static_cast<unsigned char>(text[i + 1])) ||
            !std::isxdigit(static_cast<unsigned char>(text[i + 2])))
            return std::nullopt;
        bytes += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
        i += 2;
    }
    return bytes;
}

} // namespace

std::vector<std::string> putKeys(const ObjectStore& store, const std::string& bucket,
                                 std::size_t from) {
    // "... PUT /bucket/key HTTP/1.0 200 ..."; the proxy logs the path percent-encoded.
    std::ifstream log(store.proxyLog());
    std::vector<std::string> keys;
    const std::string marker = " PUT /" + bucket + "/";
    std::size_t number = 0;
    for (std::string line; std::getline(log, line); ++number) {
        if (number < from) continue;
        const auto at = line.find(marker);
        if (at == std::string::npos) continue;
        const auto start = at + marker.size();
        const auto end = line.find(' ', start);
        // A key that cannot be decoded is kept as "?", so the number of keys still matches the
        // number of requests.
        keys.push_back(percentDecoded(line.substr(start, end - start)).value_or("?"));
    }
    return keys;
}

std::size_t listRequests(const ObjectStore& store, const std::string& bucket, std::size_t from) {
    // "... GET /bucket%3Flist-type%3D2... HTTP/1.0 200 ...": the query is encoded too.
    std::ifstream log(store.proxyLog());
    // The encoded "?" right after the name leaves out GETs of objects, which have "/" there, and
    // buckets whose names merely begin the same way.
    const std::string marker = " GET /" + bucket + "%3F";
    std::size_t number = 0, lists = 0;
    for (std::string line; std::getline(log, line); ++number)
        if (number >= from && line.find(marker) != std::string::npos) ++lists;
    return lists;
}

std::vector<FrontRequest> frontLog(const std::string& file, const std::string& bucket) {
    std::ifstream log(file);
    std::vector<FrontRequest> requests;
    const std::string into = "/" + bucket;
    for (std::string line; std::getline(log, line);) {
        std::istringstream words(line);
        FrontRequest request;
        std::string path;
        // A START line has no status, so the last extraction leaves that field empty.
        words >> request.event >> request.seconds >> request.method >> path >> request.status;
        // The query is cut off before decoding, because a key may itself hold a "?" written as
        // %3F.
        path = path.substr(0, path.find('?'));
        if (path != into && !path.starts_with(into + "/")) continue;
        // For the bucket itself the path has no slash after the name, and the min keeps substr
        // from starting past its end: "/outage" gives "", "/outage/a/index.html" gives
        // "a/index.html".
        request.key =
            percentDecoded(path.substr(std::min(path.size(), into.size() + 1))).value_or("?");
        requests.push_back(std::move(request));
    }
    return requests;
}

std::map<std::string, std::string> sideBySideAndChain(int width, int depth) {
    std::map<std::string, std::string> objects{{"top.txt", "t"}};
    // "deep/" counts as the first level, so the loop adds depth - 1 more: a depth of 6 ends at
    // "deep/c1/c2/c3/c4/c5/".
    std::string chain = "deep/";
    for (int c = 1; c < depth; ++c)
        chain += "c" + std::to_string(c) + "/";
    objects[chain + "file.txt"] = "d";
    for (int f = 0; f < width; ++f)
        objects["f" + std::to_string(f) + "/file.txt"] = std::to_string(f);
    return objects;
}

std::set<std::string> folderPages(const std::map<std::string, std::string>& objects) {
    std::set<std::string> pages{"index.html"};
    // Each slash in a key ends a folder: "a/b/x.txt" adds "a/index.html" and "a/b/index.html". The
    // set absorbs folders shared by several keys, and the root's page is there even without
    // objects.
    for (const auto& [key, bytes] : objects)
        for (auto slash = key.find('/'); slash != std::string::npos;
             slash = key.find('/', slash + 1))
            pages.insert(key.substr(0, slash + 1) + "index.html");
    return pages;
}

std::set<std::string> namedUnder(const std::string& report, const std::string& heading,
                                 const std::string& top) {
    std::set<std::string> named;
    std::istringstream lines(report);
    bool under = false;
    for (std::string line; std::getline(lines, line);) {
        if (line.ends_with('\r')) line.pop_back();
        if (!under) {
            // The whole line must equal the heading, which is why a CR is taken off first. An
            // absent heading gives an empty set.
            under = line == heading;
            continue;
        }
        if (line.empty()) break;
        std::string path = line.substr(0, line.find(": "));
        if (path.starts_with(top)) path.erase(0, top.size());
        named.insert(path);
    }
    return named;
}

std::size_t occurrences(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    // Moving on by the length of `part` keeps finds apart, so "aa" is found twice in "aaaa". It
    // also means that `part` must not be empty, or the search would not advance.
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

double monotonicSeconds(std::chrono::steady_clock::time_point time) {
    return std::chrono::duration<double>(time.time_since_epoch()).count();
}

// Sweeps over the starts and ends in order of time, keeping a running count. Requests lasting 1 to
// 3, 2 to 4 and 3 to 5 give 1, 2, 1, 2, 1, 0, so the most is 2.
std::size_t mostPutsAtOnce(const ObjectStore& store, const std::string& bucket, std::size_t from) {
    // A line ends "... START END -": the times the proxy took the request and answered it.
    std::ifstream log(store.proxyLog());
    std::vector<std::pair<double, int>> changes; // +1 at a start, -1 at an end
    const std::string marker = " PUT /" + bucket + "/";
    std::size_t number = 0;
    for (std::string line; std::getline(log, line); ++number) {
        if (number < from || line.find(marker) == std::string::npos) continue;
        std::istringstream fields(line);
        std::vector<std::string> words{std::istream_iterator<std::string>(fields), {}};
        // The times are counted from the end of the line, and a shorter line would make the
        // unsigned index wrap around.
        if (words.size() < 3) continue;
        changes.emplace_back(std::stod(words[words.size() - 3]), 1);
        changes.emplace_back(std::stod(words[words.size() - 2]), -1);
    }
    // An end before a start at the same time: a request answered as the next came is not two.
    std::ranges::sort(changes);
    std::size_t most = 0;
    int now = 0;
    for (const auto& [time, change] : changes) {
        now += change;
        // A request that starts and ends at the same logged time has its end sorted first, so the
        // count can dip to -1; unclamped, that would become a huge size_t.
        most = std::max(most, static_cast<std::size_t>(std::max(now, 0)));
    }
    return most;
}

// Follows each href from the folder as a path. From "a/b/", the link "../c%20d/index.html" drops
// "b", adds "c d" and gives "a/c d/index.html".
std::vector<std::string> linkedKeys(const std::string& page, const std::string& folder) {
    std::vector<std::string> keys;
    static const std::regex href(R"re(href="([^"]*)")re", std::regex::icase);
    for (auto it = std::sregex_iterator(page.begin(), page.end(), href);
         it != std::sregex_iterator(); ++it) {
        const std::string link = (*it)[1].str();
        // The sort links of the default template run script; they lead nowhere.
        if (link.empty() || link.starts_with('#') || upperAscii(link).starts_with("JAVASCRIPT:"))
            continue;
        // A browser can read the text before a colon as a scheme, so a raw colon marks the link as
        // broken.
        if (link.find(':') != std::string::npos) {
            keys.push_back("BROKEN: " + link);
            continue;
        }
        // Segments are resolved before they are decoded, as a browser does.
        std::vector<std::string> segments;
        // `folder` must be empty or end with "/": without a last slash, find gives npos and s
        // would wrap back to 0.
        for (std::size_t s = 0; s < folder.size();) {
            const auto slash = folder.find('/', s);
            segments.push_back(folder.substr(s, slash - s));
            s = slash + 1;
        }
        bool broken = false;
        std::size_t s = 0;
        std::string last;
        // The <= lets a link ending in "/" yield one more, empty segment as its final one, so "c/"
        // leads to the folder's key and not to a file.
        while (s <= link.size()) {
            const auto slash = std::min(link.find('/', s), link.size());
            const std::string segment = link.substr(s, slash - s);
            const bool final = slash == link.size();
            s = slash + 1;
            if (segment == "..") {
                // Going above the root stays an error even if later segments lead back into a
                // folder.
                if (segments.empty())
                    broken = true;
                else
                    segments.pop_back();
            } else if (segment != ".") {
                auto decoded = percentDecoded(segment);
                if (!decoded) broken = true;
                if (final)
                    last = decoded.value_or("");
                else
                    segments.push_back(decoded.value_or(""));
            }
        }
        std::string key;
        for (const std::string& segment : segments)
            key += segment + "/";
        key += last;
        keys.push_back(broken ? "BROKEN: " + link : key);
    }
    return keys;
}

} // namespace brevlane::testing
