#include "platform/posix/PosixProcesses.h"
#include "platform/posix/Spawn.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

namespace varnok::platform {

DetachedStart PosixProcesses::startDetached(const ProcessRequest& r) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    // Its own session: neither the terminal's hang-up nor a signal to our group reaches it.
    const int rc = spawnRequest(r, actions, POSIX_SPAWN_SETSID, pid);
    posix_spawn_file_actions_destroy(&actions);
    DetachedStart out;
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
