/*
 * Holds one colour preference and one follower. A change is stored before the follower runs, so
 * asking scheme() from inside it gives the new value; setting an equal value calls it too.
 */
#pragma once
// A desktop preference a test sets; light at start.

#include "platform/Appearance.h"

#include <utility>

namespace varnok::platform {

class VirtualAppearance final : public Appearance {
public:
    std::optional<ColorScheme> scheme() override { return scheme_; }
    void follow(std::function<void(std::optional<ColorScheme>)> fn) override { follower_ = std::move(fn); }
    void set(std::optional<ColorScheme> scheme) {
        scheme_ = scheme;
        if (follower_) follower_(scheme_);
    }

private:
    std::optional<ColorScheme> scheme_ = ColorScheme::light;
    std::function<void(std::optional<ColorScheme>)> follower_;
};

} // namespace varnok::platform
