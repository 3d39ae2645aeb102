#pragma once

namespace varnok {

// While paused the triggers start no automatic run: what falls due is dropped, not deferred. The
// model writes it whenever its pause changes, whatever the pause scope.
struct PauseState {
    bool paused = false;
};

} // namespace varnok
