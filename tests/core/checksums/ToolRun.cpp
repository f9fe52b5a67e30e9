/*
 * Starts a program without a shell, gathers its standard output through a pipe until the end, and
 * only then waits for its exit code. The digest helper runs sha256sum this way and cuts the digits
 * out of its line.
 */
#include "ToolRun.h"

#include <cerrno>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace brevlane::testing {

ToolResult runTool(const std::string& folder, const std::vector<std::string>& argv) {
    ToolResult result;
    int pipeEnds[2];
    if (::pipe2(pipeEnds, O_CLOEXEC) != 0) return result;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    // Both pipe ends close on exec, but the copy made at descriptor 1 does not inherit that flag,
    // so the child keeps only its standard output.
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 1);
    std::vector<char*> args;
    for (const std::string& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    pid_t child = 0;
    const int spawned = ::posix_spawnp(&child, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeEnds[1]);
    char buffer[4096];
    // End of file arrives only once every write end is closed, which is why the parent gave up its
    // own above; otherwise this read would block for good.
    for (;;) {
        const ssize_t got = ::read(pipeEnds[0], buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        result.out.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(pipeEnds[0]);
    if (spawned != 0) return result;
    // Waiting comes after reading because a child that fills the pipe would block, and never exit,
    // with nobody draining it.
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
    return result;
}

std::string sha256sumOf(const std::string& path) {
    // The program runs in the root folder, so a relative path would be looked up from there.
    const ToolResult result = runTool("/", {"sha256sum", "--", path});
    if (result.exitCode != 0 || result.out.size() < 64) return {};
    // A path holding a backslash or a line break gets a leading "\" before the digits.
    return result.out.substr(result.out.starts_with('\\') ? 1 : 0, 64);
}

} // namespace brevlane::testing
