// The library's sheets and views: what the user sees and what each button hands over; copied steps
// on Qt's clipboard.

#include "base/VirtualClock.h"
#include "look/ActionButton.h"
#include "look/ChoiceTiles.h"
#include "look/LookFixture.h"
#include "macro/MacroFile.h"
#include "macro/views/AddMacroSheet.h"
#include "macro/views/GroupSheet.h"
#include "macro/views/MacroHistorySheet.h"
#include "macro/views/MacroRunHistory.h"
#include "macro/views/RecordingBar.h"
#include "platform/qt/DesktopPasteboard.h"
#include "support/OffscreenApplication.h"
#include "support/SheetChecks.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMimeData>
#include <QTest>

#include <algorithm>

namespace varnok {
namespace {

class LibraryViewsTest : public looktest::LookTest {
protected:
    void SetUp() override {
        // Qt needs its application object before any widget exists, so this comes before the base
        // class's set-up.
        testing::ensureApplication();
        LookTest::SetUp();
    }
};

bool holds(const std::vector<std::string>& texts, const std::string& text) {
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

TEST_F(LibraryViewsTest, AddSheetNamesAMacroFromATemplate) {
    std::vector<Macro> added;
    int imports = 0;
    AddMacroSheet sheet([&](const Macro& m) { added.push_back(m); }, [&] { ++imports; }, "Studio");
    sheet.show();
    EXPECT_EQ(sheet.chosen(), MacroTemplate::empty);
    EXPECT_TRUE(sheet.tiles()->tiles().at(0)->selected());
    EXPECT_EQ(sheet.tiles()->tiles().size(), 6u);
    // U+3000 is the ideographic space, common in Japanese input. A name made of it and tabs has to
    // count as blank.
    for (const char* blank : {"", "   ", "\u3000 \t"}) {
        sheet.nameField()->setText(QString::fromStdString(blank));
        EXPECT_FALSE(sheet.addButton()->isEnabled()) << blank;
    }
    // Plain spaces in front and an ideographic one behind; the macro handed over has neither.
    sheet.nameField()->setText(QString::fromStdString("  朝の準備\u3000"));
    EXPECT_TRUE(sheet.addButton()->isEnabled());
    sheet.tiles()->tiles().at(4)->click();   // "Mac の起動でいつものものを開く"
    EXPECT_EQ(sheet.chosen(), MacroTemplate::morning);
    QTest::keyClick(&sheet, Qt::Key_Return);
    ASSERT_EQ(added.size(), 1u);
    EXPECT_EQ(added[0].name, "朝の準備");
    // The template's first trigger carries the machine name given to the sheet's constructor.
    EXPECT_EQ(added[0].triggers.at(0).mac, "Studio");
    EXPECT_FALSE(sheet.isVisible());

    // Importing calls its own callback and closes the sheet. added stays at one macro through this
    // sheet and the next, which is left with Escape although a name is filled in.
    AddMacroSheet other([&](const Macro& m) { added.push_back(m); }, [&] { ++imports; }, "Studio");
    other.show();
    other.importButton()->click();
    EXPECT_EQ(imports, 1);
    EXPECT_FALSE(other.isVisible());
    EXPECT_EQ(other.importButton()->toolTip().toStdString(), "書き出したマクロのファイル（.varnokmacro）を読み込みます");
    AddMacroSheet cancelled([&](const Macro& m) { added.push_back(m); }, {}, "Studio");
    cancelled.show();
    cancelled.nameField()->setText("x");
    QTest::keyClick(&cancelled, Qt::Key_Escape);
    EXPECT_EQ(added.size(), 1u);
}

TEST_F(LibraryViewsTest, GroupSheetHandsBackTheChosenGroup) {
    std::vector<std::string> saved;
    auto save = [&](const std::string& g) { saved.push_back(g); };
    {
        GroupSheet none("", {}, save);
        EXPECT_EQ(none.tiles()->tiles().size(), 2u);   // "まとまりなし" and "新しいまとまり"
        EXPECT_TRUE(none.tiles()->tiles()[0]->selected());
    }
    // The tiles are 0 for no group, 1 and 2 for the two groups and 3 for a new one, so the current
    // group 連絡 is tile 2.
    GroupSheet sheet("連絡", {"経理", "連絡"}, save);
    testing::expectSheet(sheet, nullptr);
    sheet.show();
    EXPECT_TRUE(sheet.tiles()->tiles()[2]->selected());
    EXPECT_FALSE(sheet.freshField()->isVisible());
    sheet.save();   // unchanged: the current group
    GroupSheet fresh("連絡", {"経理", "連絡"}, save);
    fresh.show();
    fresh.tiles()->tiles()[3]->click();
    EXPECT_TRUE(fresh.freshField()->isVisible());
    EXPECT_FALSE(fresh.saveButton()->isEnabled());
    fresh.freshField()->setText(QString::fromStdString("\u3000 "));
    EXPECT_FALSE(fresh.saveButton()->isEnabled());
    fresh.freshField()->setText(QString::fromStdString(" 経理 "));
    fresh.tiles()->tiles()[0]->click();   // leaving the tile keeps the text
    EXPECT_FALSE(fresh.freshField()->isVisible());
    fresh.tiles()->tiles()[3]->click();
    EXPECT_EQ(fresh.freshField()->text().toStdString(), " 経理 ");
    // Return saves the text trimmed, though the field still shows its spaces. The result equals an
    // existing group's name and is handed over like any other.
    QTest::keyClick(&fresh, Qt::Key_Return);
    GroupSheet ungroup("経理", {"経理"}, save);
    ungroup.show();
    // No group is handed back as an empty string, the last entry of saved.
    ungroup.tiles()->tiles()[0]->click();
    ungroup.save();
    EXPECT_EQ(saved, (std::vector<std::string>{"連絡", "経理", ""}));
}

// The macro as it stands now, with a group, a machine it is off on and a kmMacroUID set, so the
// restore test can look for them afterwards.
Macro current() {
    Macro m = Macro::make("今", {MacroStep::make(MacroStep::Kind::wait)});
    m.group = "経理";
    m.offMacs = {"Laptop"};
    m.kmMacroUID = "KM";
    return m;
}

TEST_F(LibraryViewsTest, HistorySheetListsAndRestores) {
    const Macro now = current();
    // A copy of now, so the id is the same. It differs by its name, a switched-off step and an if
    // step with a step nested in it.
    Macro renamed = now;
    renamed.name = "前の名前";
    renamed.steps.at(0).off = true;
    MacroStep inner = MacroStep::make(MacroStep::Kind::text);
    MacroStep cond = MacroStep::make(MacroStep::Kind::ifThen);
    cond.then = {inner};
    renamed.steps.push_back(cond);
    Macro empty = now;
    empty.steps.clear();
    VirtualClock clock;
    std::vector<Macro> restored;
    int closes = 0;
    // The versions reach the sheet through the clock, not during show(), so the loading line
    // stands until runPending.
    MacroHistorySheet sheet(now, [&] {
        return std::vector<MacroHistory::Version>{{100, "Studio", renamed}, {50, "Laptop", empty}};
    }, clock, [&](const Macro& m) { restored.push_back(m); }, [&] { ++closes; });
    sheet.show();
    EXPECT_TRUE(holds(sheet.texts(), "読み込んでいます…"));
    clock.runPending();
    ASSERT_TRUE(sheet.loaded());
    ASSERT_EQ(sheet.versions().size(), 2u);
    EXPECT_FALSE(sheet.restoreButton()->isEnabled());
    EXPECT_TRUE(holds(sheet.texts(), "戻すバージョンを選ぶと、ここに手順が出ます"));
    // Called directly because the button is disabled. With no version selected it has to do
    // nothing.
    sheet.restore();
    EXPECT_TRUE(restored.empty());

    sheet.select(0);
    QApplication::processEvents();
    EXPECT_TRUE(sheet.restoreButton()->isEnabled());
    EXPECT_TRUE(holds(sheet.texts(), "名前: 前の名前"));
    sheet.select(1);
    QApplication::processEvents();
    EXPECT_FALSE(holds(sheet.texts(), "名前: 前の名前"));
    EXPECT_TRUE(holds(sheet.texts(), "手順はありません"));
    sheet.select(0);
    sheet.restoreButton()->click();
    ASSERT_EQ(restored.size(), 1u);
    EXPECT_EQ(restored[0].id, now.id);
    EXPECT_EQ(restored[0].group, "経理");
    EXPECT_EQ(restored[0].offMacs, now.offMacs);
    EXPECT_EQ(restored[0].kmMacroUID, now.kmMacroUID);
    EXPECT_EQ(restored[0].name, "前の名前");
    EXPECT_EQ(restored[0].steps, renamed.steps);
    QTest::keyClick(&sheet, Qt::Key_Escape);
    // One close after a restore and an Escape: restoring does not call the close callback itself.
    EXPECT_EQ(closes, 1);
}

TEST_F(LibraryViewsTest, HistorySheetEmptyAndClosedBeforeTheLoad) {
    VirtualClock clock;
    MacroHistorySheet empty(current(), [] { return std::vector<MacroHistory::Version>{}; }, clock, {}, {});
    empty.show();
    clock.runPending();
    EXPECT_TRUE(holds(empty.texts(), "前のバージョンはまだありません。マクロを変えると、保存のたびに控えを残します（この Mac で最大 60 個）。"));

    // Counts the calls of the loader: one for each show(), two in all, though neither result is
    // used.
    int gathered = 0;
    // Held by pointer so the test can destroy the sheet while its load is still pending.
    auto closed = std::make_unique<MacroHistorySheet>(current(), [&] {
        ++gathered;
        return std::vector<MacroHistory::Version>{{1, "Studio", Macro::make("x")}};
    }, clock, nullptr, nullptr);
    closed->show();
    closed->hide();
    clock.runPending();
    EXPECT_FALSE(closed->loaded());   // closed: the result is dropped
    closed->show();
    closed.reset();                   // gone before the result arrives
    clock.runPending();
    EXPECT_EQ(gathered, 2);
}

TEST_F(LibraryViewsTest, HistoryDatesInAJapaneseInterface) {
    // 1796689800 is 00:30 UTC on 8 December 2026. Tokyo is nine hours ahead, hence 9:30, with no
    // zero before the hour.
    EXPECT_EQ(MacroHistorySheet::dateText(1796689800, "Asia/Tokyo"), "2026年12月8日 9:30");
}

std::string logLine(const std::string& at, const std::string& result, std::optional<std::string> step = {},
                    std::optional<std::string> message = {}) {
    // Built by MacroRunEntry itself, so the views read lines in the form the entry writes.
    return MacroRunEntry{at, "m", "ID", "キー", result, std::move(step), std::move(message)}.line();
}

TEST_F(LibraryViewsTest, RecentRuns) {
    struct Case {
        const char* result;
        MacroRunHistory::Label label;
    };
    const Case cases[] = {
        {"ok", {"check_circle", Theme::good, "動いた"}},
        {"missing", {"warning", Theme::warn, "一部できなかった"}},
        {"refused", {"warning", Theme::warn, "許可がない"}},
        {"cancelled", {"block", Theme::sub, "途中でやめた"}},
        {"failed", {"error", Theme::stop, "止まった"}},
        {"notfound", {"error", Theme::stop, "止まった"}},
    };
    for (const Case& c : cases) EXPECT_EQ(MacroRunHistory::label(c.result), c.label) << c.result;
    // The text has the offset +09:00 and is shown in Tokyo, so the hour stays 23. Text that is no
    // time comes back unchanged, as the next check shows.
    EXPECT_EQ(MacroRunHistory::when("2026-12-07T23:40:12+09:00", "Asia/Tokyo"), "12月7日 23:40");
    EXPECT_EQ(MacroRunHistory::when("きのう", "Asia/Tokyo"), "きのう");

    std::vector<std::string> lines;
    for (int i = 0; i < 10; ++i) lines.push_back(logLine("2026-12-07T10:0" + std::to_string(i) + ":00Z", "ok", "s" + std::to_string(i)));
    // The broken line still takes one of the eight places: s9 to s2 are looked at, s8 is lost, and
    // s1 is not brought in to fill the gap.
    lines[8] = "{ broken";
    const auto entries = MacroRunHistory::entries(lines);
    ASSERT_EQ(entries.size(), 7u);   // the 8 newest, less one that does not decode
    EXPECT_EQ(entries.front().step, "s9");
    EXPECT_EQ(entries.back().step, "s2");

    // Lines come oldest first, as in the log, and the rows show the newest first, so y stands
    // above x. The failed row gives the message and leaves out the step.
    std::vector<std::string> shown{logLine("x", "failed", "手順 3", "見つかりません"), logLine("y", "ok")};
    MacroRunHistory view([&] { return shown; });
    ASSERT_EQ(view.rowTexts().size(), 2u);
    EXPECT_EQ(view.rowTexts()[0], "y | キー | 動いた");
    EXPECT_EQ(view.rowTexts()[1], "x | キー | 止まった | 見つかりません");
    // The view reads its source again when refresh is called, so emptying the list alone is not
    // enough.
    shown.clear();
    view.refresh();
    EXPECT_TRUE(view.rowTexts().empty());
}

TEST_F(LibraryViewsTest, TheRecordingBarStops) {
    int stops = 0;
    MacroRecorderViews::RecordingBar bar([&] { ++stops; });
    EXPECT_EQ(bar.size(), QSize(300, 52));
    bar.stopButton()->click();
    EXPECT_EQ(stops, 1);
}

TEST_F(LibraryViewsTest, CopiedStepsOnQtsClipboardInBothTypes) {
    platform::DesktopPasteboard board;
    const std::vector<MacroStep> steps{MacroStep::make(MacroStep::Kind::wait)};
    MacroClipboard::copy(steps, board, "app.varnok.Varnok");
    const QMimeData* md = QApplication::clipboard()->mimeData();
    ASSERT_TRUE(md);
    // The format's name is built from the identifier passed to copy; the same steps also go out as
    // readable JSON text.
    EXPECT_TRUE(md->hasFormat("application/x-app.varnok.Varnok.steps"));
    EXPECT_NE(md->text().toStdString().find("\"kind\": \"wait\""), std::string::npos);
    const auto back = MacroClipboard::paste(board, "app.varnok.Varnok");
    ASSERT_TRUE(back);
    EXPECT_EQ(back->at(0).kind, MacroStep::Kind::wait);
    // Pasted steps get new ids, so a paste beside the originals does not give two steps the same
    // id.
    EXPECT_NE(back->at(0).id, steps[0].id);
    // JSON of steps copied from a text editor.
    QApplication::clipboard()->setText(QString::fromStdString(R"([{"kind": "text", "text": "エディタから"}])"));
    // The clipboard now has plain text only, so the steps have to come from the JSON. It gives
    // just kind and text; the other fields are filled in on reading.
    const auto typed = MacroClipboard::paste(board, "app.varnok.Varnok");
    ASSERT_TRUE(typed);
    EXPECT_EQ(typed->at(0).text, "エディタから");
}

} // namespace
} // namespace varnok
