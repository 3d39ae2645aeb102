#pragma once
// Remembers where the main window was for each arrangement of screens, puts it back there, and keeps
// it reachable when screens come and go. Frames are in the global space of platform::Screens (origin
// at the top left of the primary display, y downwards); a frame text is its left, top, width and
// height, so the top edge is what is kept, as on the systems that stored these frames first.

#include "platform/Screens.h"

#include <optional>
#include <string>
#include <vector>

class QWidget;

namespace varnok {

namespace platform {
class Environment;
class UserDefaults;
} // namespace platform

class WindowPlacement {
public:
    static constexpr const char* defaultsKey = "windowFrames";
    static constexpr double titleBarHeight = 28;

    // env: the snapshot mode is asked there before every save; null never counts as a snapshot.
    WindowPlacement(QWidget& window, std::string legacyAutosaveName, platform::UserDefaults& defaults,
                    const platform::Screens& screens, const platform::Environment* env);

    void restore();
    void save();
    void keepOnScreen();
    void screensChanged();

    const std::string& currentLayout() const { return currentLayout_; }
    const std::string& legacyAutosaveName() const { return legacyName_; }

    // Where an older version kept its own frame for this window: the same frame text under this key.
    static std::string legacyKey(const std::string& autosaveName);
    static std::string layoutKey(const std::vector<platform::Display>& displays);
    static std::string frameText(const platform::Rect& frame);
    // Exactly four finite numbers; none otherwise.
    static std::optional<platform::Rect> parseFrame(const std::string& text);
    // The title-bar strip meets the visible frame of some display.
    static bool isOnScreen(const platform::Rect& frame, const std::vector<platform::Display>& displays);

    platform::Rect frame() const;

private:
    bool applySaved(const std::string& key);
    // A stored frame raised to the window's minimum, keeping its bottom edge.
    platform::Rect fitted(const platform::Rect& stored) const;
    void setFrame(const platform::Rect& frame);
    void center(const platform::Rect& area);

    QWidget& window_;
    std::string legacyName_;
    platform::UserDefaults& defaults_;
    const platform::Screens& screens_;
    const platform::Environment* env_;
    std::string currentLayout_;
};

} // namespace varnok
