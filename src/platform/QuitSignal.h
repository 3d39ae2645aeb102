#pragma once
// A quit that a signal asked for before the event loop has heard it. The long steps of a start
// look at it between their stages, so that the quit waits for one stage, not the whole start.

#include <atomic>

namespace varnok::platform {

// Raised from the signal handler (lock-free, so safe there); a run never lowers it.
inline std::atomic<bool> quitSignalled{false};
static_assert(std::atomic<bool>::is_always_lock_free);

inline bool quitPending() { return quitSignalled.load(std::memory_order_relaxed); }

} // namespace varnok::platform
