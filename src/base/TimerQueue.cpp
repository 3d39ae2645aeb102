#include "base/TimerQueue.h"

#include <algorithm>

namespace varnok {

namespace {
// Enough for the timers a burst of keys leaves behind; more are simply freed.
constexpr std::size_t kSpares = 64;
} // namespace

void Timer::cancel() const {
    if (!state_ || state_->cancelled) return;
    state_->cancelled = true;
    if (TimerQueue* queue = std::exchange(state_->queue, nullptr)) queue->drop(*state_);
}

bool Timer::active() const { return state_ && !state_->cancelled && !state_->done; }

TimerQueue::TimerQueue() {
    spareNodes_.reserve(kSpares);
    spareStates_.reserve(kSpares);
}

TimerQueue::~TimerQueue() {
    // Timers may outlive the queue; their cancel then has nothing to tell.
    for (auto& [key, job] : jobs_) job.state->queue = nullptr;
}

std::shared_ptr<Timer::State> TimerQueue::freshState() {
    for (std::size_t i = spareStates_.size(); i-- > 0;) {
        if (spareStates_[i].use_count() != 1) continue;
        std::shared_ptr<Timer::State> state = std::move(spareStates_[i]);
        spareStates_[i] = std::move(spareStates_.back());
        spareStates_.pop_back();
        *state = Timer::State{};
        return state;
    }
    return std::make_shared<Timer::State>();
}

Timer TimerQueue::add(TimePoint at, double repeat, Fn fn) {
    std::shared_ptr<Timer::State> state = freshState();
    state->queue = this;
    state->at = at;
    state->seq = seq_++;
    const Key key{at, state->seq};
    Timer timer(state);
    if (!spareNodes_.empty()) {
        Jobs::node_type node = std::move(spareNodes_.back());
        spareNodes_.pop_back();
        node.key() = key;
        node.mapped() = Job{std::move(fn), std::move(state), repeat};
        jobs_.insert(std::move(node));
    } else {
        jobs_.emplace(key, Job{std::move(fn), std::move(state), repeat});
    }
    return timer;
}

void TimerQueue::drop(const Timer::State& state) {
    auto it = jobs_.find(Key{state.at, state.seq});
    if (it == jobs_.end()) return;
    recycle(jobs_.extract(it));
}

void TimerQueue::recycle(Jobs::node_type node) {
    Job& job = node.mapped();
    job.fn = nullptr;
    if (spareStates_.size() < kSpares) spareStates_.push_back(std::move(job.state));
    job.state.reset();
    if (spareNodes_.size() < kSpares) spareNodes_.push_back(std::move(node));
}

std::optional<TimePoint> TimerQueue::nextDeadline() const {
    if (jobs_.empty()) return std::nullopt;
    return jobs_.begin()->first.first;
}

bool TimerQueue::onlyRepeats() const {
    return std::all_of(jobs_.begin(), jobs_.end(), [](const auto& kv) { return kv.second.repeat > 0; });
}

} // namespace varnok
