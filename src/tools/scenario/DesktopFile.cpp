/*
 * Turns a scenario's JSON text into a checked value, that value back into text, and the value into
 * the state of a simulated desktop. read() stops at the first bad value, reporting through a
 * JsonValue that carries its path, and fills in defaults so that later steps need not ask what was
 * left out. apply() depends on its order: applications come before windows, windows go in back to
 * front, and the front application is launched last. Files name patches by index, and the same
 * picture() supplies both the pixels on the screen and the PNG on disk.
 */
#include "tools/scenario/DesktopFile.h"

#include "base/Json.h"
#include "base/Text.h"
#include "platform/virtual/VirtualImages.h"

#include <cmath>
#include <fstream>
#include <set>

namespace varnok::scenario {

namespace {

// Reads both array forms: four numbers give a placed rectangle, two give a size at origin 0, 0, so
// [40, 24] becomes {0, 0, 40, 24}. Zero sizes pass here; a caller that needs more has to check for
// itself.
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

// The recursion ends by depth: top-level menus come in at 0, an item at depth 8 is still read, and
// one at depth 9 fails before its content is looked at.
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
    // Stands after both branches so that the bare string form and the object form get the same
    // check.
    if (!isValidUtf8(item.title)) v.fail("text that is not UTF-8");
    return item;
}

// The reverse of menuItem(): an enabled entry without a submenu shrinks to its title, while a
// disabled one needs the object form or it would come back enabled.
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

// Extends the list's path with the index, so a failure inside f points at the entry, such as one
// ending in "[2]".
template <class F>
void eachOf(const JsonValue& list, F f) {
    list.requireArray();
    for (std::size_t i = 0; i < list.json().size(); ++i) f(JsonValue(list.json()[i], list.path() + "[" + std::to_string(i) + "]"));
}

// v only says where the error is reported; t may also be a default or an object's key.
void requireUtf8(const JsonValue& v, const std::string& t) {
    if (!isValidUtf8(t)) v.fail("text that is not UTF-8");
}

} // namespace

// Depends on the seed and size alone, so repeated calls give identical pixels. The size is cut to
// whole numbers here, which is why read() refuses fractions.
platform::Picture DesktopFile::Patch::picture() const {
    platform::Picture p;
    p.width = static_cast<std::int64_t>(size.width);
    p.height = static_cast<std::int64_t>(size.height);
    std::uint32_t state = seed;
    // Blocks of 4 × 4 pixels, each its own gray: nothing else on the screen looks like it.
    std::vector<std::uint8_t> levels(static_cast<std::size_t>((p.width / 4 + 1) * (p.height / 4 + 1)));
    // Unsigned arithmetic wraps at 32 bits by design. The gray comes from the top byte, since the
    // low bits of such a generator repeat after short cycles. Seed 1 gives the state 1015568748
    // first, so the first block's gray is 60.
    for (auto& l : levels) {
        state = state * 1664525u + 1013904223u;
        l = static_cast<std::uint8_t>(state >> 24);
    }
    for (std::int64_t y = 0; y < p.height; ++y)
        for (std::int64_t x = 0; x < p.width; ++x) {
            // The row stride must match the one used to size levels. A 40 × 24 picture has 11 × 7
            // levels, and its last pixel (39, 23) reads index 5 * 11 + 9 = 64. The extra column
            // and row serve sizes that 4 does not divide: at width 41, x = 40 falls in column 10.
            const std::uint8_t v = levels[static_cast<std::size_t>((y / 4) * (p.width / 4 + 1) + x / 4)];
            p.rgba.insert(p.rgba.end(), {v, v, v, 255});
        }
    return p;
}

