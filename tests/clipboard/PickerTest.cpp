/*
 * Checks the clipboard picker from its parts up to the whole: the filter and the time texts as
 * plain functions, then the panel driven by simulated keys and mouse, and its drawing in both
 * looks. In the fixture tests a copy made by another application enters the history as the clock
 * advances, toggle() opens the picker over it, and taps move the selection, type into the query,
 * paste or copy. Results are read from the centre, the pasteboard, the editor's input and the
 * sounds played. The clock is simulated, so nothing delayed happens until a test advances it or
 * runs what is pending.
 */
#include "ClipboardFixture.h"

#include "base/L10n.h"
#include "base/Text.h"
#include "clipboard/ClipboardRelative.h"
#include "clipboard/ClipboardState.h"
#include "clipboard/views/ClipboardCenter.h"
#include "clipboard/views/ClipboardFeature.h"
#include "clipboard/views/ClipboardListView.h"
#include "clipboard/views/ClipboardPanel.h"
#include "clipboard/views/ClipboardPreview.h"
#include "platform/KeyCodes.h"
#include "support/ModelOverDesktop.h"

#include "look/Theme.h"

#include <QImage>
#include <QPixmap>

#include <gtest/gtest.h>

namespace varnok {
namespace {

using testing::clipText;
namespace T = platform::PasteboardType;

// Reduces entries to strings that can be compared in order; a picture is represented by its title,
// as the tests give it no text.
std::vector<std::string> texts(const std::vector<ClipItem>& list) {
    std::vector<std::string> out;
    for (const ClipItem& i : list) out.push_back(i.kind == ClipItem::Kind::image ? i.title() : i.text);
    return out;
}

TEST(ClipboardFilter, Words) {
    ClipItem picture;
    picture.kind = ClipItem::Kind::image;
    picture.width = 640;
    picture.height = 480;
    const std::vector<ClipItem> list{clipText("請求書 12月分"), clipText("カタカナのメモ"), clipText("Hello World"), picture};
    using V = std::vector<std::string>;
    // The query is split at spaces, the ideographic U+3000 included, and each word must occur in
    // the entry as one run. So "請求書 1月" misses "請求書 12月分", where 1 is followed by 2, while "請求書
    // 12月" finds it. A query of spaces alone has no words and keeps the whole list in its order. A
    // picture is searched by its title.
    struct Case {
        const char* query;
        V expect;
    } cases[] = {
        {"かたかな", {"カタカナのメモ"}},
        {"請求書 1月", {}},
        {"請求書 12月", {"請求書 12月分"}},
        {"請求書\u300012月", {"請求書 12月分"}},
        {"hello", {"Hello World"}},
        {"\uff48\uff45\uff4c\uff4c\uff4f", {"Hello World"}},
        {" \u3000 ", {"請求書 12月分", "カタカナのメモ", "Hello World", picture.title()}},
        {"640", {picture.title()}},
    };
    for (const Case& c : cases) EXPECT_EQ(texts(ClipboardState::filter(list, c.query)), c.expect) << c.query;
}

// Case and width only, and hiragana as katakana: compatibility characters that are
// neither a width nor a case form stay themselves.
TEST(ClipboardFilter, FoldsCaseAndWidthAndNothingElse) {
    const std::vector<ClipItem> list{clipText("①番の議題"), clipText("㌔の道"), clipText("ﾃﾞｰﾀ ＡＢＣ"),
                                     clipText("Straße"), clipText("ｶﾀｶﾅ"), clipText("1 番目")};
    using V = std::vector<std::string>;
    // Entry and query are folded alike. In ﾃﾞｰﾀ the kana and its mark are two characters that must
    // become the single デ of the query; ＳＴＲＡＳＳＥ becomes strasse, and so does Straße.
    struct Case {
        const char* query;
        V expect;
    } cases[] = {
        {"1", {"1 番目"}},                     // ① is no 1
        {"①", {"①番の議題"}},
        {"キロ", {}},                          // ㌔ is no キロ
        {"㌔", {"㌔の道"}},
        {"データ", {"ﾃﾞｰﾀ ＡＢＣ"}},            // half-width kana with its voiced mark
        {"abc", {"ﾃﾞｰﾀ ＡＢＣ"}},              // full-width letters, either case
        {"ＳＴＲＡＳＳＥ", {"Straße"}},          // full case folding: ß is ss
        {"かたかな", {"ｶﾀｶﾅ"}},                  // hiragana as katakana, half-width too
    };
    for (const Case& c : cases) EXPECT_EQ(texts(ClipboardState::filter(list, c.query)), c.expect) << c.query;
}

TEST(ClipboardRelativeTest, Texts) {
    // Today's and an earlier day's 9:05 in the process's own zone.
    const TimePoint now = 1'800'000'000;
    // Seconds since local midnight, read through formatDate so that the test holds in whatever
    // zone it runs: 9:05:00 gives 32700.
    const auto clock = [&](TimePoint t) {
        return std::stoi(formatDate(t, "H")) * 3600 + std::stoi(formatDate(t, "m")) * 60 + std::stoi(formatDate(t, "s"));
    };
    // Takes the time of day off now and puts 9:05 in its place. In UTC now is 8:00, so this moment
    // lies 3900 seconds ahead of it; being on the same day is what counts, and the text is still
    // the time.
    const TimePoint today = now - clock(now) + 9 * 3600 + 5 * 60;
    EXPECT_EQ(ClipboardRelative::text(today, now), "9:05");
    TimePoint march = 1'772'874'300;   // 2026-03-07 09:05 UTC
    // Moves the moment to 9:05 local time on its local day. At UTC+9 it is 18:05 there, so nine
    // hours come off.
    march -= clock(march) - (9 * 3600 + 5 * 60);
    // West of UTC the local day can be the 6th: at UTC-10 the moment is 23:05 on the 6th, moved to
    // 9:05 that day, and needs a day added. Comparing the days as strings works because those
    // around the 7th have one digit.
    if (formatDate(march, "d") != "7") march += (formatDate(march, "d") < "7" ? 86400 : -86400);
    // This day lies in the year before now, and the short text still gives only month and day.
    EXPECT_EQ(ClipboardRelative::text(march, now), "3/7");
    EXPECT_EQ(ClipboardRelative::full(march), "3月7日 9:05");
}

// Unlike the pane's fixture, this one starts the model in its constructor, with an editor already
// on the desktop to receive what is pasted. Each test therefore begins with a running, empty
// history.
class PickerTest : public ::testing::Test, testing::WithApplication {
protected:
    PickerTest() : m("varnok-picker", {ClipboardFeature::maker()}) {
        m.desktop.addEditor();
        m.make();
        history().update();
    }
    ClipboardHistory& history() { return *dynamic_cast<ClipboardHistory*>(m.core->modelLinks().clipboard); }
    ClipboardCenter& center() { return *dynamic_cast<ClipboardCenter*>(m.core->handoffs().clipboard); }
    // Advancing the clock gives the history time to notice the new pasteboard content; two copies
    // without it would leave only the second to be found.
    void copy(const std::string& s) {
        m.desktop.pasteboard.copyFromOtherApp({platform::PasteboardItem{{{T::string, s}}}});
        m.clock.advance(0.5);
    }
    // Holds the modifier around the whole key stroke, then runs what the keys have set off. The
    // default of -1 means no modifier; the check is for 0 or more, so a key code of 0 would still
    // count as one.
    void tap(std::int64_t key, std::int64_t modifier = -1) {
        if (modifier >= 0) m.desktop.press(modifier);
        m.desktop.press(key);
        m.desktop.release(key);
        if (modifier >= 0) m.desktop.release(modifier);
        m.clock.runPending();
    }
    // Needs an open picker with a selected entry, since both pointers are followed unchecked.
    std::string current() { return center().state()->current()->text; }

