#pragma once
// The simulated desktop a scenario starts on, as a JSON document:
//
//   {"screens": [{"frame": [0, 0, 1440, 900], "visible": [0, 25, 1440, 875]}, …],
//    "windows": [{"app": "com.example.Notes", "name": "Notes", "title": "Todo",
//                 "frame": [300, 300, 600, 400], "minSize": [200, 100], "fixed": false,
//                 "fullScreen": false}, …],
//    "menus": {"com.example.Notes": [{"title": "ファイル", "items": ["新規", "",
//               {"title": "保存", "enabled": false}, {"title": "最近", "items": ["メモ"]}]}]},
//    "front": "com.example.Notes"}
//
// A menu's entry is its title, or an object with the title, "enabled" (true) and its submenu's
// "items"; an empty title is a separator. The menus follow the first menu every application shares.
// Rectangles are [x, y, width, height], top-left origin. Every key may be left out: no screens keeps
// the one built-in display; "name" defaults to the app; the first window stands in front. Windows of
// an application that is not installed install and start it.

#include "platform/virtual/VirtualDesktop.h"

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace varnok::scenario {

struct DesktopFile {
    struct Screen {
        platform::Rect frame;
        platform::Rect visible;
        bool operator==(const Screen&) const = default;
    };
    struct Window {
        std::string app;
        std::string name;
        std::string title;
        platform::Rect frame;
        platform::Size minSize;
        bool fixed = false;
        bool fullScreen = false;
        bool operator==(const Window&) const = default;
    };
    std::vector<Screen> screens;
    std::vector<Window> windows;
    std::map<std::string, std::vector<platform::VirtualMenuItem>> menus;
    std::optional<std::string> front;
    bool operator==(const DesktopFile&) const = default;

    // Throws JsonError naming the bad value.
    static DesktopFile read(std::string_view json);
    std::string write() const;
    void apply(platform::VirtualDesktop& desktop) const;
};

} // namespace varnok::scenario
