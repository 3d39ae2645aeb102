// The desktop steps on the simulated desktop and the virtual clock: opening pages, files and
// applications, windows, keys and menus, clicks, pictures on the screen and the browser's tabs.

#include "MacroFixture.h"
#include "launcher/StepRunner.h"
#include "macro/MacroDesktop.h"
#include "platform/virtual/VirtualImages.h"
#include "window/MenuSelect.h"
#include "window/WindowArranger.h"

#include <gtest/gtest.h>

#include <fstream>

namespace varnok::testing {
namespace {

namespace fs = std::filesystem;
using K = MacroStep::Kind;
using platform::Rect;
using platform::Point;

constexpr const char* kNotes = "com.example.Notes";

// A failed run's message around its step's failure.
std::string because(const std::string& failure) { return "「手順」を最後まで動かせませんでした（" + failure + "）"; }

// Joins the step runner, menu selection, window arranger, macro center and desktop steps to one
// simulated desktop. A test builds steps, passes them to run(), which plays them on the virtual
// clock, and then reads the effects off the desktop. SimulatedDesktop comes first among the bases
// that matter here, because MacroMachine is constructed from it.
class DesktopTest : public ::testing::Test, public SimulatedDesktop, public MacroMachine {
public:
    DesktopTest()
        : SimulatedDesktop("macro-desktop"),
          MacroMachine(static_cast<SimulatedDesktop&>(*this)),
          scripts([this](std::function<void()> fn) { clock.post(std::move(fn)); }),
          steps(platform),
          menus(desktop.axWindows, desktop.workspace, clock, &desktop.sound, nullptr, "jp.varnok"),
          arranger(desktop.axWindows, desktop.workspace, desktop.screens, clock,
                   [this](WindowAction a, std::optional<platform::AXElement>, bool) { actions.push_back(std::string(caseName(a))); }),
          center(servicesFor()),
          desk(deskServices(), center.runner()) {
        // The center's runner and the desktop steps need each other: desk is built with the
        // runner, so the runner can be given desk only now.
        center.runner().desktop = &desk;
        desktop.addEditor();
    }
    // Members are destroyed in reverse order, desk before center, while the center's runner still
    // points at desk. A macro left over from a test is therefore cancelled before any member goes.
    ~DesktopTest() override { center.cancelAll(); }

    MacroServices servicesFor() {
        MacroServices s = machineServices(scripts);
        s.steps = &steps;
        return s;
    }
    MacroDesktopServices deskServices() {
        MacroDesktopServices d = MacroDesktopServices::over(platform);
        d.steps = &steps;
        d.menus = &menus;
        d.arranger = &arranger;
        // The test's folder stands in for the home folder, so "~/" in a step's path leads into it.
        d.home = root.string();
        d.ownBundleID = std::string(platform::kOwnBundleID);
        d.ownPid = desktop.workspace.own().info.pid;
        d.dataFolder = [this] { return root / "data"; };
        return d;
    }

    struct Outcome {
        std::string result;
        std::optional<std::string> message;
        std::vector<std::string> missing;
        double seconds = 0;
    };
    // Plays a macro to its end in virtual time, moving the clock 0.05 s at a time until the
    // callback fills the outcome or `limit` seconds have passed. Tests that expect a long wait
    // must stay under that limit; the 120 s browser timeout fits in the default 300.
    Outcome run(std::vector<MacroStep> list, double limit = 300) {
        const Macro m = Macro::make("手順", std::move(list));
        // Shared with the callback, so that a callback arriving after run() has given up still
        // writes into live memory.
        auto out = std::make_shared<std::optional<Outcome>>();
        const double start = clock.now();
        center.run(m, "キー", [this, out, start](const std::string& r, const std::optional<std::string>& msg) {
            *out = Outcome{r, msg, {}, clock.now() - start};
        });
        for (double t = 0; t < limit && !*out; t += 0.05) clock.advance(0.05);
        clock.runPending();
        EXPECT_TRUE(*out) << "unfinished";
        // An unfinished run gives a stand-alone outcome instead of reading an empty optional, so
        // the caller's own expectations still get evaluated.
        return out->value_or(Outcome{"unfinished", {}, {}, 0});
    }
    // Picks the journal's notes that start with the prefix, in the order they happened; "hide:"
    // and "arguments:" are the ones used below.
    std::vector<std::string> notes(std::string_view prefix) const {
        std::vector<std::string> out;
        for (const auto& h : desktop.journal)
            if (h.kind == platform::Happening::Kind::note && h.text.starts_with(prefix)) out.push_back(h.text);
        return out;
    }
    // Adds a window and launches its application, installing it first if the workspace lacks it.
    // The tests rely on the application then being in front and on the window added last being its
    // front window.
    platform::AXElement window(const std::string& app, Rect frame, const std::string& title = "書類") {
        if (!desktop.workspace.app(app)) desktop.workspace.install(app, "Notes", "/Applications/Notes.app");
        desktop.workspace.launchNow(app, true);
        platform::VirtualWindow w;
        w.bundleID = app;
        w.title = title;
        w.frame = frame;
        return desktop.axWindows.addWindow(w);
    }
    // Stores the picture as a PNG in the test's folder. A step can name it by the returned full
    // path or as "~/" and the name.
    std::string write(const std::string& name, const platform::Picture& picture) {
        const fs::path p = root / name;
        std::ofstream(p, std::ios::binary) << platform::VirtualImages::png(picture);
        return p.string();
    }

