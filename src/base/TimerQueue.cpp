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
    heap_.reserve(kSpares);
    spareStates_.reserve(kSpares);
}

TimerQueue::~TimerQueue() {
    // Timers may outlive the queue; their cancel then has nothing to tell.
    for (auto& entry : heap_) entry.state->queue = nullptr;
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
    Timer timer(state);
    push(Entry{at, seq_++, repeat, std::move(fn), std::move(state)});
    return timer;
}

void TimerQueue::place(std::size_t index, Entry&& entry) {
    entry.state->index = index;
    heap_[index] = std::move(entry);
}

void TimerQueue::siftUp(std::size_t index) {
    Entry entry = std::move(heap_[index]);
    while (index > 0) {
        const std::size_t parent = (index - 1) / 2;
        if (!entry.before(heap_[parent])) break;
        place(index, std::move(heap_[parent]));
        index = parent;
    }
    place(index, std::move(entry));
}

void TimerQueue::siftDown(std::size_t index) {
    Entry entry = std::move(heap_[index]);
    const std::size_t n = heap_.size();
    while (true) {
        std::size_t child = 2 * index + 1;
        if (child >= n) break;
        if (child + 1 < n && heap_[child + 1].before(heap_[child])) ++child;
        if (!heap_[child].before(entry)) break;
        place(index, std::move(heap_[child]));
        index = child;
    }
    place(index, std::move(entry));
}

void TimerQueue::push(Entry entry) {
    const std::size_t index = heap_.size();
    entry.state->index = index;
    heap_.push_back(std::move(entry));
    // Most jobs come due after those already waiting: they stay where they land.
    if (abovePlace(index)) siftUp(index);
}

TimerQueue::Entry TimerQueue::removeAt(std::size_t index) {
    Entry out = std::move(heap_[index]);
    const std::size_t last = heap_.size() - 1;
    if (index != last) {
        place(index, std::move(heap_[last]));
        heap_.pop_back();
        // The entry moved in may belong above or below its new place.
        if (abovePlace(index)) {
            siftUp(index);
        } else {
            siftDown(index);
        }
    } else {
        heap_.pop_back();
    }
    return out;
}

void TimerQueue::drop(const Timer::State& state) {
    const std::size_t index = state.index;
    if (index >= heap_.size() || heap_[index].state.get() != &state) return;
    Entry gone = removeAt(index);
    recycle(std::move(gone.state));
    // The job's function goes last, once the heap is whole again: what it held may cancel others.
}

void TimerQueue::recycle(std::shared_ptr<Timer::State> state) {
    if (spareStates_.size() < kSpares) spareStates_.push_back(std::move(state));
}

bool TimerQueue::onlyRepeats() const {
    return std::all_of(heap_.begin(), heap_.end(), [](const Entry& e) { return e.repeat > 0; });
}

} // namespace varnok
