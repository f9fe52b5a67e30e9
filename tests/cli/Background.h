#pragma once

#include "TempDir.h"

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

extern char** environ;

namespace brevlane::testing {

// brevlane-cli running in the background, its output caught in files of `scratch`.
class Background {
public:
    // With `pipedOut`, standard output is a pipe that `closeOut` can leave without a reader.
    Background(const TempDir& scratch, std::vector<std::string> argv, bool pipedOut = false)
        : out_(scratch / "stdout"), err_(scratch / "stderr") {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        int pipeEnds[2] = {-1, -1};
        if (pipedOut && ::pipe2(pipeEnds, O_CLOEXEC) == 0) {
            posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 1);
            pipeRead_ = pipeEnds[0];
        } else {
            posix_spawn_file_actions_addopen(&actions, 1, out_.c_str(),
                                             O_WRONLY | O_CREAT | O_TRUNC, 0644);
        }
        posix_spawn_file_actions_addopen(&actions, 2, err_.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
        std::vector<char*> args;
        for (std::string& arg : argv)
            args.push_back(arg.data());
        args.push_back(nullptr);
        if (posix_spawnp(&pid_, args[0], &actions, nullptr, args.data(), environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        if (pipeEnds[1] >= 0) ::close(pipeEnds[1]);
    }
    ~Background() {
        closeOut();
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }

    std::string out() const { return readFile(out_); }
    std::string err() const { return readFile(err_); }
    void signal(int number) const { ::kill(pid_, number); }
    // The reader of a piped standard output goes away, as `head` does after its lines.
    void closeOut() {
        if (pipeRead_ >= 0) ::close(std::exchange(pipeRead_, -1));
    }

    // Polls `done` until it holds or `limit` has passed.
    static bool waitFor(const std::function<bool()>& done, std::chrono::milliseconds limit) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return true;
    }

    // The exit status once the program has ended; -1 when it did not end in time or was
    // killed by a signal.
    int exitCode(std::chrono::milliseconds limit) {
        int status = 0;
        const bool ended = waitFor(
            [&] {
                const pid_t got = ::waitpid(pid_, &status, WNOHANG);
                return got == pid_ || got < 0;
            },
            limit);
        if (!ended) return -1;
        pid_ = -1;
        signal_ = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    // The signal that ended the program, once `exitCode` saw it end; 0 when none did.
    int endingSignal() const { return signal_; }

private:
    std::string out_;
    std::string err_;
    pid_t pid_ = -1;
    int pipeRead_ = -1;
    int signal_ = 0;
};

} // namespace brevlane::testing
