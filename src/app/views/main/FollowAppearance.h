#pragma once
// Ties the look to the user's appearance setting: every window restyles the moment it changes.
// Header only, so the shared look itself does not depend on the application's preferences.

#include "app/Prefs.h"
#include "look/FieldStyle.h"
#include "look/Theme.h"
#include "look/UIType.h"

#include <optional>

namespace varnok {

constexpr std::optional<Look> lookFor(std::optional<Appearance> forced) {
    if (!forced) return std::nullopt;
    return *forced == Appearance::dark ? Look::dark : Look::light;
}

// Puts the program's font and look in place, applies the current setting and follows later ones.
// Called once at start, before the first window shows; desktop: the platform's appearance.
inline void followAppearance(Prefs& prefs, platform::Appearance* desktop) {
    UIType::installApplicationFont();
    FieldStyle::install();
    Theme::watchSystem(desktop);
    prefs.setApplyAppearance([](std::optional<Appearance> forced) { Theme::force(lookFor(forced)); });
    Theme::force(lookFor(forcedAppearance(prefs.appearance.get())));
}

} // namespace varnok