    // The order of these members matters: center and desk are built from services that hold the
    // addresses of scripts, steps, menus and arranger, so those have to be declared ahead of them.
    // The arranger's callback also writes into actions.
    platform::UnavailableScripts scripts;
    StepRunner steps;
    MenuSelect menus;
    // The names of the window actions the arranger's callback received. The callback records them
    // and moves nothing.
    std::vector<std::string> actions;
    WindowArranger arranger;
    MacroCenter center;
    MacroDesktop desk;
};

// --- opening ---------------------------------------------------------------------------------

TEST_F(DesktopTest, PagesOpenWithTheBrowserOrTheDefaultHandler) {
    auto pages = [](std::vector<std::string> urls, bool newWindow) {
        return step(K::openPages, [&](MacroStep& s) {
            s.urls = urls;
            s.newWindow = newWindow;
        });
    };
    // None of the four can be opened: one lacks a scheme, one is blank, one holds angle brackets
    // and one a broken percent escape. The step still ends as ok.
    const auto none = run({pages({"example.com", "  ", "https://a.example/<b>", "https://a.example/%zz"}, false)});
    EXPECT_EQ(none.result, "ok");
    EXPECT_TRUE(desktop.workspace.openedURLs.empty()) << "an address without a scheme, or none at all, does nothing";

    services.apps.uninstall("com.google.Chrome");
    const auto plain = run({pages({" https://a.example/ ", "https://b.example/\t"}, false)});
    // The space and the tab around the addresses were cut off before opening.
    EXPECT_EQ(desktop.workspace.openedURLs, (std::vector<std::string>{"https://a.example/", "https://b.example/"}));
    EXPECT_GE(plain.seconds, 0.5) << "no browser: the default handler and a pause";

    services.apps.install("com.google.Chrome", "/Applications/Google Chrome.app", "Google Chrome");
    desktop.browser.install();
    const auto started = run({pages({"https://a.example/", "https://b.example/"}, true)});
    EXPECT_EQ(started.result, "ok");
    EXPECT_EQ(notes("arguments:"), (std::vector<std::string>{
                                       "arguments:com.google.Chrome --new-window https://a.example/ https://b.example/"}))
        << "not running: it starts with the arguments";
    run({pages({"https://c.example/"}, true)});
    EXPECT_EQ(notes("arguments:").back(), "arguments:com.google.Chrome:new --new-window https://c.example/")
        << "running: a new instance";
    // The earlier start made one window and the new instance another; the newest is at the front.
    ASSERT_EQ(desktop.browser.windows().size(), 2u);
    EXPECT_EQ(desktop.browser.windows().front().tabs.front().url, "https://c.example/");

    run({pages({"https://d.example/"}, false)});
    EXPECT_EQ(desktop.browser.windows().front().tabs.back().url, "https://d.example/") << "a tab of the front window";
}

TEST_F(DesktopTest, FilesAndFoldersOpenOrAreNotedAsMissing) {
    fs::create_directories(root / "書類");
    std::ofstream(root / "書類" / "メモ.txt") << "x";
    const auto missing = run({step(K::openFile, [](MacroStep& s) { s.path = "~/{名前}/ない.txt"; })});
    EXPECT_EQ(missing.result, "missing");
    // The message repeats the path from the step, with the ~ and the braces left alone, not the
    // path that was looked for.
    EXPECT_NE(missing.message.value_or("").find("~/{名前}/ない.txt"), std::string::npos) << "as written";

    const auto file = run({step(K::openFile, [](MacroStep& s) { s.path = "~/書類/メモ.txt"; })});
    EXPECT_EQ(file.result, "ok");
    // A file costs a fixed pause of 0.3 s. The tolerance of 0.06 leaves room for the 0.05 s steps
    // in which run() moves the clock.
    EXPECT_NEAR(file.seconds, 0.3, 0.06);
    const auto folder = run({step(K::openFile, [](MacroStep& s) { s.path = " ~/書類 "; })});
    EXPECT_EQ(folder.result, "ok");
    EXPECT_LT(folder.seconds, 0.3) << "the wait ended as soon as the file manager's window took the folder's name";
    EXPECT_EQ(arranger.focusedTitle("com.apple.finder"), "書類");
    // Two entries: the missing file was not handed to the workspace, and both paths arrive trimmed
    // and with ~ expanded.
    EXPECT_EQ(desktop.workspace.openedURLs, (std::vector<std::string>{(root / "書類" / "メモ.txt").string(), (root / "書類").string()}));
}

TEST_F(DesktopTest, ApplicationsOpenAndAreWaitedFor) {
    // Which name the message uses: the path's last part without its ".app", else the bundle
    // identifier, else the word アプリ. A path wins over an identifier, as the 書く row shows. One
    // ending is taken off, so "Apps.app.app" becomes "Apps.app", and an ".app" inside a name or in
    // a folder above is left alone.
    struct Missing {
        const char* appPath;
        std::optional<std::string> bundleID;
        const char* named;
    } missing[] = {
        {"", "com.example.none", "com.example.none"},
        {"", std::nullopt, "アプリ"},
        {"/Applications/ない.app", std::nullopt, "ない"},
        {"/Applications/Old.app Tools/書く.app", "com.example.none", "書く"},
        {"/Applications/My.appliance.app", std::nullopt, "My.appliance"},
        {"/Applications/Apps.app.app", std::nullopt, "Apps.app"},
        {"", "com.example.appstore", "com.example.appstore"},
    };
    for (const Missing& m : missing) {
        const auto out = run({step(K::openApp, [&](MacroStep& s) {
            s.appPath = m.appPath;
            s.bundleID = m.bundleID;
        })});
        EXPECT_EQ(out.message, "「手順」で、見つからないか動かなかったものがあります: " + std::string(m.named));
    }

    // Made known in two places: the workspace, which launches it, and services.apps, which tells
    // the steps what is installed.
    desktop.workspace.install(kNotes, "Notes", "/Applications/Notes.app");
    services.apps.install(kNotes, "/Applications/Notes.app", "Notes");
    const auto opened = run({step(K::openApp, [](MacroStep& s) { s.bundleID = kNotes; })});
    EXPECT_EQ(opened.result, "ok");
    EXPECT_EQ(desktop.workspace.frontmostBundleID(), kNotes);
    EXPECT_LT(opened.seconds, 1.0);

    // Notes has to be gone and the editor in front, or the wait for Notes could end at once. With
    // the launch failing, nothing can end it early and the full 5 s pass.
    desktop.workspace.quit(kNotes);
    desktop.workspace.bringToFront(platform::VirtualDesktop::kEditorBundleID);
    desktop.workspace.app(kNotes)->launchError = "起動できませんでした";
    const auto never = run({step(K::openApp, [](MacroStep& s) { s.bundleID = kNotes; })});
    EXPECT_EQ(never.result, "ok") << "giving up is no failure";
    EXPECT_NEAR(never.seconds, 5.0, 0.2);
}

// --- keys, texts and menus ------------------------------------------------------------------

TEST_F(DesktopTest, MenuStepsPressInTheFrontApplication) {
    desktop.axWindows.setMenus(platform::VirtualDesktop::kEditorBundleID, {{"ファイル", true, {{"新規", true, {}}}}});
    const auto pressed = run({step(K::menu, [](MacroStep& s) { s.menu = {"ファイル", "新規"}; })});
    EXPECT_EQ(pressed.result, "ok");
    ASSERT_EQ(desktop.axWindows.menuPresses().size(), 1u);
    EXPECT_GE(pressed.seconds, 0.15);
    const auto wrong = run({step(K::menu, [](MacroStep& s) { s.menu = {"ファイル", "開く"}; })});
    EXPECT_EQ(wrong.result, "failed");
    // The menu ファイル exists, so the message names the entry that is missing and not the whole path.
    EXPECT_EQ(wrong.message, because("メニューに「開く」が見つかりませんでした"));

    // Both applications have to quit; with one of them left running there could still be a front
    // application.
    desktop.workspace.quit(platform::VirtualDesktop::kEditorBundleID);
    desktop.workspace.quit("com.apple.finder");
    EXPECT_EQ(run({step(K::menu, [](MacroStep& s) { s.menu = {"ファイル", "新規"}; })}).result, "ok")
        << "no front application: nothing pressed";
    // Still the one press from the first run: neither the failed search nor the run without a
    // front application added any.
    EXPECT_EQ(desktop.axWindows.menuPresses().size(), 1u);
}

TEST_F(DesktopTest, KeysAndTextsReachTheFrontApplicationMarked) {
    const auto out = run({step(K::key, [](MacroStep& s) { s.key = KeyCombo::parse("cmd+s"); }),
                          step(K::text, [](MacroStep& s) { s.text = "こんにちは"; })});
    EXPECT_EQ(out.result, "ok");
    // The text holds the typed words alone, so the shortcut before them put no stray "s" into the
    // editor.
    EXPECT_EQ(desktop.editor()->text(), "こんにちは");
    EXPECT_GE(out.seconds, 0.08);
}

// --- windows ----------------------------------------------------------------------------------

TEST(MacroWindowGrid, CellsFillRowsFromTheTopLeft) {
    EXPECT_TRUE(MacroWindowOp::grid(0, {0, 0, 1000, 700}).empty());
    EXPECT_EQ(MacroWindowOp::grid(1, {10, 20, 1000, 700}), (std::vector<Rect>{{10, 20, 1000, 700}}));
    // Neighbouring cells are 8 points apart: (1000 - 8) / 2 = 496, and the second column starts at
    // 496 + 8 = 504. Rows work the same way, (700 - 8) / 2 = 346 with the second at 354.
    EXPECT_EQ(MacroWindowOp::grid(2, {0, 0, 1000, 700}), (std::vector<Rect>{{0, 0, 496, 700}, {504, 0, 496, 700}}));
    // Three windows use the same two by two cells as four; the last place stays empty and nothing
    // is stretched to fill it.
    EXPECT_EQ(MacroWindowOp::grid(3, {0, 0, 1000, 700}),
              (std::vector<Rect>{{0, 0, 496, 346}, {504, 0, 496, 346}, {0, 354, 496, 346}}));
    EXPECT_EQ(MacroWindowOp::grid(4, {0, 0, 1000, 700}),
              (std::vector<Rect>{{0, 0, 496, 346}, {504, 0, 496, 346}, {0, 354, 496, 346}, {504, 354, 496, 346}}));
    // Three columns share 1000 - 2 × 8 points, which makes them 328 wide, starting at 0, 336 and
    // 672. The fifth window is therefore the second in the lower row, at 336.
    const auto five = MacroWindowOp::grid(5, {0, 0, 1000, 700});
    ASSERT_EQ(five.size(), 5u);
    EXPECT_EQ(five[2], (Rect{672, 0, 328, 346})) << "three columns";
    EXPECT_EQ(five[4], (Rect{336, 354, 328, 346})) << "the last row short";
}

TEST(MacroWindowNextScreen, KeepsThePlaceWrapsAndCuts) {
    // A second screen above and left of the primary: negative coordinates.
    const std::vector<Rect> two{{0, 25, 1440, 875}, {-1280, -800, 1280, 800}};
    // A window keeps its share of the free space around it. The centered one has 1440 - 400 = 1040
    // points free across and sits at 520, which is half; the next screen has 1280 - 400 = 880
    // free, so it lands at -1280 + 440 = -840. Down, 287.5 of 575 is half as well, giving -800 +
    // 250 = -550.
    struct Case {
        const char* name;
        Rect window;
        Rect expected;
    } cases[] = {
        {"left edge to left edge", {0, 25, 400, 300}, {-1280, -800, 400, 300}},
        {"centered stays centered", {520, 312.5, 400, 300}, {-840, -550, 400, 300}},
        {"back from the second, wrapping", {-1280, -800, 400, 300}, {0, 25, 400, 300}},
        {"center on no screen: from the first", {3000, 3000, 400, 300}, {-400, -300, 400, 300}},
        {"taller than the next: cut to it, at its top", {100, 25, 400, 875}, {-1195, -800, 400, 800}},
        {"wider than the next", {0, 100, 1440, 300}, {-1280, -735, 1280, 300}},
    };
    // The share is held to at most the whole free space: from 3000 the window ends flush right and
    // bottom, -1280 + 880 = -400 and -800 + 500 = -300. Results are rounded, since 100 / 1040 ×
    // 880 is 84.6 and gives -1195. A window as tall as its screen has no free space and goes to
    // the top.
    for (const Case& c : cases) EXPECT_EQ(MacroWindowOp::nextScreenFrame(c.window, two), c.expected) << c.name;
    // With nowhere to go the result is empty, not the unchanged frame.
    EXPECT_FALSE(MacroWindowOp::nextScreenFrame({0, 0, 10, 10}, {two[0]})) << "one screen";
}

TEST_F(DesktopTest, WindowOperationsActOnTheFrontApplication) {
    const auto a = window(kNotes, {10, 40, 300, 200}, "一");
    // Minimised before the arranging, so that two windows share the screen and not three.
    desktop.axWindows.edit(a, [](auto& w) { w.minimized = true; });
    const auto b = window(kNotes, {50, 60, 300, 200}, "二");
    const auto c = window(kNotes, {90, 80, 300, 200}, "三");
    const auto op = [](const char* mode, int dx = 0, int dy = 0) {
        return step(K::windowOp, [&](MacroStep& s) {
            s.mode = mode;
            s.dx = dx;
            s.dy = dy;
        });
    };
    const auto all = run({op("arrangeAll")});
    EXPECT_EQ(all.result, "ok");
    EXPECT_GE(all.seconds, 0.15);
    // The area is 1440 × 875 from y 25, so two columns are (1440 - 8) / 2 = 716 wide and the
    // second starts at 724. The front window, added last, takes the first cell.
    EXPECT_EQ(desktop.axWindows.window(c)->frame, (Rect{0, 25, 716, 875}));
    EXPECT_EQ(desktop.axWindows.window(b)->frame, (Rect{724, 25, 716, 875}));
    EXPECT_EQ(desktop.axWindows.window(a)->frame, (Rect{10, 40, 300, 200})) << "the minimised one stays";

    run({op("size", 100, 100)});
    // The 100 × 100 asked for is raised to the smallest size, 200 × 150, and the corner stays
    // where it was.
    EXPECT_EQ(desktop.axWindows.window(c)->frame, (Rect{0, 25, 200, 150}));
    run({op("size", 800, 600)});
    EXPECT_EQ(desktop.axWindows.window(c)->frame, (Rect{0, 25, 800, 600}));
    run({op("Unknown")});
    EXPECT_EQ(desktop.axWindows.window(c)->frame, (Rect{0, 25, 800, 600})) << "one screen: nothing";

    run({op("minimize")});
    EXPECT_TRUE(desktop.axWindows.window(c)->minimized);
    // With the third window minimised, the second is now the front one and is what gets closed.
    run({op("close")});
    EXPECT_FALSE(desktop.axWindows.window(b)) << "the close button pressed";
    // Built by hand because window() has no way to leave out the close button. Being added last,
    // it is the window the next close meets.
    platform::VirtualWindow p;
    p.bundleID = kNotes;
    p.closeButton = false;
    p.frame = {5, 5, 100, 100};
    desktop.axWindows.addWindow(p);
    EXPECT_EQ(run({op("close")}).message, because("このウインドウには閉じるボタンがありません"));

    // Hiding is skipped when the program itself is in front, so the journal stays empty until
    // Notes takes its place.
    desktop.workspace.bringToFront(std::string(platform::kOwnBundleID));
    run({op("hideApp")});
    EXPECT_TRUE(notes("hide:").empty()) << "never the program itself";
    desktop.workspace.bringToFront(kNotes);
    run({op("hideApp")});
    EXPECT_EQ(notes("hide:"), std::vector<std::string>{"hide:com.example.Notes"});
    // The file manager is in front without a window here, and that is reported as a failure; a
    // single screen, by contrast, ends quietly.
    desktop.workspace.bringToFront("com.apple.finder");
    EXPECT_EQ(run({op("nextScreen")}).message, because("前にあるウインドウが見つかりませんでした"));
}

TEST_F(DesktopTest, PlaceWindowUsesTheArranger) {
    const auto w = window(kNotes, {10, 40, 600, 400});
    const auto out = run({step(K::placeWindow, [](MacroStep& s) {
                              s.spot = WindowSpot::topLeft;
                              s.dx = 100;
                              s.dy = 100;
                          }),
                          step(K::placeWindow, [](MacroStep& s) { s.spot = WindowSpot::leftHalf; })});
    EXPECT_EQ(out.result, "ok");
    // The visible area starts at (0, 25), so offsets of 100 and 100 from its top left give (100,
    // 125). The size is kept.
    EXPECT_EQ(desktop.axWindows.window(w)->frame, (Rect{100, 125, 600, 400}));
    // The half-screen spot goes out through the arranger's action callback, while the corner with
    // offsets is placed directly. As the callback here just records, the frame above is still that
    // of the first step.
    EXPECT_EQ(actions, std::vector<std::string>{"leftHalf"});
    EXPECT_GE(out.seconds, 0.19);
}

// --- clicks -----------------------------------------------------------------------------------

std::vector<std::string> clicks(const platform::VirtualDesktop& d) {
    std::vector<std::string> out;
    // Turns the posted mouse events into short texts such as "down1@110,220", where the digit
    // after the kind is the click state. Events of other kinds are left out.
    for (const auto& [e, where] : d.posted) {
        if (e.type == platform::EventType::mouseMoved) out.push_back("move");
        else if (e.type == platform::EventType::leftMouseDown) out.push_back("down" + std::to_string(e.clickState));
        else if (e.type == platform::EventType::leftMouseUp) out.push_back("up" + std::to_string(e.clickState));
        else continue;
        out.back() += "@" + std::to_string(int(e.location.x)) + "," + std::to_string(int(e.location.y));
        // Marks and posting places are written out when they differ from the plain case, so a
        // comparison with unadorned texts also proves that the clicks carry no user data and enter
        // at the hid level.
        if (e.sourceUserData) out.back() += ":marked";
        if (where != platform::PostLocation::hid) out.back() += ":session";
    }
    return out;
}

TEST_F(DesktopTest, ClicksLandRelativeToTheWindowOrTheScreen) {
    window(kNotes, {100, 200, 400, 300});
    const auto out = run({step(K::click, [](MacroStep& s) {
                              s.mode = "Window";
                              s.dx = 10;
                              s.dy = 20;
                          }),
                          step(K::click, [](MacroStep& s) {
                              s.mode = "screen";
                              s.dx = -5;
                              s.dy = 7;
                              s.clicks = 3;
                          })});
    EXPECT_EQ(out.result, "ok");
    // The first click is counted from the window's corner, 100 + 10 and 200 + 20. The second takes
    // screen coordinates as they are, negative ones included. Three clicks were asked for and two
    // come out, with click states 1 and 2 after a single move.
    EXPECT_EQ(clicks(desktop), (std::vector<std::string>{"move@110,220", "down1@110,220", "up1@110,220", "move@-5,7",
                                                         "down1@-5,7", "up1@-5,7", "down2@-5,7", "up2@-5,7"}));
    EXPECT_GE(out.seconds, 0.3);
    desktop.workspace.bringToFront("com.apple.finder");
    EXPECT_EQ(run({step(K::click)}).message, because("前にあるウインドウが見つかりませんでした"));
}

TEST_F(DesktopTest, PickReportsTheApplicationWindowUnderThePointer) {
    window(kNotes, {100, 200, 400, 300});
    // The program's own panel covers the pointer's place, so a pick that took the topmost window
    // would report the wrong one.
    platform::OwnWindow own;
    own.kind = "Panel";
    own.frame = {150, 250, 100, 100};
    own.visible = true;
    desktop.ownWindows.add(own, {}, {});
    desktop.warpPointer({160.7, 260.2});
    // Fractions are cut off after subtracting the window's corner: 160.7 - 100 gives 60 and 260.2
    // - 200 gives 60.
    EXPECT_EQ(desk.pick(), (MacroDesktop::Pick{"window", 60, 60})) << "the window below the program's own";
    desktop.warpPointer({1000.9, 800.5});
    // No window lies under this point, so the place is given in screen coordinates.
    EXPECT_EQ(desk.pick(), (MacroDesktop::Pick{"screen", 1000, 800}));
}

// --- pictures on the screen -------------------------------------------------------------------

// A picture no window colour looks like: a checkerboard of two grays.
platform::Picture checker(int w, int h, std::uint8_t a, std::uint8_t b) {
    platform::Picture p{w, h, {}};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Squares of 4 pixels: the one at the top left takes b, its neighbours a. Passing the
            // same gray twice gives a uniform picture, which the limit test below uses.
            const std::uint8_t v = ((x / 4 + y / 4) % 2) ? a : b;
            p.rgba.insert(p.rgba.end(), {v, v, v, 255});
        }
    return p;
}

TEST_F(DesktopTest, APictureFoundOnTheScreenIsClickedAtItsCenter) {
    const auto templ = checker(40, 24, 30, 220);
    desktop.capture.patches.push_back({{300, 400}, templ});
    const std::string path = write("ボタン.png", templ);
    const auto out = run({step(K::click, [&](MacroStep& s) {
        s.mode = "image";
        s.path = path;
        s.seconds = 30;
    })});
    EXPECT_EQ(out.result, "ok") << out.message.value_or("");
    // 40 × 24 pixels at scale 2 are 20 × 12 points.
    EXPECT_EQ(clicks(desktop), (std::vector<std::string>{"move@310,406", "down1@310,406", "up1@310,406"}));
    // Found on the first try, so the 30 seconds set in the step cause neither waiting nor another
    // capture.
    EXPECT_EQ(desktop.capture.captures, 1);
}

TEST_F(DesktopTest, APictureOnAMainDisplayBesideThePrimaryIsClickedWhereItIs) {
    platform::Display second;
    second.id = 2;
    second.frame = second.visibleFrame = {-1280, -800, 1280, 800};
    second.scale = 2;
    desktop.screens.list.push_back(second);
    // The main display is now the second in the list, whose origin is negative. A place found in
    // its picture is relative to that display and would be clicked on the primary if the origin
    // were left out.
    desktop.screens.mainIndex = 1;
    const auto templ = checker(40, 24, 30, 220);
    // The patch lies at (-1000, -600) and is 20 × 12 points, so its center is (-990, -594).
    desktop.capture.patches.push_back({{-1000, -600}, templ});
    const std::string path = write("ボタン.png", templ);
    const auto out = run({step(K::click, [&](MacroStep& s) {
        s.mode = "image";
        s.path = path;
    })});
    EXPECT_EQ(out.result, "ok") << out.message.value_or("");
    EXPECT_EQ(clicks(desktop), (std::vector<std::string>{"move@-990,-594", "down1@-990,-594", "up1@-990,-594"}))
        << "the display's own origin added to the place found in its picture";
}

TEST_F(DesktopTest, ImageSearchesFailWithTheirMessages) {
    const auto image = [](std::string path) {
        return step(K::click, [&](MacroStep& s) {
            s.mode = "image";
            s.path = path;
            s.seconds = 30;
        });
    };
    EXPECT_EQ(run({image("~/ない.png")}).message, because("探す画像を読めませんでした: ~/ない.png"));
    // A file that exists but cannot be decoded gets the same message as one that is missing.
    std::ofstream(root / "壊れた.png") << "not a picture";
    EXPECT_EQ(run({image("~/壊れた.png")}).message, because("探す画像を読めませんでした: ~/壊れた.png")) << "the ~/ form expanded";

    // A uniform screen and a template one level off: found at 18, not at 19.
    desktop.capture.patches.push_back({{0, 0}, checker(2880, 1800, 38, 38)});
    // The screen is gray 38 throughout, so gray 20 differs by 18 and is still accepted, while gray
    // 19 below differs by 19.
    write("18.png", checker(16, 16, 20, 20));
    EXPECT_EQ(run({image("~/18.png")}).result, "ok");
    write("19.png", checker(16, 16, 19, 19));
    const int before = desktop.capture.captures;
    const auto miss = run({image("~/19.png")});
    EXPECT_EQ(miss.message, because("画面に画像が見つかりませんでした（いちばん近いものの差 19）"));
    EXPECT_NEAR(miss.seconds, 3.2, 0.1) << "3 s whatever the step's seconds, then the try under way";
    // Tries start at 0, 0.4, 0.8 and so on. The one at 2.8 s is still inside the limit, the next
    // at 3.2 s is the last, and that makes nine.
    EXPECT_EQ(desktop.capture.captures - before, 9) << "0.4 s apart, the first at once";

    // Wider than the 2880 pixels of the screen, so it fits nowhere and there is no nearest
    // difference to report; the message shows a dash.
    write("大きい.png", checker(3000, 10, 1, 1));
    EXPECT_EQ(run({image("~/大きい.png")}).message, because("画面に画像が見つかりませんでした（いちばん近いものの差 -）"));

    // The same template was found a moment ago, so the failure comes from the permission alone,
    // which is checked ahead of any capture.
    desktop.permissions.set(platform::Permission::screenRecording, false);
    const int now = desktop.capture.captures;
    EXPECT_EQ(run({image("~/18.png")}).message,
              because("画面収録の許可がありません。システム設定の「プライバシーとセキュリティ」→「画面収録とシステムオーディオ録音」で、Varnok をオンにしてください"));
    EXPECT_EQ(desktop.capture.captures, now) << "no capture without the permission";
}

TEST_F(DesktopTest, TheMainDisplayIsCapturedAtItsScale) {
    platform::Display second;
    second.id = 2;
    second.frame = second.visibleFrame = {-1280, -800, 1280, 800};
    second.scale = 1;
    desktop.screens.list.push_back(second);
    // Lists the other display first, so taking the first one listed would capture the wrong
    // screen.
    desktop.capture.listingOrder = {2, 1};
    const auto shot = desk.captureMain();
    // 1440 × 900 points at scale 2.
    EXPECT_EQ(shot.picture.width, 2880) << "the main display although listed second";
    EXPECT_EQ(shot.picture.height, 1800);
    EXPECT_EQ(shot.scale, 2);

    desktop.screens.mainIndex = 1;
    const auto other = desk.captureMain();
    EXPECT_EQ(other.picture.width, 2560) << "points × the first screen's scale";
    EXPECT_EQ(other.origin, (Point{-1280, -800}));
}

TEST_F(DesktopTest, MatchingWithALimitOfZeroCapturesOnce) {
    write("t.png", checker(16, 16, 1, 2));
    std::optional<std::string> failure;
    // Called directly, because a click step searches for 3 s whatever its own seconds say and
    // could not pass a limit of zero. One try is still made.
    desk.find("~/t.png", 0, {}).detach([&](std::optional<Point>, std::exception_ptr e) {
        // An exception_ptr can be looked into only by throwing it again. Anything other than a
        // MacroStepError leaves this block uncaught and is not mistaken for the expected failure.
        try {
            if (e) std::rethrow_exception(e);
        } catch (const MacroStepError& err) {
            failure = err.what();
        }
    });
    clock.runUntilIdle(10);
    EXPECT_TRUE(failure);
    EXPECT_EQ(desktop.capture.captures, 1);
}

TEST_F(DesktopTest, RegionsAreCutIntoTheImageFolder) {
    desktop.capture.region = Rect{300, 400, 20, 12};
    desktop.capture.patches.push_back({{300, 400}, checker(40, 24, 30, 220)});
    // The outer optional tells that the callback ran, the inner one holds the path. That keeps
    // "not finished yet" apart from "cancelled", which has no path.
    std::optional<std::optional<std::string>> got;
    desk.captureRegion({}).detach([&](std::optional<std::optional<std::string>> r, std::exception_ptr) { got = r.value_or(std::nullopt); });
    clock.runUntilIdle(10);
    ASSERT_TRUE(got && *got);
    // The data folder lies inside the folder that stands for home, so the path comes back in its ~
    // form, which a click step can use as it is.
    EXPECT_TRUE(got->value().starts_with("~/data/マクロの画像/")) << **got;
    EXPECT_TRUE(got->value().ends_with(".png"));
    // The program hides itself once for the selection; the two lines below hold that it is visible
    // and in front again afterwards.
    EXPECT_EQ(notes("hide:"), std::vector<std::string>{"hide:" + std::string(platform::kOwnBundleID)});
    EXPECT_FALSE(desktop.workspace.ownHidden()) << "shown again";
    EXPECT_EQ(desktop.workspace.frontmostBundleID(), platform::kOwnBundleID);
    const auto& inv = desktop.tools.invocations.back();
    EXPECT_EQ(inv.tool, "/usr/sbin/screencapture");
    EXPECT_EQ(std::vector<std::string>(inv.args.begin(), inv.args.begin() + 3), (std::vector<std::string>{"-i", "-x", "-r"}));

    // Without a region the simulated selection counts as cancelled.
    desktop.capture.region.reset();
    // Emptied first, or the path from the first capture would satisfy the check that the second
    // callback ran.
    got.reset();
    desk.captureRegion({}).detach([&](std::optional<std::optional<std::string>> r, std::exception_ptr) { got = r.value_or(std::nullopt); });
    clock.runUntilIdle(10);
    ASSERT_TRUE(got);
    EXPECT_FALSE(*got) << "cancelled";
}

// --- the browser ------------------------------------------------------------------------------

class BrowserTest : public DesktopTest {
public:
    // The browser starts out running with two windows, the news window in front because it was
    // added last. One address contains a quote and a backslash, characters that would break a
    // search if they were not passed on exactly.
    BrowserTest() {
        desktop.browser.install();
        desktop.workspace.launchNow("com.google.Chrome", false);
        desktop.browser.addWindow({{"https://mail.example/inbox", "受信"}, {"https://a.example/q?x=\"1\"\\", "引用"}});
        desktop.browser.addWindow({{"https://news.example/", "ニュース"}});
    }
    MacroStep tab(const char* mode, std::string text = {}, std::string var = {}) {
        return step(K::chromeTab, [&](MacroStep& s) {
            s.mode = mode;
            s.text = text;
            s.varName = var;
        });
    }
};

TEST_F(BrowserTest, FocusBringsTheFirstMatchingTabOrOpensOrNotesIt) {
    EXPECT_EQ(run({tab("focus", "x=\"1\"\\")}).result, "ok") << "a quote and a backslash match as they are";
    auto front = desktop.browser.windows().front();
    EXPECT_EQ(front.tabs[front.active].title, "引用");
    EXPECT_EQ(desktop.workspace.frontmostBundleID(), "com.google.Chrome");

    // The step before brought the mail window to the front, and an empty text matches any tab, so
    // the choice falls on the first tab of that window.
    run({tab("focus", "")});
    front = desktop.browser.windows().front();
    EXPECT_EQ(front.tabs[front.active].url, "https://mail.example/inbox") << "the empty text: the first tab";

    // A plain word cannot be opened as an address, so it is reported as missing and the browser is
    // asked to open nothing.
    const auto word = run({tab("focus", "天気")});
    EXPECT_EQ(word.result, "missing");
    EXPECT_NE(word.message.value_or("").find("タブ「天気」"), std::string::npos);
    EXPECT_TRUE(desktop.workspace.app("com.google.Chrome")->openings.empty());

    desktop.workspace.quit("com.google.Chrome");
    EXPECT_EQ(run({tab("focus", "https://weather.example/")}).result, "ok");
    EXPECT_EQ(desktop.workspace.app("com.google.Chrome")->openedFiles.back(), "https://weather.example/")
        << "a closed browser opens the address";
}

TEST_F(BrowserTest, AddressesTitlesAndClosing) {
    // The three first steps act on the news window in front; closing its tab closes the window,
    // and the last title is then asked of the mail window.
    const auto out = run({tab("url", {}, "u"), tab("title", {}, "t"), tab("close"), tab("title", {}, "after")});
    EXPECT_EQ(out.result, "ok");
    EXPECT_EQ(desktop.browser.requests, (std::vector<std::string>{"url", "title", "closeTab", "title"}));
    EXPECT_EQ(desktop.browser.windows().size(), 1u) << "the front window's only tab closed it";
}

TEST_F(BrowserTest, ErrorsCarryTheBrowsersNumberAndANeverAnsweringBrowserTimesOut) {
    // A refused permission has its own message, and the browser's text "not allowed" does not
    // appear in it.
    desktop.browser.failure = std::pair(platform::Browser::notPermitted, std::string("not allowed"));
    EXPECT_EQ(run({tab("close")}).message,
              because("Chrome を操作する許可がありません。システム設定の「プライバシーとセキュリティ」→「オートメーション」で、Varnok の Google Chrome をオンにしてください"));
    // Without a text the message falls back on the error number; the next case has a text, and
    // that takes the number's place.
    desktop.browser.failure = std::pair(-1728, std::string());
    EXPECT_EQ(run({tab("close")}).message, because("Chrome を操作できませんでした（-1728）"));
    desktop.browser.failure = std::pair(-2700, std::string("ウインドウがありません"));
    EXPECT_EQ(run({tab("close")}).message, because("Chrome を操作できませんでした（ウインドウがありません）"));

    desktop.browser.failure.reset();
    desktop.browser.hangs = true;
    bool ticked = false;
    // Due halfway through the 120 s wait; it could not fire if the hanging request held up the
    // clock.
    clock.after(60, [&] { ticked = true; });
    const auto hung = run({tab("url", {}, "u")});
    EXPECT_EQ(hung.message, because("Chrome を操作できませんでした（応答がありません）"));
    EXPECT_NEAR(hung.seconds, 120, 0.1);
    EXPECT_TRUE(ticked) << "the main thread went on meanwhile";
}

TEST_F(BrowserTest, WithoutTheBrowserServiceARunningBrowserFailsAtOnce) {
    platform::UnavailableBrowser none;
    MacroDesktopServices d = deskServices();
    d.browser = &none;
    MacroDesktop other(d, center.runner());
    // Points the runner at a local object, so the pointer has to be set back to desk before this
    // test returns; the fixture's destructor still uses the center.
    center.runner().desktop = &other;
    const auto out = run({tab("url", {}, "u")});
    EXPECT_EQ(out.message, because("この環境では Chrome を操作できません"));
    // The missing service is noticed straight away, without the 120 s wait for an answer.
    EXPECT_LT(out.seconds, 0.1);
    center.runner().desktop = &desk;
}

} // namespace
} // namespace varnok::testing
