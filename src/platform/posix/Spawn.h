#pragma once
// How both kinds of child start: the request's program, arguments, working folder and environment
// (ours when it names none), every signal at its default and none blocked.

#include "platform/Processes.h"

#include <spawn.h>
#include <sys/types.h>

namespace varnok::platform {

// Adds the working folder to actions and spawns; `own` is POSIX_SPAWN_SETPGROUP (a group of its own)
// or POSIX_SPAWN_SETSID (a session of its own). Returns posix_spawn's result.
int spawnRequest(const ProcessRequest& r, posix_spawn_file_actions_t& actions, short own, pid_t& pid);

} // namespace varnok::platform
