/*
 * Starts the object store script as a child process and learns its endpoint from the first line
 * the child prints. The constructor never throws for a failed start: it leaves endpoint_ empty and
 * the cause in startFailure_. The destructor ends the child by the pid kept from the fork, and
 * access() builds credentials for the endpoint found.
 */
#include "ObjectStore.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace brevlane::testing {

namespace {

// The store answers in a few seconds; this only bounds a hang.
constexpr int startLimitMs = 90'000;

} // namespace

ObjectStore::ObjectStore() {
    int out[2];
    // O_CLOEXEC closes both pipe ends in the child at exec. The copy that dup2 puts on stdout
    // doesn't inherit the flag, so that one stays open for the script.
    if (::pipe2(out, O_CLOEXEC) != 0) {
        startFailure_ = "no pipe";
        return;
    }
    // Made before the fork, so that the child has nothing to allocate between fork and exec.
    const std::string folder = folder_ / "store";
    pid_ = ::fork();
    if (pid_ == 0) {
        ::dup2(out[1], STDOUT_FILENO);
        ::execl("/usr/bin/python3", "python3", BREVLANE_OBJECT_STORE, folder.c_str(), nullptr);
        ::_exit(127);
    }
    ::close(out[1]);
    if (pid_ < 0) {
        ::close(out[0]);
        startFailure_ = "fork failed";
        return;
    }
    std::string line;
    pollfd wait{out[0], POLLIN, 0};
    // A read may bring just part of the line, so pieces are gathered until a newline comes. The
    // time limit applies to each wait, and end of file, when the child exits early, ends the loop
    // through the read of 0.
    while (line.find('\n') == std::string::npos && ::poll(&wait, 1, startLimitMs) > 0) {
        char buffer[256];
        ssize_t got = ::read(out[0], buffer, sizeof buffer);
        if (got <= 0) break;
        line.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(out[0]);
    if (line.starts_with("http://") && line.find('\n') != std::string::npos) {
        endpoint_ = line.substr(0, line.find('\n'));
    } else {
        // A timeout, an early exit and any other first line end up here. pid_ stays set, so the
        // destructor still stops and reaps the child.
        startFailure_ = "tools/object-store did not start (its stderr tells why; it needs "
                        "Debian's swift, swift-proxy, swift-account, swift-container, "
                        "swift-object, python3-swift and memcached)";
    }
}

ObjectStore::~ObjectStore() {
    // Covers a failed pipe and a failed fork, which both leave -1. Passed to kill, -1 would signal
    // every process the user may signal.
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    int status = 0;
    // A signal can interrupt the wait, which is then taken up again, so that the child is reaped
    // and the store is gone before the destructor returns.
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
}

BucketAccess ObjectStore::access(const std::string& bucket, const std::string& secret) const {
    // Resolved as a user's would be, from the variables aws-cli reads.
    const Environment environment{
        {"AWS_ACCESS_KEY_ID", "test:tester"},
        {"AWS_SECRET_ACCESS_KEY", secret},
        {"AWS_ENDPOINT_URL", endpoint_.empty() ? "http://127.0.0.1:1" : endpoint_}};
    // An access that can't be resolved gives an empty BucketAccess instead of a failure.
    auto access = resolveBucketAccess(bucket, environment, {}, {});
    return access ? *access : BucketAccess{};
}

} // namespace brevlane::testing
