#pragma once
// An observable property cell: a value, an effect that sees the old and the new value, and
// observers that views subscribe to. The effect runs first, then the observers.

#include "base/Subscription.h"

#include <concepts>
#include <functional>
#include <memory>
#include <utility>

namespace varnok {

enum class Notify {
    everyAssignment,    // effect and observers run on every set(), even of an equal value
    onChange,           // nothing runs when the new value == the old one (types without == notify always)
};

template <class T>
class Published {
public:
    using Effect = std::function<void(const T& old, const T& now)>;

    explicit Published(T initial, Notify notify = Notify::everyAssignment, Effect effect = {})
        : value_(std::make_shared<const T>(std::move(initial))), notify_(notify), effect_(std::move(effect)) {}
    Published(const Published&) = delete;
    Published& operator=(const Published&) = delete;

    const T& get() const { return *value_; }
    // The value itself, never changed: kept by whoever needs it later (an undo step) at no copy.
    std::shared_ptr<const T> shared() const { return value_; }
    const T& operator*() const { return *value_; }
    const T* operator->() const { return value_.get(); }

    void set(T v) {
        if constexpr (std::equality_comparable<T>) {
            if (notify_ == Notify::onChange && v == *value_) return;
        }
        // Both values stay alive through the notification even if an observer sets again.
        std::shared_ptr<const T> old = std::exchange(value_, std::make_shared<const T>(std::move(v)));
        std::shared_ptr<const T> now = value_;
        if (effect_) effect_(*old, *now);
        observers_.notify(*old, *now);
    }

    // Copy, change, set.
    template <class F>
    void modify(F&& f) {
        T copy = *value_;
        std::forward<F>(f)(copy);
        set(std::move(copy));
    }

    Subscription observe(std::function<void()> fn) {
        return observers_.add([fn = std::move(fn)](const T&, const T&) { fn(); });
    }
    Subscription observe(std::function<void(const T& old, const T& now)> fn) { return observers_.add(std::move(fn)); }

    void setEffect(Effect effect) { effect_ = std::move(effect); }
    Notify notifyMode() const { return notify_; }

private:
    std::shared_ptr<const T> value_;
    Notify notify_;
    Effect effect_;
    ObserverList<const T&, const T&> observers_;
};

} // namespace varnok
