#pragma once
// A shell step's command run as the step runs it: by the given shell with -c, in folder, with the
// step's values added to this process's environment. Output read to the end through interrupting
// signals (a fuzzer's timer among them).

#include "macro/MacroVars.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace varnok::testing {

struct ShellRan {
    int status = -1;   // the exit status; -1 when it did not start or ended by a signal
    std::string out;
};

inline ShellRan runInShell(const char* shell, const MacroVars::ShellCommand& command, const std::filesystem::path& folder) {
    int fds[2];
    if (::pipe(fds) != 0) return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    const std::string script = "cd '" + folder.string() + "' || exit 99\n" + command.text;
    char* argv[] = {const_cast<char*>(shell), const_cast<char*>("-c"), const_cast<char*>(script.c_str()), nullptr};
    std::vector<std::string> pairs;
    for (char** e = environ; e && *e; ++e) pairs.emplace_back(*e);
    for (const auto& [name, value] : command.environment) pairs.push_back(name + "=" + value);
    std::vector<char*> envp;
    for (std::string& p : pairs) envp.push_back(p.data());
    envp.push_back(nullptr);
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, shell, &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    ShellRan r;
    char buf[4096];
    for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) != 0;) {
        if (n > 0) r.out.append(buf, static_cast<std::size_t>(n));
        else if (errno != EINTR) break;
    }
    ::close(fds[0]);
    if (rc != 0) return r;
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

} // namespace varnok::testing
