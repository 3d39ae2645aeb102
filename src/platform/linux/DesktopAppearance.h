#pragma once
// The desktop's colour scheme on Linux: "color-scheme" of org.freedesktop.appearance through the
// settings portal, followed through its SettingChanged signal; none where no portal answers.

#include "platform/Appearance.h"

#include <memory>

namespace varnok::platform {

class DesktopAppearance final : public Appearance {
public:
    DesktopAppearance();
    ~DesktopAppearance() override;
    std::optional<ColorScheme> scheme() override;
    void follow(std::function<void(std::optional<ColorScheme>)> fn) override;

    class Watch;

private:
    std::unique_ptr<Watch> watch_;
};

} // namespace varnok::platform
