/*
 * Starts a program that can outlive this one. The request becomes C argument and environment
 * arrays, posix_spawn runs it in a session of its own with the null device as its standard
 * streams, and a detached thread waits for its exit. The caller gets the pid or an error text at
 * once, not the child's exit status.
 */
#include "platform/Processes.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

extern char** environ;

namespace varnok::platform {

DetachedStart PosixProcesses::startDetached(const ProcessRequest& r) {
    std::vector<std::string> argStore{r.program.string()};
    for (const auto& a : r.args) argStore.push_back(a);
    std::vector<char*> argv;
    // Pointers are taken in a second pass, once argStore has stopped growing: a reallocation would
    // leave them dangling.
    for (auto& a : argStore) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> envStore;
    std::vector<char*> envp;
    // Without an environment in the request the child inherits ours; a given one replaces it
    // whole, even when empty.
    char** env = environ;
    if (r.environment) {
        for (const auto& [k, v] : *r.environment) envStore.push_back(k + "=" + v);
        for (auto& e : envStore) envp.push_back(e.data());
        envp.push_back(nullptr);
        env = envp.data();
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    if (!r.workingFolder.empty()) posix_spawn_file_actions_addchdir_np(&actions, r.workingFolder.c_str());
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    // Blocked and ignored signals would otherwise carry over into the new program.
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &all);
    // Its own session: neither the terminal's hang-up nor a signal to our group reaches it.
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, r.program.c_str(), &actions, &attr, argv.data(), env);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    DetachedStart out;
    // posix_spawn returns the error number itself, so errno is not consulted.
    if (rc != 0) {
        out.error = std::strerror(rc);
        return out;
    }
    out.pid = pid;
    // Reaped while the program lives, so no zombie is left; after the quit the system adopts it.
    std::thread([pid] {
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return out;
}

} // namespace varnok::platform
