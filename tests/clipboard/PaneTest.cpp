/*
 * Drives the clipboard settings pane over a simulated desktop and checks what it shows against
 * what the history, the settings, the switches and the key rules then hold. A test first prepares
 * its world, by writing a history file or installing applications, because the first call of
 * pane() starts the model, updates the history and builds the widget. Later calls give the same
 * pane, so a test acts on it and reads the results from the live model. Answers to dialogs are
 * queued before the action that asks for them.
 */
#include "ClipboardFixture.h"

#include "app/Core.h"
#include "base/Files.h"
#include "base/L10n.h"
#include "clipboard/views/ClipboardFeature.h"
#include "clipboard/views/ClipboardPane.h"
#include "key-controls/KeyRecorderField.h"
#include "look/OptionFace.h"
#include "look/SegmentedChoice.h"
#include "platform/KeyCodes.h"
#include "support/ModelOverDesktop.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QScrollArea>
#include <QScrollBar>

#include <gtest/gtest.h>

#include <algorithm>

namespace varnok {
namespace {

namespace fs = std::filesystem;

// Bases are constructed before members and destroyed after them, so whatever WithApplication sets
// up is there before m and outlives the pane.
class PaneTest : public ::testing::Test, testing::WithApplication {
protected:
    PaneTest() : m("varnok-pane", {ClipboardFeature::maker()}) {}
    // The model hands out the link under another type; the cast gives null if the object behind it
    // is no ClipboardHistory, and the result is followed unchecked.
    ClipboardHistory& history() { return *dynamic_cast<ClipboardHistory*>(m.core->modelLinks().clipboard); }
    // Writes n entries, newest first: sample(3) gives "entry 0" at the clock's now, "entry 1" a
    // second earlier and "entry 2" two seconds earlier. It touches only the file, not a running
    // history, so it must come before the first pane().
    void sample(int n) {
        std::vector<ClipItem> list;
        for (int i = 0; i < n; ++i) {
            ClipItem item;
            item.at = m.clock.now() - i;
            item.text = "entry " + std::to_string(i);
            item.digest = ClipItem::textDigest(item.text);
            list.push_back(item);
        }
        writeFileAtomically(m.store->localFolder() / "クリップボード" / "history.json", ClipHistoryFile::encode(list));
    }
    // Built on first use rather than in the constructor, so that a test can still lay down files
    // and applications. The order inside matters: history() needs the model that make() starts,
    // and the pane is given the history after its update.
    ClipboardPane& pane() {
        if (!pane_) {
            m.make();
            history().update();
            pane_ = std::make_unique<ClipboardPane>(ClipboardPane::Services{
                m.pane(), history(), *m.switches, *m.center, m.platform.apps, m.platform.dialogs, m.platform.eventTaps,
                m.platform.fileInfo});
        }
        return *pane_;
    }

