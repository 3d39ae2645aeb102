/*
 * Builds the argument and environment arrays for posix_spawn from a request and starts the child
 * in a group or session of its own.
 */
#include "platform/posix/Spawn.h"

#include <signal.h>

#include <string>
#include <vector>

extern char** environ;

namespace varnok::platform {

int spawnRequest(const ProcessRequest& r, posix_spawn_file_actions_t& actions, short own, pid_t& pid) {
    std::vector<std::string> argStore{r.program.string()};
    for (const auto& a : r.args) argStore.push_back(a);
    std::vector<char*> argv;
    // Pointers are taken only once argStore is full: growing it moves the strings and would leave
    // them dangling.
    for (auto& a : argStore) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> envStore;
    std::vector<char*> envp;
    char** env = environ;
    // A request that names an empty environment gives the child no variables at all, not ours.
    if (r.environment) {
        for (const auto& [k, v] : *r.environment) envStore.push_back(k + "=" + v);
        for (auto& e : envStore) envp.push_back(e.data());
        envp.push_back(nullptr);
        env = envp.data();
    }
    if (!r.workingFolder.empty()) posix_spawn_file_actions_addchdir_np(&actions, r.workingFolder.c_str());
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    // Group 0 makes the child the leader of a new group whose id is its pid.
    if (own == POSIX_SPAWN_SETPGROUP) posix_spawnattr_setpgroup(&attr, 0);
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &all);
    posix_spawnattr_setflags(&attr, own | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    const int rc = posix_spawn(&pid, r.program.c_str(), &actions, &attr, argv.data(), env);
    posix_spawnattr_destroy(&attr);
    return rc;
}

} // namespace varnok::platform