    testing::ModelOverDesktop m;
};

// Typed on and back, over entries that change between two letters: at every step the picker
// shows what the filter rule gives over the history as it is now, also where a longer word no
// longer holds the shorter (a voicing mark joins the letter before it).
TEST_F(PickerTest, EveryLetterShowsWhatTheFilterGives) {
    history().items.set({clipText("ガイド"), clipText("かいぎ 12月"), clipText("会議 1月"), clipText("ｶｲｷﾞ")});
    ClipboardState state(history());
    struct Step {
        const char* query;
        std::vector<ClipItem> items;   // set before the query when not empty
    };
    // The first two steps show why a longer query may not just narrow the previous result: か
    // leaves out ガイド, and が must bring it back. The two equal queries in a row change only the
    // entries, so the list has to follow the history without any typing.
    const Step steps[] = {
        {"か", {}},
        {"が", {}},   // か and a combining voicing mark: ガ, which holds no カ
        {"かい", {}},
        {"かいぎ", {}},
        {"かいぎ 1", {}},
        {"かいぎ 12", {}},
        {"かいぎ 12", {clipText("かいぎ 12日"), clipText("かいぎ 2月")}},
        {"かいぎ 12月", {}},
        {"かいぎ 1", {}},
        {"1", {}},
        {"", {}},
    };
    for (const Step& step : steps) {
        // The entries go in before the query, so a step with both is seen in its final state. An
        // empty list means keep the present entries, so a step cannot empty the history.
        if (!step.items.empty()) history().items.set(step.items);
        state.query.set(step.query);
        // The filter itself is the measure, run afresh over the whole history, so each step needs
        // no list written by hand.
        EXPECT_EQ(texts(state.shown()), texts(ClipboardState::filter(history().items.get(), step.query))) << step.query;
    }
    // An entry whose text changed under the same id is folded again.
    std::vector<ClipItem> items = history().items.get();
    // The first entry is かいぎ 12日 here and matches. Its text then becomes かいぎ 3日 under the same id,
    // so 12日 must find nothing; a folded text remembered by id alone would still match.
    state.query.set("12");
    items[0].text = "かいぎ 3日";
    history().items.set(items);
    state.query.set("12日");
    EXPECT_TRUE(state.shown().empty());
    // Now the query stays and only the entry changes, which must be enough to bring it into the
    // list.
    items[0].text = "12日";
    history().items.set(items);
    EXPECT_EQ(texts(state.shown()), std::vector<std::string>{"12日"});
}

TEST_F(PickerTest, OpensOverThePointersScreenAndMovesWithinTheList) {
    EXPECT_EQ(ClipboardCenter::placement(m.desktop.screens.list, m.desktop.screens.mainDisplay(), {720, 450}),
              (platform::Rect{360, 155, 720, 440}));
    platform::Display second;
    second.frame = {1440, 0, 1000, 800};
    second.visibleFrame = {1440, 0, 1000, 800};
    // The pointer at x 1500 is on the second display. Across, (1000 - 720) / 2 = 140 from its left
    // edge at 1440 gives 1580; down, 100 is left above and 260 below, so the panel sits higher
    // than the middle.
    EXPECT_EQ(ClipboardCenter::placement({m.desktop.screens.list[0], second}, m.desktop.screens.list[0], {1500, 10}),
              (platform::Rect{1580, 100, 720, 440}));
    // No screen under the pointer: the main one.
    EXPECT_EQ(ClipboardCenter::placement(m.desktop.screens.list, m.desktop.screens.list[0], {-50, -50}).x, 360);

    // The newest copy heads the list, so the order is three, two, one and the picker opens on
    // "three".
    for (const char* s : {"one", "two", "three"}) copy(s);
    center().toggle();
    ASSERT_NE(center().panel(), nullptr);
    EXPECT_TRUE(center().panel()->isShown());
    EXPECT_EQ(center().panel()->frame(), (platform::Rect{360, 155, 720, 440}));
    EXPECT_EQ(current(), "three");
    tap(KeyCode::upArrow);
    EXPECT_EQ(current(), "three");
    // One step more than the list has: three to two, two to one, and the last press stays at "one"
    // instead of wrapping round.
    tap(KeyCode::downArrow);
    tap(KeyCode::downArrow);
    tap(KeyCode::downArrow);
    EXPECT_EQ(current(), "one");
    // Typing filters; the hidden selection gives way to the first shown.
    tap(KeyCode::t);
    EXPECT_EQ(center().state()->query.get(), "t");
    EXPECT_EQ(current(), "three");
    // "two" and "three" hold a t, "one" does not.
    EXPECT_EQ(center().view()->countText(), L("%@件", "2"));
    // The picker takes the keys while it is open; none may reach the editor behind it as text.
    EXPECT_TRUE(m.desktop.editor()->text().empty());

    center().toggle();
    EXPECT_EQ(center().panel(), nullptr);
}

TEST_F(PickerTest, ReturnPastesIntoTheFrontApplication) {
    copy("older");
    copy("newest");
    center().toggle();
    tap(KeyCode::downArrow);
    tap(KeyCode::returnKey);
    EXPECT_EQ(center().panel(), nullptr);
    // The number of events the editor has had so far, taken once the panel is closed but before
    // the delayed paste, so that input[before] is the first event of the paste.
    const std::size_t before = m.desktop.workspace.app(platform::VirtualDesktop::kEditorBundleID)->input.size();
    // The chosen text reaches the pasteboard between 79 and 81 ms after the panel closes: just
    // before that, it still holds the newest copy.
    m.clock.advance(0.079);
    EXPECT_EQ(m.desktop.pasteboard.string(), std::optional<std::string>("newest"));
    m.clock.advance(0.002);
    EXPECT_EQ(m.desktop.pasteboard.string(), std::optional<std::string>("older"));
    const auto& input = m.desktop.workspace.app(platform::VirtualDesktop::kEditorBundleID)->input;
    ASSERT_GT(input.size(), before);
    const platform::InputRecord& down = input[before];
    EXPECT_EQ(down.event.type, platform::EventType::keyDown);
    EXPECT_EQ(down.event.keyCode, KeyCode::v);
    EXPECT_TRUE(down.marked);
    // Masks the four modifiers out of the flags, so that other bits, such as which side's key is
    // held, do not matter: command must be down and the rest up.
    EXPECT_EQ(down.event.flags & (platform::EventFlags::command | platform::EventFlags::shift |
                                  platform::EventFlags::option | platform::EventFlags::control),
              platform::EventFlags::command);
    EXPECT_EQ(m.desktop.workspace.front()->info.bundleID, platform::VirtualDesktop::kEditorBundleID);
}

TEST_F(PickerTest, CommandCCopiesOrBeeps) {
    center().toggle();
    // With nothing to copy the picker beeps and stays open, whereas a successful copy closes it.
    tap(KeyCode::c, KeyCode::leftCommand);   // an empty list
    EXPECT_NE(center().panel(), nullptr);
    EXPECT_EQ(m.desktop.sound.played, std::vector<std::string>{"beep"});
    EXPECT_EQ(center().view()->emptyText(), L("まだ何もコピーしていません"));
    EXPECT_EQ(center().view()->countText(), L("%@件", "0"));
    center().close();

    copy("copied text");
    center().toggle();
    // No entry holds a z, so the list is empty for another reason than before and must say so in
    // other words. Deleting the letter brings the entry back for the copy that follows.
    tap(KeyCode::z);
    EXPECT_EQ(center().view()->emptyText(), L("当てはまるものはありません"));
    tap(KeyCode::deleteKey);
    tap(KeyCode::c, KeyCode::leftCommand);
    EXPECT_EQ(center().panel(), nullptr);
    ASSERT_FALSE(m.toast.shown.empty());
    EXPECT_EQ(m.toast.shown.back(), (std::pair<std::string, std::string>{L("コピーしました"), "copied text"}));
    // Copying only fills the pasteboard; unlike Return it must not type into the editor.
    EXPECT_TRUE(m.desktop.editor()->text().empty());

    // A picture whose file is gone.
    m.desktop.pasteboard.copyFromOtherApp({platform::PasteboardItem{{{T::png, testing::ClipboardFixture::png(2, 2)}}}});
    m.clock.advance(0.5);
    // The picture is the newest entry, so it is at the front. Only its file is removed: the entry
    // stays listed, and copying it fails at the missing data.
    std::filesystem::remove(*history().imageURL(history().items->front()));
    center().toggle();
    tap(KeyCode::c, KeyCode::leftCommand);
    EXPECT_NE(center().panel(), nullptr);
    // One beep from the empty list and one from this picture; the successful copy in between made
    // none.
    EXPECT_EQ(m.desktop.sound.played.size(), 2u);
    // Its preview shows only the line.
    EXPECT_FALSE(center().view()->preview()->showsPicture());
    EXPECT_FALSE(center().view()->preview()->metadataText().empty());
}

TEST_F(PickerTest, ClosesOnAClickElsewhereAndBeepsWhenOff) {
    copy("a");
    center().toggle();
    // Well outside the panel, whose left edge is at 360 and top at 155.
    m.desktop.moveMouse({5, 5});
    m.desktop.mouseDown(platform::MouseButton::left);
    m.desktop.mouseUp(platform::MouseButton::left);
    m.clock.runPending();
    EXPECT_EQ(center().panel(), nullptr);

    m.switches->set(Feature::clipboard, false);
    center().toggle();
    EXPECT_EQ(center().panel(), nullptr);
    // The single beep comes from opening while switched off, so this also shows that closing by
    // the click was silent.
    EXPECT_EQ(m.desktop.sound.played, std::vector<std::string>{"beep"});
}

// The whole stack is drawn on Theme.surface: the rows' empty room, the preview and
// the bars, in both looks.
TEST_F(PickerTest, TheListAndThePreviewLieOnTheSurfaceInBothLooks) {
    copy("一つ目の文");
    copy("二つ目の文");
    for (Look look : {Look::light, Look::dark}) {
        SCOPED_TRACE(look == Look::light ? "light" : "dark");
        // Forced before the picker is opened, so that the view is made in the look under test.
        Theme::force(look);
        center().toggle();
        ClipboardListView& view = *center().view();
        view.resize(view.size());
        const QImage shot = view.grab().toImage();
        const QColor surface = Theme::surface.resolve(look);
        // The points are in the view's own units and the image in device pixels: at a ratio of 2,
        // (170, 330) is read at (340, 660).
        const double scale = shot.devicePixelRatio();
        // Below the rows in the list column, below the text in the preview, and in the filter bar.
        for (QPoint at : {QPoint(170, 330), QPoint(540, 300), QPoint(360, 20)}) {
            const QColor got = shot.pixelColor(int(at.x() * scale), int(at.y() * scale));
            EXPECT_EQ(got.rgb(), surface.rgb()) << at.x() << "," << at.y() << " " << got.name().toStdString();
        }
        // Closes the picker, so that the next look gets a newly opened one.
        center().toggle();
    }
    // The forced look belongs to Theme, not to this fixture, and would otherwise stay dark for
    // tests that run later in the same process.
    Theme::force(std::nullopt);
}

// The separator belongs to the application's name: without one the line is the date alone, with no
// leading "・".
TEST(ClipboardPreviewTest, MetadataWithoutAnApplication) {
    ClipItem item = clipText("x");
    item.at = 1'800'000'000;
    EXPECT_EQ(ClipboardPreview::metadata(item), ClipboardRelative::full(item.at));
    item.app = "Editor";
    EXPECT_EQ(ClipboardPreview::metadata(item), "Editor・" + ClipboardRelative::full(item.at));
}

} // namespace
} // namespace varnok
