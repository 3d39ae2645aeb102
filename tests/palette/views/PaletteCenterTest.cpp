// The palette center on the simulated desktop: opening, replacing and closing by key, the panel's
// size and place, its keys, and what a pick does to the application in front.

#include "base/Json.h"
#include "base/L10n.h"
#include "keyboard/FeatureSwitch.h"
#include "palette/PalettePlacement.h"
#include "palette/PaletteRunner.h"
#include "palette/PaletteState.h"
#include "base/Text.h"
#include "palette/views/PaletteCenter.h"
#include "palette/views/PaletteFeature.h"
#include "palette/views/PaletteListView.h"
#include "PaletteApplication.h"
#include "palette/views/PalettePanel.h"
#include "look/Theme.h"
#include "support/OffscreenApplication.h"
#include "platform/KeyCodes.h"
#include "platform/virtual/VirtualEditor.h"
#include "remap/RemapRule.h"
#include "support/ModelOverDesktop.h"

#include <QApplication>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QMetaObject>
#include <QScreen>
#include <QImage>

#include <gtest/gtest.h>

namespace varnok {
namespace {

using Kind = PaletteItem::Kind;
namespace T = platform::PasteboardType;
// Key codes as the simulated keyboard takes them. kEnter is the keypad's key, distinct from
// KeyCode::returnKey, so both ways of picking get tested.
constexpr std::int64_t kCmd = 55, kShift = 56, kOption = 58, kControl = 59, kC = 8, kV = 9, kEnter = 76;

KeyPalette palette(const std::string& name, std::vector<PaletteItem> items) { return KeyPalette::make(name, std::move(items)); }
PaletteItem text(const std::string& title, const std::string& body) { return PaletteItem::make(Kind::text, title, body); }
PaletteItem open(const std::string& title, std::vector<std::string> targets) {
    return PaletteItem::make(Kind::open, title, {}, std::move(targets));
}
// Items titled 項目 0, 項目 1 and so on. They carry only targets, which keeps the palette without a
// detail column.
std::vector<PaletteItem> opens(int n) {
    std::vector<PaletteItem> out;
    for (int i = 0; i < n; ++i) out.push_back(open("項目 " + std::to_string(i), {"~/x" + std::to_string(i)}));
    return out;
}

// The application base comes before the members, so a QApplication exists by the time m builds the
// core and the center creates widgets.
class PaletteCenterTest : public ::testing::Test, testing::WithApplication {
protected:
    PaletteCenterTest() : m("varnok-palettes", {PaletteFeature::maker()}) {
        editor = &m.desktop.addEditor();
        m.make().load();
    }
    // The core knows the center only as a hand-off, so the cast gets back the concrete type. It
    // works only after the constructor has made and loaded the core.
    PaletteCenter& center() { return *dynamic_cast<PaletteCenter*>(m.core->handoffs().palettes); }
    AppModel& model() { return m.core->model(); }
    void use(std::vector<KeyPalette> list) { model().palettes.set(std::move(list)); }
    // Modifiers go down in the given order and come up in reverse, as on a real keyboard. Pending
    // work is run at the end so that the effect of the key is there for the next check.
    void tap(std::int64_t key, std::vector<std::int64_t> modifiers = {}) {
        for (auto mod : modifiers) m.desktop.press(mod);
        m.desktop.press(key);
        m.desktop.release(key);
        for (auto it = modifiers.rbegin(); it != modifiers.rend(); ++it) m.desktop.release(*it);
        m.clock.runPending();
    }
    platform::Rect frame() { return center().panel()->frame(); }
    // Two conditions, because a closed panel is gone altogether while a pinned one can exist and
    // be hidden.
    bool shown() { return center().panel() && center().panel()->isShown(); }
    // Needs an open palette with a selected item; both pointers are followed unchecked.
    std::string selected() { return center().state()->current()->title; }
    const std::vector<platform::InputRecord>& input() { return editor->input; }
    // Skips other events, such as mouse clicks, and gives null if no key went down. The pointer
    // leads into the editor's list, so it must not be kept over a clear() or further input.
    const platform::InputRecord* firstKeyDown() {
        for (const platform::InputRecord& r : editor->input)
            if (r.event.type == platform::EventType::keyDown) return &r;
        return nullptr;
    }