// The sections are taken in the order of this code, not of the document, so a file entry may stand
// before the patch it names. An exception leaves the caller without a partial result.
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
            // The missing key has no value to report on, so an empty one is made with the path the
            // key would have. The frame is dereferenced next, so this call must not return.
            if (!frame) detail::failMissing(JsonValue(Json(), s.childPath("frame")));
            screen.frame = rect(*frame, true);
            // Without "visible" the whole frame counts as usable.
            screen.visible = s.member("visible") ? rect(*s.member("visible"), true) : screen.frame;
            screen.scale = s.get<double>("scale", 2);
            // Written as a negated range so that a NaN would be refused as well.
            if (!(screen.scale >= 1 && screen.scale <= 4)) s.fail("a scale from 1 to 4");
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
                // The two-number form of rect() brings its check against negative sizes along;
                // only width and height are kept.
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
            requireUtf8(l, app);
            l.requireArray();
            // Makes the entry even when the list is empty, so apply() still sets an empty menu
            // list for that application.
            auto& into = out.menus[app];
            for (std::size_t i = 0; i < list.size(); ++i)
                into.push_back(menuItem(JsonValue(list[i], l.path() + "[" + std::to_string(i) + "]"), 0));
        }
    }
    if (auto apps = root.member("apps"))
        eachOf(*apps, [&](const JsonValue& a) {
            a.requireObject();
            App app;
            app.app = a.required<std::string>("app");
            app.name = a.get<std::string>("name", app.app);
            app.running = a.get<bool>("running", true);
            requireUtf8(a, app.app);
            requireUtf8(a, app.name);
            out.apps.push_back(app);
        });
    if (auto tabs = root.member("tabs"))
        eachOf(*tabs, [&](const JsonValue& w) {
            auto& window = out.tabs.emplace_back();
            eachOf(w, [&](const JsonValue& t) {
                t.requireObject();
                platform::VirtualBrowser::Tab tab{t.required<std::string>("url"), t.get<std::string>("title", "")};
                requireUtf8(t, tab.url);
                requireUtf8(t, tab.title);
                window.push_back(tab);
            });
            // Keeps the rule that each inner list of tabs holds at least one tab; an empty outer
            // list is allowed and means no browser windows.
            if (window.empty()) w.fail("a browser window needs a tab");
        });
    if (auto patches = root.member("patches"))
        eachOf(*patches, [&](const JsonValue& p) {
            p.requireObject();
            Patch patch;
            const auto at = p.member("at");
            if (!at) detail::failMissing(JsonValue(Json(), p.childPath("at")));
            at->requireArray();
            const auto xy = at->elements<double>();
            if (xy.size() != 2) at->fail("expected [x, y]");
            patch.at = {xy[0], xy[1]};
            const auto size = p.member("size");
            if (!size) detail::failMissing(JsonValue(Json(), p.childPath("size")));
            const auto sz = rect(*size, false);
            // Whole numbers keep the size equal to the picture's pixel counts, and the upper bound
            // limits one picture to 4096 * 4096 * 4 bytes, 64 MiB.
            if (sz.width < 1 || sz.height < 1 || sz.width > 4096 || sz.height > 4096 || sz.width != std::floor(sz.width) ||
                sz.height != std::floor(sz.height))
                size->fail("whole pixels from 1 to 4096");
            patch.size = {sz.width, sz.height};
            // Keeps the low 32 bits: -1 becomes 4294967295, and 4294967297 gives the same picture
            // as 1.
            patch.seed = static_cast<std::uint32_t>(p.get<std::int64_t>("seed", 1));
            out.patches.push_back(patch);
        });
    if (auto files = root.member("files"))
        eachOf(*files, [&](const JsonValue& f) {
            f.requireObject();
            File file;
            file.path = f.required<std::string>("path");
            // apply() cuts off the first two characters, so the prefix is fixed. The search for
            // ".." is a plain text match and also refuses a name such as "a..b.txt".
            if (!file.path.starts_with("~/") || file.path.find("..") != std::string::npos)
                f.fail("a path below the home folder, \"~/…\", without \"..\"");
            file.text = f.get<std::string>("text", "");
            if (f.has("patch")) {
                const auto n = f.required<std::int64_t>("patch");
                // The index is checked against the patches already read, so that block must stay
                // above this one. With a single patch, 0 is the one index accepted.
                if (n < 0 || static_cast<std::size_t>(n) >= out.patches.size()) f.fail("no such patch");
                file.patch = static_cast<std::size_t>(n);
            }
            requireUtf8(f, file.path);
            requireUtf8(f, file.text);
            out.files.push_back(file);
        });
    out.front = root.optional<std::string>("front");
    return out;
}

