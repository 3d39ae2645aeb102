#pragma once
// RAII handles for observers, and the observer list behind them. Main thread only.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace varnok {

// Ends an observation when reset or destroyed. Safe to outlive what it observes, and to reset from
// inside the observer's own call.
class Subscription {
public:
    Subscription() = default;
    explicit Subscription(std::function<void()> end) : end_(std::move(end)) {}
    Subscription(Subscription&& o) noexcept : end_(std::exchange(o.end_, {})) {}
    Subscription& operator=(Subscription&& o) noexcept {
        if (this != &o) {
            reset();
            end_ = std::exchange(o.end_, {});
        }
        return *this;
    }
    Subscription(const Subscription&) = delete;
    Subscription& operator=(const Subscription&) = delete;
    ~Subscription() { reset(); }

    void reset() {
        if (auto end = std::exchange(end_, {})) end();
    }
    explicit operator bool() const { return bool(end_); }

private:
    std::function<void()> end_;
};

// Observers in the order they were added. Adding or removing during a notification is safe: the
// ones removed are not called any more, the ones added wait for the next notification.
template <class... Args>
class ObserverList {
public:
    using Fn = std::function<void(Args...)>;

    ObserverList() = default;
    ObserverList(ObserverList&&) noexcept = default;
    ObserverList& operator=(ObserverList&&) noexcept = default;
    ObserverList(const ObserverList&) = delete;
    ObserverList& operator=(const ObserverList&) = delete;
    // A snapshot still pending elsewhere must not call into observers of a list that is gone.
    ~ObserverList() {
        if (state_)
            for (auto& [id, entry] : state_->entries) entry->active = false;
    }

    Subscription add(Fn fn) {
        auto entry = std::make_shared<Entry>(Entry{std::move(fn), true});
        const auto id = state_->nextId++;
        state_->entries.emplace(id, entry);
        std::weak_ptr<State> weak = state_;
        return Subscription([weak, id] {
            if (auto s = weak.lock()) {
                if (auto it = s->entries.find(id); it != s->entries.end()) {
                    it->second->active = false;
                    s->entries.erase(it);
                }
            }
        });
    }

    // Those registered now, for a later delivery that must skip the ones removed meanwhile.
    struct Snapshot {
        std::vector<std::shared_ptr<const void>> keep;
        std::vector<std::pair<const bool*, const Fn*>> calls;
        void operator()(Args... args) const {
            for (const auto& [active, fn] : calls)
                if (*active) (*fn)(args...);
        }
    };
    Snapshot snapshot() const {
        Snapshot s;
        for (const auto& [id, entry] : state_->entries) {
            s.keep.push_back(entry);
            s.calls.emplace_back(&entry->active, &entry->fn);
        }
        return s;
    }

    void notify(Args... args) const { snapshot()(args...); }
    bool empty() const { return state_->entries.empty(); }

private:
    struct Entry {
        Fn fn;
        bool active = true;
    };
    struct State {
        std::uint64_t nextId = 1;
        std::map<std::uint64_t, std::shared_ptr<Entry>> entries;
    };
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

} // namespace varnok
