#pragma once
// For callbacks that may outlive the object that installed them: the object holds a WeakGuard as a
// member, and a callback made with wrap() (or one that checks a token()) does nothing once the guard
// is gone or ended. An owner whose destructor cancels or runs further work ends the guard first, so
// nothing reaches it half torn down. Main thread, like the callbacks it guards.

#include <memory>
#include <utility>

namespace varnok {

class WeakGuard {
public:
    // Whether the guarded object is still there. A default token is never alive.
    class Token {
    public:
        Token() = default;
        bool alive() const {
            const auto state = state_.lock();
            return state && *state;
        }
        explicit operator bool() const { return alive(); }

    private:
        friend class WeakGuard;
        explicit Token(std::weak_ptr<const bool> state) : state_(std::move(state)) {}
        std::weak_ptr<const bool> state_;
    };

    WeakGuard() = default;
    // Tokens name one object: a copy or a move would hand them to another.
    WeakGuard(const WeakGuard&) = delete;
    WeakGuard& operator=(const WeakGuard&) = delete;

    Token token() const { return Token(state_); }
    bool alive() const { return *state_; }
    // From now on every token reads as gone, though the owner still exists.
    void end() { *state_ = false; }

    // fn, run with whatever arguments the caller passes, only while the guard is alive; its result
    // is dropped.
    template <class F>
    auto wrap(F fn) const {
        return [token = token(), fn = std::move(fn)](auto&&... args) {
            if (token) static_cast<void>(fn(std::forward<decltype(args)>(args)...));
        };
    }

private:
    std::shared_ptr<bool> state_ = std::make_shared<bool>(true);
};

} // namespace varnok
