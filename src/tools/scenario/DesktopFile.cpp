#include "tools/scenario/DesktopFile.h"

#include "base/Json.h"
#include "base/Text.h"

namespace varnok::scenario {

namespace {

platform::Rect rect(const JsonValue& v, bool sized) {
    v.requireArray();
    const auto n = v.elements<double>();
    if (n.size() != (sized ? 4u : 2u)) v.fail(sized ? "expected [x, y, width, height]" : "expected [width, height]");
    const double w = sized ? n[2] : n[0];
    const double h = sized ? n[3] : n[1];
    if (w < 0 || h < 0) v.fail("a size cannot be negative");
    return sized ? platform::Rect{n[0], n[1], w, h} : platform::Rect{0, 0, w, h};
}

Json rectJson(const platform::Rect& r) { return Json::array({r.x, r.y, r.width, r.height}); }

platform::VirtualMenuItem menuItem(const JsonValue& v, int depth) {
    if (depth > 8) v.fail("menus nest at most 8 deep");
    platform::VirtualMenuItem item;
    if (v.json().is_string()) {
        item.title = v.as<std::string>();
    } else {
        v.requireObject();
        item.title = v.required<std::string>("title");
        item.enabled = v.get<bool>("enabled", true);
        if (auto items = v.member("items")) {
            items->requireArray();
            for (std::size_t i = 0; i < items->json().size(); ++i)
                item.items.push_back(menuItem(JsonValue(items->json()[i], items->path() + "[" + std::to_string(i) + "]"), depth + 1));
        }
    }
    if (!isValidUtf8(item.title)) v.fail("text that is not UTF-8");
    return item;
}

Json menuJson(const platform::VirtualMenuItem& item) {
    if (item.enabled && item.items.empty()) return item.title;
    Json out = {{"title", item.title}, {"enabled", item.enabled}};
    if (!item.items.empty()) {
        Json items = Json::array();
        for (const auto& i : item.items) items.push_back(menuJson(i));
        out["items"] = items;
    }
    return out;
}

} // namespace

DesktopFile DesktopFile::read(std::string_view text) {
    const Json json = parseJson(text);
    const JsonValue root(json);
    root.requireObject();
    DesktopFile out;
    if (auto screens = root.member("screens")) {
        screens->requireArray();
        for (std::size_t i = 0; i < screens->json().size(); ++i) {
            const JsonValue s(screens->json()[i], screens->path() + "[" + std::to_string(i) + "]");
            s.requireObject();
            Screen screen;
            const auto frame = s.member("frame");
            if (!frame) detail::failMissing(JsonValue(Json(), s.childPath("frame")));
            screen.frame = rect(*frame, true);
            screen.visible = s.member("visible") ? rect(*s.member("visible"), true) : screen.frame;
            out.screens.push_back(screen);
        }
    }
    if (auto windows = root.member("windows")) {
        windows->requireArray();
        for (std::size_t i = 0; i < windows->json().size(); ++i) {
            const JsonValue w(windows->json()[i], windows->path() + "[" + std::to_string(i) + "]");
            w.requireObject();
            Window window;
            window.app = w.required<std::string>("app");
            window.name = w.get<std::string>("name", window.app);
            window.title = w.get<std::string>("title", "");
            const auto frame = w.member("frame");
            if (!frame) detail::failMissing(JsonValue(Json(), w.childPath("frame")));
            window.frame = rect(*frame, true);
            if (auto min = w.member("minSize")) {
                const auto r = rect(*min, false);
                window.minSize = {r.width, r.height};
            }
            window.fixed = w.get<bool>("fixed", false);
            window.fullScreen = w.get<bool>("fullScreen", false);
            for (const std::string* t : {&window.app, &window.name, &window.title})
                if (!isValidUtf8(*t)) w.fail("text that is not UTF-8");
            out.windows.push_back(window);
        }
    }
    if (auto menus = root.member("menus")) {
        menus->requireObject();
        for (const auto& [app, list] : menus->json().items()) {
            const JsonValue l(list, menus->childPath(app));
            l.requireArray();
            auto& into = out.menus[app];
            for (std::size_t i = 0; i < list.size(); ++i)
                into.push_back(menuItem(JsonValue(list[i], l.path() + "[" + std::to_string(i) + "]"), 0));
        }
    }
    out.front = root.optional<std::string>("front");
    return out;
}

std::string DesktopFile::write() const {
    Json root = Json::object();
    Json screensJson = Json::array();
    for (const auto& s : screens) screensJson.push_back({{"frame", rectJson(s.frame)}, {"visible", rectJson(s.visible)}});
    Json windowsJson = Json::array();
    for (const auto& w : windows)
        windowsJson.push_back({{"app", w.app},
                               {"name", w.name},
                               {"title", w.title},
                               {"frame", rectJson(w.frame)},
                               {"minSize", Json::array({w.minSize.width, w.minSize.height})},
                               {"fixed", w.fixed},
                               {"fullScreen", w.fullScreen}});
    if (!screens.empty()) root["screens"] = screensJson;
    if (!windows.empty()) root["windows"] = windowsJson;
    if (!menus.empty()) {
        Json menusJson = Json::object();
        for (const auto& [app, list] : menus) {
            Json l = Json::array();
            for (const auto& m : list) l.push_back(menuJson(m));
            menusJson[app] = l;
        }
        root["menus"] = menusJson;
    }
    if (front) root["front"] = *front;
    return prettyJson(root);
}

void DesktopFile::apply(platform::VirtualDesktop& desktop) const {
    if (!screens.empty()) {
        desktop.screens.list.clear();
        std::uint32_t id = 1;
        for (const auto& s : screens) {
            platform::Display d;
            d.id = id;
            d.name = "Display " + std::to_string(id++);
            d.frame = s.frame;
            d.visibleFrame = s.visible;
            desktop.screens.list.push_back(d);
        }
    }
    // The first window of the file ends up in front.
    for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
        if (!desktop.workspace.app(it->app)) desktop.workspace.install(it->app, it->name, "/Applications/" + it->name + ".app");
        desktop.workspace.launchNow(it->app, false);
        platform::VirtualWindow w;
        w.bundleID = it->app;
        w.title = it->title;
        w.frame = it->frame;
        w.minSize = it->minSize;
        w.positionSettable = !it->fixed;
        w.fullScreen = it->fullScreen;
        desktop.axWindows.addWindow(w);
    }
    for (const auto& [app, list] : menus) desktop.axWindows.setMenus(app, list);
    if (front) {
        if (!desktop.workspace.app(*front)) desktop.workspace.install(*front, *front, "/Applications/" + *front + ".app");
        desktop.workspace.launchNow(*front, true);
    }
}

} // namespace varnok::scenario