    testing::ModelOverDesktop m;
    platform::VirtualApp* editor = nullptr;
};

TEST_F(PaletteCenterTest, TheSameKeyClosesAnotherReplacesAnUnknownOneBeeps) {
    KeyPalette a = palette("A", opens(2)), b = palette("B", opens(3));
    use({a, b});
    center().toggle(a.id);
    ASSERT_TRUE(shown());
    EXPECT_EQ(center().state()->palette.id, a.id);
    // The other palette takes the place of the open one without a close in between.
    center().toggle(b.id);
    EXPECT_EQ(center().state()->palette.id, b.id);
    center().toggle(b.id);
    EXPECT_FALSE(center().panel());
    EXPECT_TRUE(m.desktop.sound.played.empty());
    // Only an id that belongs to no palette beeps; the three toggles before it were silent.
    center().toggle(Uuid::random());
    EXPECT_FALSE(center().panel());
    EXPECT_EQ(m.desktop.sound.played, std::vector<std::string>{"beep"});
    EXPECT_EQ(center().name(a.id), "A");
    EXPECT_EQ(center().name(Uuid::random()), "（なし）");
    // The static lookup finds the same name without a center at hand.
    EXPECT_EQ(TargetNames::paletteName(b.id), "B");
}

TEST_F(PaletteCenterTest, WithTheFeatureOffTheOpenOneClosesAndOthersDoNothing) {
    KeyPalette a = palette("A", opens(2)), b = palette("B", opens(2));
    use({a, b});
    center().toggle(a.id);
    m.switches->set(Feature::palette, false);
    // The switch being off does not close A by itself. B's key does nothing, A's own key still
    // closes it, and after that even an unknown id stays silent instead of beeping.
    center().toggle(b.id);
    EXPECT_EQ(center().state()->palette.id, a.id);
    center().toggle(a.id);
    EXPECT_FALSE(center().panel());
    center().toggle(b.id);
    center().toggle(Uuid::random());
    EXPECT_FALSE(center().panel());
    EXPECT_TRUE(m.desktop.sound.played.empty());
}

TEST_F(PaletteCenterTest, SizesFollowTheDetailColumnAndTheMainScreen) {
    // One text item is enough for the detail column, which makes the panel 641 wide and 340 high.
    // Sixty targets have no column: the panel is 340 wide, and its height stops at 560.
    const struct {
        KeyPalette palette;
        double width, height;
    } cases[] = {
        {palette("d", {text("t", "x")}), 641, 340},
        {palette("long", opens(60)), 340, 560},
    };
    for (const auto& c : cases) {
        center().show(c.palette);
        EXPECT_EQ(frame().width, c.width) << c.palette.name;
        EXPECT_EQ(frame().height, c.height) << c.palette.name;
        EXPECT_EQ(center().view()->height(), int(c.height));
    }
    // Without the column a short palette takes its natural height, never under 80.
    for (int n : {0, 1, 3}) {
        // No items, one and three: the first checks the floor of 80, and the bound below that a
        // short list stays lower than a palette with the column.
        center().show(palette("few", opens(n)));
        EXPECT_EQ(frame().width, 340);
        EXPECT_EQ(frame().height, std::max(80, center().view()->naturalHeight()));
        EXPECT_LT(frame().height, 340);
    }

    // A 300-point main screen cuts a detail palette to 284, on whichever screen it opens.
    platform::Display small = m.desktop.screens.list[0];
    // The available height is 300, and 8 points are kept free at the top and the bottom: 300 - 16
    // = 284.
    small.visibleFrame = {0, 25, 1440, 300};
    m.desktop.screens.list = {small};
    center().show(palette("d", {text("t", "x")}));
    EXPECT_EQ(frame().height, 284);
}

TEST_F(PaletteCenterTest, ThePointerAtTheRightEdgeAndTheStoredPosition) {
    KeyPalette p = palette("long", opens(60));
    use({p});
    // One point from the right edge, so a panel beside the pointer would leave the screen and has
    // to be pushed back on both axes.
    m.desktop.moveMouse({1439, 400});
    center().toggle(p.id);
    // The panel is 340 by 560 and keeps 8 points from the edges: 1440 - 340 - 8 = 1092 across, and
    // 900 - 560 - 8 = 332 down.
    EXPECT_EQ(frame(), (platform::Rect{1092, 332, 340, 560}));
    center().close();
    const auto stored = m.services.defaults.dictionary("palettePositions");
    ASSERT_TRUE(stored);
    // Closing stores the place with y counted from the bottom of the 900-point screen, so 332 from
    // the top is kept as 568.
    EXPECT_EQ((*stored)[p.id.string()], Json::array({1092.0, 900.0 - 332.0}));
}

TEST_F(PaletteCenterTest, CenterUsesTheMainScreenAndLastTheDraggedPlace) {
    KeyPalette p = palette("p", opens(3));
    use({p});
    platform::Display right = m.desktop.screens.list[0];
    right.id = 2;
    right.frame = {1440, 0, 1920, 1080};
    right.visibleFrame = {1440, 0, 1920, 1080};
    m.desktop.screens.list.push_back(right);
    // The pointer is on the second screen, which "center" must ignore.
    m.desktop.moveMouse({2000, 500});
    m.services.defaults.set("palettePlacement", std::string("center"));
    center().toggle(p.id);
    const platform::Rect c = frame();
    // Half the main screen's width less half the panel's, 720 - 170 = 550. Vertically the middle
    // is that of the available area, which begins at 25 and is 875 high.
    EXPECT_EQ(c.x, 720 - 170);
    EXPECT_EQ(c.y, 25 + 875 / 2.0 - c.height / 2);
    center().close();

    // Placed by the pointer, dragged by the title strip, then reopened where it was left.
    m.services.defaults.set("palettePlacement", std::string("mouse"));
    m.desktop.moveMouse({100, 100});
    center().toggle(p.id);
    // The panel opens two points to the right of the pointer.
    EXPECT_EQ(frame().x, 102);
    // The press lands on the title strip. The pointer then travels 300 across and 200 down, and
    // the panel by the same amount: 102 becomes 402.
    m.desktop.moveMouse({150, 110});
    m.desktop.mouseDown(platform::MouseButton::left);
    m.desktop.moveMouse({450, 310});
    m.desktop.mouseUp(platform::MouseButton::left);
    EXPECT_EQ(frame().x, 402);
    EXPECT_EQ(frame().y, 302);
    tap(KeyCode::escape);
    m.services.defaults.set("palettePlacement", std::string("last"));
    // Moved well away, so that a panel placed by the pointer could not pass for one reopened at
    // its last place.
    m.desktop.moveMouse({700, 700});
    center().toggle(p.id);
    EXPECT_EQ(frame().x, 402);
    EXPECT_EQ(frame().y, 302);
    center().close();

    // A position on a screen that has gone opens inside the main one.
    PalettePlaces::save(m.services.defaults, p.id, {3000, 900 - 500});
    m.desktop.screens.list.pop_back();
    center().toggle(p.id);
    EXPECT_EQ(frame().x, 1440 - 340 - 8);
    EXPECT_EQ(frame().y, 500);
}

// The panel open as the program quits keeps its place through the quit's own steps, while
// everything still stands: an end that skips the teardown keeps it too.
TEST_F(PaletteCenterTest, AnOpenPanelKeepsItsPlaceAsTheProgramQuits) {
    KeyPalette p = palette("p", opens(3));
    use({p});
    m.desktop.moveMouse({100, 100});
    center().toggle(p.id);
    ASSERT_TRUE(shown());
    // Nothing is stored while the panel is merely open, so the place found later can only have
    // come from the quit.
    ASSERT_FALSE(PalettePlaces::saved(m.services.defaults, p.id));
    const platform::Rect at = frame();

    // Raises the quit signal by name without ending the event loop. With a direct connection this
    // returns only after the handlers have run.
    ASSERT_TRUE(QMetaObject::invokeMethod(QCoreApplication::instance(), "aboutToQuit", Qt::DirectConnection));
    EXPECT_FALSE(shown());
    const auto kept = PalettePlaces::saved(m.services.defaults, p.id);
    ASSERT_TRUE(kept);
    // Only x is compared directly, since the stored y counts from the bottom.
    EXPECT_EQ(kept->x, at.x);
}

TEST_F(PaletteCenterTest, TheKeysOfThePanel) {
    KeyPalette p = palette("p", {open("Alpha", {"~/a"}), PaletteItem::make(Kind::header, "h"), open("beta", {"~/b"}),
                                 text("Gamma", "g {日時:yyyy}")});
    use({p});
    center().toggle(p.id);
    // Down from Alpha skips the header; two steps up from beta pass Alpha and wrap round to the
    // last item.
    tap(KeyCode::downArrow);
    EXPECT_EQ(selected(), "beta");
    tap(KeyCode::upArrow);
    tap(KeyCode::upArrow);
    EXPECT_EQ(selected(), "Gamma");
    m.clock.advance(1);
    tap(0x05);   // "g"
    EXPECT_EQ(selected(), "Gamma");
    // A second without a key ends the typed text. Otherwise "b" would make "gb", which matches
    // nothing, and the selection would stay on Gamma.
    m.clock.advance(1);
    tap(0x0B);   // "b"
    EXPECT_EQ(selected(), "beta");

    // ⌥⌘C and ⌃C are not the palette's: no copy, the panel stays.
    const auto before = m.desktop.pasteboard.changeCount();
    tap(kC, {kCmd, kOption});
    tap(kC, {kControl});
    EXPECT_TRUE(shown());
    EXPECT_EQ(m.desktop.pasteboard.changeCount(), before);

    // ⇧⌘C copies like ⌘C, closes and names the item.
    tap(kC, {kShift, kCmd});
    EXPECT_FALSE(center().panel());
    // The target is copied as entered; that "~/b" does not exist plays no part in a copy.
    EXPECT_EQ(m.desktop.pasteboard.string(), std::optional<std::string>("~/b"));
    ASSERT_FALSE(m.toast.shown.empty());
    EXPECT_EQ(m.toast.shown.back(), (std::pair<std::string, std::string>{"コピーしました", "beta"}));

    // Esc closes; keypad Enter picks; the application in front saw none of it.
    center().toggle(p.id);
    tap(KeyCode::escape);
    EXPECT_FALSE(center().panel());
    // Arrows, letters and shortcuts were all tapped while the panel was open, and none of them may
    // show up in the editor's input.
    EXPECT_FALSE(firstKeyDown());
    EXPECT_EQ(m.desktop.workspace.front()->info.bundleID, editor->info.bundleID);
    center().toggle(p.id);
    // Reopening starts at the first item again, so the pick is Alpha, whose target does not exist.
    // That leads to the beep and the failed notice below.
    tap(kEnter);
    EXPECT_FALSE(center().panel());
    m.clock.advance(1);
    EXPECT_EQ(m.desktop.sound.played, std::vector<std::string>{"beep"});   // "~/a" names nothing
    EXPECT_EQ(model().notice.get()->text, "「Alpha」の ~/a が見つかりませんでした");
    EXPECT_TRUE(model().notice.get()->failed);
}

TEST_F(PaletteCenterTest, ACopyWithNothingToCopyBeepsAndStays) {
    KeyPalette p = palette("p", {PaletteItem::make(Kind::macro, "m"), open("none", {})});
    use({p});
    center().toggle(p.id);
    // A macro has no text to copy, and neither has an item without targets. Each attempt beeps
    // once and leaves the panel open.
    tap(kC, {kCmd});
    tap(KeyCode::downArrow);
    tap(kC, {kCmd});
    EXPECT_TRUE(shown());
    EXPECT_EQ(m.desktop.sound.played.size(), 2u);
}

TEST_F(PaletteCenterTest, APickPastesAMarkedCommandVAndGivesTheUsersContentsBack) {
    // A rule on ⌘V that the paste must not meet.
    RemapRule rule = RemapRule::make(true, kV, SideMod::lcmd, RemapTrigger::press);
    // The rule turns left ⌘V into ⌘ with key 6. The tap that follows shows that it is in force,
    // without which the later check on the paste would prove nothing.
    rule.target.key = KeyCombo{6, KeyCombo::command};
    model().saveRule(rule);
    tap(kV, {kCmd});
    ASSERT_TRUE(firstKeyDown());
    EXPECT_EQ(firstKeyDown()->event.keyCode, 6) << "the rule takes the user's own ⌘V";
    // Cleared so that the next key down found is the paste's own.
    editor->input.clear();

    // Two items, the first in two forms, so that the restore is checked for the number of items
    // and for each type.
    m.desktop.pasteboard.copyFromOtherApp({platform::PasteboardItem{{{T::string, "mine"}, {"public.html", "<b>mine</b>"}}},
                                           platform::PasteboardItem{{{"public.png", "PNG"}}}});
    const auto mine = m.desktop.pasteboard.items();
    KeyPalette p = palette("p", {text("日付", "今日は {日時:yyyy}")});
    use({p});
    center().toggle(p.id);
    // Taken before the key, as the date in the text has to be that of the pick and not of the
    // paste a moment later.
    const TimePoint picked = m.clock.now();
    tap(KeyCode::returnKey);
    EXPECT_FALSE(center().panel());
    // Nothing at 0.109 seconds and a key at 0.111: the two checks close in on a delay of about
    // 0.11.
    m.clock.advance(0.109);
    EXPECT_FALSE(firstKeyDown());
    m.clock.advance(0.002);
    ASSERT_TRUE(firstKeyDown());
    const platform::InputRecord& down = *firstKeyDown();
    EXPECT_EQ(down.event.type, platform::EventType::keyDown);
    // Still V and not 6: the marked event went past the rule that changed the user's own ⌘V.
    EXPECT_EQ(down.event.keyCode, kV);
    EXPECT_TRUE(down.marked);
    const std::string expected = "今日は " + formatDate(picked, "yyyy", "en_US_POSIX");
    EXPECT_EQ(m.desktop.pasteboard.string(), std::optional<std::string>(expected));
    EXPECT_EQ(editor->editor->text(), expected);
    m.clock.advance(0.35);
    EXPECT_EQ(m.desktop.pasteboard.items(), mine);
}

TEST_F(PaletteCenterTest, APinnedPickHidesAndComesBackWithoutTheKeys) {
    KeyPalette p = palette("p", {text("a", "A"), text("b", "B")});
    use({p});
    center().toggle(p.id);
    center().state()->pinned.set(true);
    tap(KeyCode::returnKey);
    // A pinned panel is only hidden for the paste; the object, and its state with it, stays alive.
    ASSERT_TRUE(center().panel());
    EXPECT_FALSE(center().panel()->isShown());
    m.clock.advance(0.2);
    EXPECT_EQ(editor->editor->text(), "A");
    // By now 0.67 seconds have passed since the pick and the panel is still away; 0.02 later it is
    // back, well after the paste.
    m.clock.advance(0.47);
    EXPECT_FALSE(center().panel()->isShown());
    m.clock.advance(0.02);
    EXPECT_TRUE(center().panel()->isShown());
    // Shown without becoming the key window, or it would take the user's typing away from the
    // application.
    EXPECT_FALSE(center().panel()->isKey());
    // Keys go to the application again, and a click into it leaves the pinned panel.
    editor->input.clear();
    tap(0x00);
    EXPECT_TRUE(firstKeyDown());
    m.desktop.moveMouse({5, 890});
    m.desktop.mouseDown(platform::MouseButton::left);
    m.desktop.mouseUp(platform::MouseButton::left);
    m.clock.runPending();
    EXPECT_TRUE(shown());
}

TEST_F(PaletteCenterTest, AClickIntoAnotherApplicationClosesAnUnpinnedPanel) {
    KeyPalette p = palette("p", opens(2));
    use({p});
    // Opens the panel in the middle of the screen, far from the later click near the lower left
    // corner.
    m.desktop.moveMouse({700, 400});
    center().toggle(p.id);
    m.desktop.moveMouse({5, 890});
    m.desktop.mouseDown(platform::MouseButton::left);
    m.desktop.mouseUp(platform::MouseButton::left);
    m.clock.runPending();
    EXPECT_FALSE(center().panel());
}

TEST_F(PaletteCenterTest, ARestingPointerDoesNotSelectAMovedOneDoes) {
    KeyPalette p = palette("p", opens(5));
    use({p});
    // Set before the opening, since the place of the pointer at that moment is what later hovers
    // are measured against.
    m.desktop.moveMouse({300, 200});
    center().toggle(p.id);
    const QRect third = *center().view()->rows()->rowRect(p.items[2].id);
    // The row's rectangle is relative to the list, so it is mapped to the view first and then
    // moved by the panel's origin to give a point on the screen.
    const QPoint inView = center().view()->rows()->mapTo(center().view(), third.center());
    const platform::Point over{frame().x + inView.x(), frame().y + inView.y()};
    // Reports the third row as hovered while the pointer is still where it was at the opening, as
    // when a panel appears under a resting pointer. The selection has to stay on the first item.
    center().view()->hoverAt(inView, {300, 200});
    EXPECT_EQ(selected(), "項目 0");
    m.desktop.moveMouse(over);
    EXPECT_EQ(selected(), "項目 2");
}

TEST_F(PaletteCenterTest, WhereKeysReachNoApplicationATextPickStaysOnTheClipboard) {
    // A runner and a center of the test's own, beside the model's, as the option below is set when
    // a center is built. The runner comes first because the center's services refer to it.
    PaletteRunner runner({m.clock, *m.steps, m.desktop.workspace, m.services.apps, m.services.files});
    PaletteCenter::Services s{m.clock, *m.switches, m.services.defaults, runner};
    s.screens = &m.desktop.screens;
    s.pointer = &m.desktop;
    s.windows = &m.desktop.ownWindows;
    s.sound = &m.desktop.sound;
    s.clipboard = &m.desktop.pasteboard;
    s.toast = [this]() -> Toast* { return &m.toast; };
    // The one setting under test: no ⌘V is sent, so the text itself has to be left for the user to
    // paste.
    s.pasteWithKeys = false;
    PaletteCenter desk(std::move(s));
    KeyPalette p = palette("p", {text("挨拶", "こんにちは {日時:yyyy}")});
    // Given directly, since this center is not fed by the model.
    desk.setPalettes({p});
    const TimePoint picked = m.clock.now();
    desk.toggle(p.id);
    tap(KeyCode::returnKey);
    EXPECT_FALSE(desk.panel());
    m.clock.advance(1);
    // After a full second the text is still there; in this mode the earlier contents are not put
    // back, or there would be nothing to paste.
    EXPECT_EQ(m.desktop.pasteboard.string(), std::optional<std::string>("こんにちは " + formatDate(picked, "yyyy", "en_US_POSIX")));
    EXPECT_EQ(m.toast.shown.back(), (std::pair<std::string, std::string>{"コピーしました", "挨拶"}));
    EXPECT_EQ(firstKeyDown(), nullptr);
}

TEST_F(PaletteCenterTest, TheSnapshotDrawsTheSamplePaletteWithItsSecondItemSelected) {
    const auto path = m.root / "palettedetail.png";
    // The drawing takes its output path from the environment, so this must be set before draw is
    // called.
    m.services.env.set("VARNOK_SNAPSHOT", path.string());
    const SnapshotMode* mode = m.core->snapshotMode("palettedetail");
    ASSERT_TRUE(mode);
    // Starts at a value that is not success, so a callback that is never called fails the test as
    // well.
    int status = -1;
    mode->draw("palettedetail", [&](int s) { status = s; });
    EXPECT_EQ(status, 0);
    const QImage image(QString::fromStdString(path.string()));
    // The image is 24 points larger each way than the 641 by 340 panel with a detail column.
    EXPECT_EQ(image.width(), 641 + 24);
    EXPECT_EQ(image.height(), 340 + 24);
}

// A panel that a desktop framed (the offscreen platform frames a window that asks for a frame) is
// moved so that the frame too keeps 8 points inside the screen's available area, near its bottom
// right corner as near its top left one.
TEST(PalettePanelFrame, TheDesktopsFrameStaysInsideTheScreen) {
    // This test has no fixture to create the application, and widgets cannot exist without one.
    testing::ensureApplication();
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    for (Look look : {Look::light, Look::dark}) {
        Theme::force(look);
        // QRect's right() and bottom() are the last pixel inside, so 1 is added to get the real
        // edge. Both corners are where a bare 340 by 200 panel just keeps its 8 points; any frame
        // around it would break the margin unless the panel moves.
        for (QPoint corner : {QPoint(area.right() + 1 - 8 - 340, area.bottom() + 1 - 8 - 200), QPoint(area.left() + 8, area.top() + 8)}) {
            PalettePanel panel(nullptr);
            // Undoes the panel's frameless, translucent setup so that the platform gives it a
            // frame.
            panel.setWindowFlag(Qt::FramelessWindowHint, false);
            panel.setAttribute(Qt::WA_TranslucentBackground, false);
            // Shown before it is placed, with the events processed, so that the frame is already
            // there to be taken into account.
            panel.orderFront(false);
            QApplication::processEvents();
            panel.place({double(corner.x()), double(corner.y()), 340, 200});
            QApplication::processEvents();
            const QRect frame = panel.frameGeometry();
            // Without a frame the remaining checks would pass trivially, so the test stops here
            // instead.
            ASSERT_NE(frame, panel.geometry()) << "the platform frames it";
            EXPECT_TRUE(area.adjusted(8, 8, -8, -8).contains(frame))
                << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height();
            EXPECT_EQ(panel.frame().x, panel.pos().x()) << "the panel's own frame follows";
            // Making room for the frame may move the panel but not shrink it.
            EXPECT_EQ(panel.size(), QSize(340, 200));
        }
    }
    // The forced look is shared by the whole process, so it is released for the tests that follow.
    Theme::force(std::nullopt);
}

} // namespace
} // namespace varnok