// A section that is empty loses its key, which read() turns back into an empty list. Entries that
// are written carry their defaults spelled out, so the text can be longer than the one that was
// read.
std::string DesktopFile::write() const {
    Json root = Json::object();
    Json screensJson = Json::array();
    for (const auto& s : screens)
        screensJson.push_back({{"frame", rectJson(s.frame)}, {"visible", rectJson(s.visible)}, {"scale", s.scale}});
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
    if (!apps.empty()) {
        Json list = Json::array();
        for (const auto& a : apps) list.push_back({{"app", a.app}, {"name", a.name}, {"running", a.running}});
        root["apps"] = list;
    }
    if (!tabs.empty()) {
        Json list = Json::array();
        for (const auto& w : tabs) {
            Json window = Json::array();
            for (const auto& t : w) window.push_back({{"url", t.url}, {"title", t.title}});
            list.push_back(window);
        }
        root["tabs"] = list;
    }
    if (!patches.empty()) {
        Json list = Json::array();
        for (const auto& p : patches)
            list.push_back({{"at", Json::array({p.at.x, p.at.y})}, {"size", Json::array({p.size.width, p.size.height})}, {"seed", p.seed}});
        root["patches"] = list;
    }
    if (!files.empty()) {
        Json list = Json::array();
        for (const auto& f : files) {
            Json file = {{"path", f.path}, {"text", f.text}};
            // The index stays valid because the patches are written in their stored order.
            if (f.patch) file["patch"] = *f.patch;
            list.push_back(file);
        }
        root["files"] = list;
    }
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

// Adds to the desktop it is given, except that a non-empty screen list replaces the displays
// already there.
void DesktopFile::apply(platform::VirtualDesktop& desktop, const std::filesystem::path& home,
                        platform::VirtualAppDirectory* directory) const {
    if (!screens.empty()) {
        desktop.screens.list.clear();
        std::uint32_t id = 1;
        for (const auto& s : screens) {
            platform::Display d;
            d.id = id;
            // The increment comes after d.id has taken the value, so id 1 goes with "Display 1".
            d.name = "Display " + std::to_string(id++);
            d.frame = s.frame;
            d.visibleFrame = s.visible;
            d.scale = s.scale;
            desktop.screens.list.push_back(d);
        }
    }
    // Applications marked as not running; their windows must wait for the launch instead of being
    // shown now.
    std::set<std::string> later;
    for (const auto& a : apps) {
        // An application the desktop already has keeps its name and location. The install must
        // come first, because the directory line below dereferences the looked-up application.
        if (!desktop.workspace.app(a.app)) desktop.workspace.install(a.app, a.name, "/Applications/" + a.name + ".app");
        if (directory) directory->install(a.app, desktop.workspace.app(a.app)->info.location, a.name);
        if (a.running) desktop.workspace.launchNow(a.app, false);
        else later.insert(a.app);
    }
    // The first window of the file ends up in front.
    for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
        if (!desktop.workspace.app(it->app)) desktop.workspace.install(it->app, it->name, "/Applications/" + it->name + ".app");
        // An application that "apps" does not mention is not in later, so its window starts it
        // here.
        if (!later.count(it->app)) desktop.workspace.launchNow(it->app, false);
        platform::VirtualWindow w;
        w.bundleID = it->app;
        w.title = it->title;
        w.frame = it->frame;
        w.minSize = it->minSize;
        // The file says what is fixed, the window what can be moved, hence the negation.
        w.positionSettable = !it->fixed;
        w.fullScreen = it->fullScreen;
        if (later.count(it->app)) desktop.addWindowAtLaunch(w);
        else desktop.axWindows.addWindow(w);
    }
    if (!tabs.empty()) {
        desktop.browser.install();
        desktop.workspace.launchNow(std::string(platform::Browser::bundleID), false);
        // Back to front, as with the windows above, so the first browser window of the file is
        // added last.
        for (auto it = tabs.rbegin(); it != tabs.rend(); ++it) desktop.browser.addWindow(*it);
    }
    for (const auto& p : patches) desktop.capture.patches.push_back({p.at, p.picture()});
    if (!home.empty())
        for (const auto& f : files) {
            // Drops "~/", so "~/メモ.txt" becomes "メモ.txt" under home.
            const std::filesystem::path path = home / f.path.substr(2);
            std::filesystem::create_directories(path.parent_path());
            // A patch wins over a text when an entry has both. The index is not checked again, so
            // a value built without read() must keep it within patches. Binary mode keeps the PNG
            // bytes from newline translation.
            std::ofstream(path, std::ios::binary) << (f.patch ? platform::VirtualImages::png(patches[*f.patch].picture()) : f.text);
        }
    for (const auto& [app, list] : menus) desktop.axWindows.setMenus(app, list);
    // Comes after the windows and the browser, so their launches cannot take the front place
    // again. An application marked as not running is started by this too, once its windows have
    // been queued.
    if (front) {
        if (!desktop.workspace.app(*front)) desktop.workspace.install(*front, *front, "/Applications/" + *front + ".app");
        desktop.workspace.launchNow(*front, true);
    }
}

} // namespace varnok::scenario
