/*
 * Implements the shared cancellation flag and a polling wait built on it. Copies of a token hold
 * one State with the callbacks by id; a Registration points to it weakly and takes its callback
 * out on reset. waitUntil alternates between its condition and a sleep on the scheduler.
 */
#include "base/Task.h"

namespace varnok {

struct CancelToken::Registration::State {
    bool cancelled = false;
    std::uint64_t nextId = 1;
    std::map<std::uint64_t, std::function<void()>> callbacks;
};

CancelToken::CancelToken() : state_(std::make_shared<Registration::State>()) {}

void CancelToken::cancel() const {
    if (state_->cancelled) return;
    // Set before the callbacks run, so that an onCancel made by one of them calls its function at
    // once instead of storing it for a cancel that never comes.
    state_->cancelled = true;
    // Callbacks may drop their own or other registrations while we run them.
    auto callbacks = std::move(state_->callbacks);
    state_->callbacks.clear();
    for (auto& [id, fn] : callbacks)
        if (fn) fn();
}

bool CancelToken::cancelled() const { return state_->cancelled; }

CancelToken::Registration CancelToken::onCancel(std::function<void()> fn) const {
    if (state_->cancelled) {
        if (fn) fn();
        return {};
    }
    const auto id = state_->nextId++;
    state_->callbacks.emplace(id, std::move(fn));
    return Registration(state_, id);
}

CancelToken::Registration& CancelToken::Registration::operator=(Registration&& o) noexcept {
    if (this != &o) {
        reset();
        state_ = std::move(o.state_);
        id_ = std::exchange(o.id_, 0);
        o.state_.reset();
    }
    return *this;
}

void CancelToken::Registration::reset() {
    if (auto s = state_.lock()) s->callbacks.erase(id_);
    state_.reset();
    id_ = 0;
}

Task<bool> waitUntil(Scheduler& s, std::function<bool()> cond, double timeout, double interval, CancelToken cancel) {
    const TimePoint deadline = s.now() + std::max(0.0, timeout);
    const double step = std::max(interval, 0.001);
    for (;;) {
        cancel.throwIfCancelled();
        // Tested before the deadline, so a zero timeout still tries once. With timeout 1 and
        // interval 0.4 the tests fall at about 0, 0.4, 0.8 and 1.
        if (cond()) co_return true;
        const double left = deadline - s.now();
        if (left <= 0) co_return false;
        co_await sleep(s, std::min(step, left), cancel);
    }
}

} // namespace varnok