    // Declared before pane_ and so destroyed after it: the pane goes while the model and platform
    // services it was given still exist.
    testing::ModelOverDesktop m;
    std::unique_ptr<ClipboardPane> pane_;
};

// 51 is one more than the pane lists, so the title counts 51 while the rows stop at 50 and a note
// explains the difference. Deleting one row brings the total to 50, which fits, and the note must
// go.
TEST_F(PaneTest, ListsTheNewestFiftyAndClearsAfterAsking) {
    sample(51);
    ClipboardPane& p = pane();
    EXPECT_EQ(p.historyTitle(), L("履歴（%@件）", "51"));
    EXPECT_EQ(p.historyRows().size(), 50u);
    EXPECT_EQ(p.notes(), std::vector<std::string>{L("新しい50件を出しています。ほかは小窓で絞り込んでください。")});
    // Only one answer is queued, so it serves the first confirmClearAll(). The second one further
    // down finds the queue empty and is expected to go through.
    m.dialogs.buttonAnswers.push_back(1);   // cancel
    p.confirmClearAll();
    ASSERT_EQ(m.dialogs.alerts.size(), 1u);
    EXPECT_EQ(m.dialogs.alerts[0].text, L("%@件を削除します。この操作は取り消せません。", "51"));
    EXPECT_EQ(history().items->size(), 51u);
    p.deleteRow(0);
    EXPECT_EQ(p.historyTitle(), L("履歴（%@件）", "50"));
    EXPECT_TRUE(p.notes().empty());
    p.confirmClearAll();
    EXPECT_EQ(p.historyTitle(), L("履歴（%@件）", "0"));
    EXPECT_EQ(p.notes(), std::vector<std::string>{L("まだ何もコピーしていません")});
    EXPECT_FALSE(p.clearEnabled());
}

TEST_F(PaneTest, MakesOnlyTheHistoryRowsInViewAndTheRestAsTheyScrollIn) {
    sample(200);
    ClipboardPane& p = pane();
    // The view's height decides how many rows are near it, so the size is set before the pane is
    // shown and the events are processed.
    p.resize(720, 500);
    p.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(p.historyRows().size(), 50u);
    // The history lies below the other sections: few of its fifty rows are near a 500 px view.
    EXPECT_GT(p.madeHistoryRows(), 0u);
    // A loose bound on purpose: it only has to tell rows made on demand from all fifty made at
    // once, whatever the exact row height.
    EXPECT_LT(p.madeHistoryRows(), 40u);

    auto* scroll = p.findChild<QScrollArea*>();
    ASSERT_NE(scroll, nullptr);
    // Moving the scroll bar alone is not enough; the events must run before the rows at the bottom
    // can be looked for.
    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    QCoreApplication::processEvents();
    // The last row, made as it came into view: its delete button deletes that entry.
    const std::string last = p.historyRows().back();
    // Every row has a button of the same name, so the last row's is found by position. The buttons
    // have different parents, hence their places are mapped to the pane before they are compared.
    QAbstractButton* lowest = nullptr;
    for (auto* b : p.findChildren<QAbstractButton*>())
        if (b->isVisible() && b->accessibleName() == QString::fromStdString(L("削除")) &&
            (!lowest || b->mapTo(&p, QPoint()).y() > lowest->mapTo(&p, QPoint()).y()))
            lowest = b;
    ASSERT_NE(lowest, nullptr);
    lowest->click();
    // The list shows 50 of 200 entries, so the entry deleted is one from the middle of the
    // history, not its oldest.
    EXPECT_EQ(history().items->size(), 199u);
    EXPECT_TRUE(std::none_of(history().items->begin(), history().items->end(),
                             [&](const ClipItem& i) { return i.title() == last; }));
}

TEST_F(PaneTest, CountChoicePrunesAtOnce) {
    sample(500);
    ClipboardPane& p = pane();
    std::vector<SegmentedChoiceBase*> choices;
    // Collects the choices in the order findChildren gives them; the test relies on the second
    // being the one for the count.
    for (QWidget* w : p.findChildren<QWidget*>())
        if (auto* c = dynamic_cast<SegmentedChoiceBase*>(w)) choices.push_back(c);
    ASSERT_EQ(choices.size(), 2u);
    choices[1]->faces()[0]->click();   // 200件
    EXPECT_EQ(history().items->size(), 200u);
    // Read back from the file with no clock run in between: the shorter list must already be
    // saved, not just held in memory.
    EXPECT_EQ(ClipHistoryFile::decode(readFile(history().file())).size(), 200u);
    // 7 and 90 days have wordings of their own; 14 stands for the lengths that fall back to the
    // plain number of days.
    EXPECT_EQ(ClipboardPane::daysLabel(7), L("1週間"));
    EXPECT_EQ(ClipboardPane::daysLabel(90), L("3か月"));
    EXPECT_EQ(ClipboardPane::daysLabel(14), L("%@日", "14"));
}

TEST_F(PaneTest, IgnoredApplications) {
    // Only the ending is cut: "My.appliance.app" also holds ".app" inside "appliance", which must
    // stay.
    EXPECT_EQ(ClipboardPane::appName("My.appliance.app"), "My.appliance");
    EXPECT_EQ(ClipboardPane::appName("Keychain Access"), "Keychain Access");
    m.services.apps.install("com.apple.keychainaccess", "/Applications/Utilities/Keychain Access.app",
                            "Keychain Access");
    m.services.apps.install("jp.example.notes", "/Applications/Notes.app", "Notes");
    ClipboardPane& p = pane();
    // The default password managers that are not installed stay stored, unlisted.
    EXPECT_EQ(p.ignoredRows(), std::vector<std::string>{"Keychain Access"});
    EXPECT_EQ(history().settings->ignoredApps.size(), 4u);

    // The same application is chosen twice, one answer for each addIgnored(), so the second call
    // tries to add a duplicate. The identifier must still be stored once.
    m.dialogs.openAnswers.push_back(std::vector<fs::path>{"/Applications/Notes.app"});
    m.dialogs.openAnswers.push_back(std::vector<fs::path>{"/Applications/Notes.app"});
    p.addIgnored();
    p.addIgnored();
    EXPECT_EQ(m.dialogs.panels[0].folder, fs::path("/Applications"));
    EXPECT_EQ(std::count(history().settings->ignoredApps.begin(), history().settings->ignoredApps.end(),
                         "jp.example.notes"),
              1);
    EXPECT_EQ(p.ignoredRows(), (std::vector<std::string>{"Keychain Access", "Notes"}));

    // Puts a duplicate straight into the settings, past the check in addIgnored(). The rows are
    // then Keychain Access, Notes, Keychain Access, and removing row 0 must take out both equal
    // identifiers, leaving Notes alone.
    history().settings.modify([](ClipboardSettings& s) { s.ignoredApps.push_back("com.apple.keychainaccess"); });
    EXPECT_EQ(p.ignoredRows().size(), 3u);
    p.removeIgnored(0);
    EXPECT_EQ(p.ignoredRows(), std::vector<std::string>{"Notes"});
    EXPECT_EQ(std::count(history().settings->ignoredApps.begin(), history().settings->ignoredApps.end(),
                         "com.apple.keychainaccess"),
              0);
}

// Checks both directions: a change made at the switches reaches the pane once pending work has
// run, and a change made in the pane reaches the switches directly.
TEST_F(PaneTest, SwitchFollowsAChangeElsewhere) {
    ClipboardPane& p = pane();
    EXPECT_TRUE(p.switchOn());
    m.switches->set(Feature::clipboard, false);
    m.clock.runPending();
    EXPECT_FALSE(p.switchOn());
    p.setSwitch(true);
    EXPECT_TRUE(m.switches->enabled(Feature::clipboard));
}

TEST_F(PaneTest, KeyRowRecordsOneClipboardRule) {
    ClipboardPane& p = pane();
    KeyRecorderField& field = *p.keyField();
    EXPECT_EQ(field.shownText(), L("押してキーを決める"));
    field.click();
    EXPECT_TRUE(field.listening());
    EXPECT_EQ(field.noteText(), L("esc でやめる"));
    platform::Event key;
    key.type = platform::EventType::keyDown;
    key.keyCode = KeyCode::v;
    // The event carries the general command flag and the left-hand one, yet the recorded rule is
    // expected to accept either side.
    key.flags = platform::EventFlags::command | platform::EventFlags::leftCommand;
    key.keyboardType = 40;
    EXPECT_TRUE(field.capture(key));
    AppModel& model = m.core->model();
    ASSERT_EQ(model.clipboardKeys().size(), 1u);
    // A copy, not a reference: the next recording changes the list, and the old id is needed to
    // show that the rule was replaced in place rather than joined by a second.
    const RemapRule first = model.clipboardKeys().front();
    EXPECT_EQ(first.fromCode, std::uint32_t(KeyCode::v));
    EXPECT_EQ(first.trigger, RemapTrigger::press);
    EXPECT_TRUE(first.anySide);
    EXPECT_EQ(first.keyboardType, std::optional<std::int64_t>(40));

    field.click();
    key.keyCode = KeyCode::b;
    field.capture(key);
    ASSERT_EQ(model.clipboardKeys().size(), 1u);
    EXPECT_EQ(model.clipboardKeys().front().id, first.id);
    EXPECT_EQ(model.clipboardKeys().front().fromCode, std::uint32_t(KeyCode::b));
    EXPECT_TRUE(field.offersRemove());

    // Esc alone stops without recording; the remove button deletes the rule.
    field.click();
    key.keyCode = KeyCode::escape;
    // The same event is reused and still holds command from the earlier recordings; without this
    // the key would be command-Esc, not Esc alone.
    key.flags = 0;
    field.capture(key);
    EXPECT_FALSE(field.listening());
    EXPECT_EQ(model.clipboardKeys().front().fromCode, std::uint32_t(KeyCode::b));
    field.removeKey();
    EXPECT_TRUE(model.clipboardKeys().empty());
}

} // namespace
} // namespace varnok
