#pragma once
// The desktop's own light or dark preference, as its settings state it.

#include <functional>
#include <optional>

namespace varnok::platform {

enum class ColorScheme { light, dark };

class Appearance {
public:
    virtual ~Appearance() = default;
    // None when the desktop states no preference: the toolkit's palette then tells.
    virtual std::optional<ColorScheme> scheme() = 0;
    // fn runs with each new answer once the desktop's setting changes; one follower at a time.
    virtual void follow(std::function<void(std::optional<ColorScheme>)> fn) = 0;
};

} // namespace varnok::platform
