#pragma once
// The simulated desktop a scenario starts on, as a JSON document:
//
//   {"screens": [{"frame": [0, 0, 1440, 900], "visible": [0, 25, 1440, 875], "scale": 2}, …],
//    "apps": [{"app": "com.example.Notes", "name": "Notes", "running": false}],
//    "windows": [{"app": "com.example.Notes", "name": "Notes", "title": "Todo",
//                 "frame": [300, 300, 600, 400], "minSize": [200, 100], "fixed": false,
//                 "fullScreen": false}, …],
//    "menus": {"com.example.Notes": [{"title": "ファイル", "items": ["新規", "",
//               {"title": "保存", "enabled": false}, {"title": "最近", "items": ["メモ"]}]}]},
//    "tabs": [[{"url": "https://example.com/", "title": "Example"}, …], …],
//    "patches": [{"at": [300, 400], "size": [40, 24], "seed": 7}],
//    "files": [{"path": "~/メモ.txt", "text": "…"}, {"path": "~/ボタン.png", "patch": 0}],
//    "front": "com.example.Notes"}
//
// "apps" installs applications, started unless "running" is false; the windows of one that is not
// running appear when it starts. "tabs" are Google Chrome's windows, front first (installing and
// starting it). A patch is a picture of blocky gray noise made from its seed, shown at a global point
// pixel for pixel; a file holds a text or the PNG of a patch, its path below the home folder ("~").
// A menu's entry is its title, or an object with the title, "enabled" (true) and its submenu's
// "items"; an empty title is a separator. The menus follow the first menu every application shares.
// Rectangles are [x, y, width, height], top-left origin. Every key may be left out: no screens keeps
// the one built-in display; "name" defaults to the app; the first window stands in front. Windows of
// an application that is not installed install and start it.

#include "platform/virtual/VirtualAppDirectory.h"
#include "platform/virtual/VirtualDesktop.h"

#include <filesystem>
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
        double scale = 2;
        bool operator==(const Screen&) const = default;
    };
    struct App {
        std::string app;
        std::string name;
        bool running = true;
        bool operator==(const App&) const = default;
    };
    struct Patch {
        platform::Point at;
        platform::Size size;
        std::uint32_t seed = 1;
        platform::Picture picture() const;
        bool operator==(const Patch&) const = default;
    };
    struct File {
        std::string path;
        std::string text;
        std::optional<std::size_t> patch;
        bool operator==(const File&) const = default;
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
    std::vector<App> apps;
    std::vector<Window> windows;
    std::vector<std::vector<platform::VirtualBrowser::Tab>> tabs;
    std::vector<Patch> patches;
    std::vector<File> files;
    std::map<std::string, std::vector<platform::VirtualMenuItem>> menus;
    std::optional<std::string> front;
    bool operator==(const DesktopFile&) const = default;

    // Throws JsonError naming the bad value.
    static DesktopFile read(std::string_view json);
    std::string write() const;
    // home: where "~" of the files stands, none writes no files; apps: the directory of installed
    // applications that learns the file's applications.
    void apply(platform::VirtualDesktop& desktop, const std::filesystem::path& home = {},
               platform::VirtualAppDirectory* apps = nullptr) const;
};

} // namespace varnok::scenario
