// The trigger cards bound to a macro in memory, and the run-by-name panel, as the user works them.

#include "base/L10n.h"
#include "base/VirtualClock.h"
#include "look/OptionFace.h"
#include "look/SegmentedChoice.h"
#include "look/ThemeCheckBox.h"
#include "look/ThemeLabel.h"
#include "macro/views/MacroFinder.h"
#include "macro/views/MacroTriggerList.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QScrollArea>
#include <QTest>
#include <QTimeEdit>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

namespace varnok::testing {
namespace {

using TK = MacroTrigger::Kind;

// Creates the one QApplication all tests here share. Widgets can't be constructed without it, and
// an environment's SetUp runs before the first test.
class QtApp : public ::testing::Environment {
public:
    void SetUp() override {
        // A platform chosen from outside is respected; without one the tests run with no display.
        if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        // QApplication keeps referring to argc and argv for as long as it lives, so they are
        // static and outlast this call.
        static int argc = 1;
        static char name[] = "macro_views_tests";
        static char* argv[] = {name, nullptr};
        new QApplication(argc, argv);   // never destroyed: at exit the font cache it would clear is gone
    }
};
// The environment has to be registered before the tests start, so it is done while this constant
// is initialized. googletest takes ownership of the object.
const auto* const kQtApp = ::testing::AddGlobalTestEnvironment(new QtApp);

class CardsTest : public ::testing::Test {
public:
    CardsTest() {
        s.machine = "TEST-MAC";
        s.knownMacs = {"TEST-MAC", "スタジオ"};
        s.home = "/home/a";
        // Both choosers read their member when they are called, so a test can set the answer after
        // the list was made. An empty optional stands for a cancelled panel.
        s.chooseApp = [this] { return app; };
        s.chooseFolder = [this] { return folder; };
    }
    // The list over macro.triggers, as the editor would bind it.
    MacroTriggerList& show(std::vector<Macro> others = {}) {
        // A new list replaces the one before. Each call of the setter adds one to writes, which
        // lets a test tell a display that only reads from one that stores something.
        list = std::make_unique<MacroTriggerList>(
            Binding<std::vector<MacroTrigger>>{[this] { return macro.triggers; },
                                               [this](const std::vector<MacroTrigger>& v) {
                                                   macro.triggers = v;
                                                   ++writes;
                                               }},
            std::move(others), s);
        list->show();
        return *list;
    }
    // Returns every selected label, so a test can tell no selection from one, and would notice two
    // at once.
    static std::vector<std::string> selected(SegmentedChoiceBase* choice) {
        std::vector<std::string> out;
        for (OptionFace* f : choice->faces())
            if (f->selected()) out.push_back(f->label());
        return out;
    }
    static OptionFace* face(SegmentedChoiceBase* choice, const std::string& label) {
        for (OptionFace* f : choice->faces())
            if (f->label() == label) return f;
        return nullptr;
    }
    // cards() makes every card, also those out of view, and at() throws for an index past the end.
    // A test that counts the cards made so far must do so before calling this.
    TriggerRow& card(std::size_t i) { return *list->cards().at(i); }
    // Picks the menu item by its "kind" property and not by its text, so the tests don't depend on
    // the wording. If no item matches, nothing is added.
    void add(TK kind) {
        auto menu = list->buildMenu();
        for (QAction* a : menu->actions())
            if (a->property("kind").toString().toStdString() == caseName(kind)) a->trigger();
    }

    Macro macro = Macro::make("月次");
    TriggerListServices s;
    std::optional<TriggerApp> app;
    std::optional<std::filesystem::path> folder;
    // Declared after the macro and the services, so it is destroyed before them and its callbacks
    // never outlive what they read.
    std::unique_ptr<MacroTriggerList> list;
    int writes = 0;
};

TEST_F(CardsTest, AnEmptyListExplainsAndTheFirstTriggerHidesIt) {
    show();
    // isVisibleTo asks whether the label would show whenever the list does, so the answer doesn't
    // depend on the window's own state.
    EXPECT_TRUE(list->explanation()->isVisibleTo(list.get()));
    EXPECT_TRUE(list->cards().empty());
    add(TK::time);
    ASSERT_EQ(macro.triggers.size(), 1u);
    EXPECT_FALSE(list->explanation()->isVisibleTo(list.get()));
    EXPECT_FALSE(card(0).warning()->isVisibleTo(&card(0)));   // the defaults are complete
}

TEST_F(CardsTest, SingleUseKindsAreDisabledWhileTheMacroHasOne) {
    macro.triggers = {MacroTrigger::make(TK::wake, ""), MacroTrigger::make(TK::time, ""), MacroTrigger::make(TK::time, "")};
    show();
    auto menu = list->buildMenu();
    std::vector<std::string> disabled;
    for (QAction* a : menu->actions())
        if (!a->isEnabled()) disabled.push_back(a->text().toStdString());
    // The macro holds one wake and two time triggers, yet only wake is disabled: a time trigger
    // may be added any number of times.
    EXPECT_EQ(disabled, (std::vector<std::string>{"スリープから戻ったとき"}));
    EXPECT_EQ(menu->actions().size(), 7u);
    // An item whose index names no action does nothing.
    QAction stray;
    stray.setData(7);
    MenuActions::shared().fire(&stray);
    EXPECT_EQ(writes, 0);

    // Card 0 is the wake trigger. Once it is removed, a menu built anew offers every kind again.
    QTest::mouseClick(card(0).findChildren<QAbstractButton*>().first(), Qt::LeftButton);   // the remove button
    EXPECT_EQ(macro.triggers.size(), 2u);
    menu = list->buildMenu();
    for (QAction* a : menu->actions()) EXPECT_TRUE(a->isEnabled()) << a->text().toStdString();
}

TEST_F(CardsTest, ANewTriggerWorksOnThisMacOnly) {
    show();
    add(TK::abbr);
    ASSERT_EQ(macro.triggers.size(), 1u);
    // The new trigger takes the machine name from the services, not an empty one.
    EXPECT_EQ(macro.triggers[0].mac, "TEST-MAC");
    EXPECT_EQ(selected(card(0).macChoice()), (std::vector<std::string>{"TEST-MAC（この Mac）"}));
    EXPECT_TRUE(card(0).warning()->isVisibleTo(&card(0)));   // no abbreviation yet
    QTest::mouseClick(face(card(0).macChoice(), "全部の Mac"), Qt::LeftButton);
    // An empty name is how "every Mac" is stored.
    EXPECT_EQ(macro.triggers[0].mac, "");

    // A Mac that is no option shows none selected and keeps its value.
    macro.triggers[0].mac = "OTHER-MAC";
    // The value was changed behind the binding, so the card learns of it only through refresh().
    list->refresh();
    EXPECT_TRUE(selected(card(0).macChoice()).empty());
    EXPECT_EQ(macro.triggers[0].mac, "OTHER-MAC");
}

// A click in the abbreviation's field puts the caret there, and what is typed is the trigger's.
TEST_F(CardsTest, TheAbbreviationFieldTakesAClickAndTyping) {
    show();
    list->resize(640, 400);
    add(TK::abbr);
    QApplication::processEvents();
    QLineEdit* field = nullptr;
    for (QLineEdit* f : card(0).findChildren<QLineEdit*>())
        if (f->accessibleName() == QString::fromStdString(L("略語"))) field = f;
    ASSERT_NE(field, nullptr);
    // A widget gets the keyboard focus only in an active window, so this comes before the click.
    list->activateWindow();
    QTest::mouseClick(field, Qt::LeftButton, Qt::NoModifier, QPoint(10, field->height() / 2));
    EXPECT_TRUE(field->hasFocus());
    // The keys go to whichever widget has the focus, not to the field by name, so they arrive only
    // if the click really moved the focus there.
    QTest::keyClicks(QApplication::focusWidget(), ";adr");
    EXPECT_EQ(macro.triggers[0].abbr, ";adr");
}

TEST_F(CardsTest, WeekdaysKeepTheOrderTheyWereTickedIn) {
    MacroTrigger t = MacroTrigger::make(TK::time, "");
    t.repeatMode = MacroTrigger::Repeat::weekly;
    macro.triggers = {t};
    show();
    const auto& boxes = card(0).dayBoxes();
    ASSERT_EQ(boxes.size(), 7u);
    EXPECT_TRUE(card(0).weekRow()->isVisibleTo(&card(0)));
    EXPECT_FALSE(card(0).dayPicker()->isVisibleTo(&card(0)));
    QTest::mouseClick(boxes[0], Qt::LeftButton);   // Sunday
    // Box i stands for day i + 1. The default is Monday to Friday, 2 to 6; ticking Sunday appends
    // 1 at the end instead of sorting it to the front.
    EXPECT_EQ(macro.triggers[0].days, (std::vector<int>{2, 3, 4, 5, 6, 1}));
    QTest::mouseClick(boxes[3], Qt::LeftButton);   // Wednesday
    // Box 3 is day 4. Unticking takes it out of the middle and leaves the others in their order.
    EXPECT_EQ(macro.triggers[0].days, (std::vector<int>{2, 3, 5, 6, 1}));

    // A day held twice loses both; switching the repeat touches neither days nor day.
    macro.triggers[0].days = {2, 2, 3};
    list->refresh();
    // Box 1 is day 2, held twice: one click takes out both, and {2, 2, 3} becomes {3}.
    QTest::mouseClick(boxes[1], Qt::LeftButton);
    EXPECT_EQ(macro.triggers[0].days, (std::vector<int>{3}));
    QTest::mouseClick(face(card(0).repeatChoice(), "毎月"), Qt::LeftButton);
    EXPECT_EQ(macro.triggers[0].days, (std::vector<int>{3}));
    EXPECT_EQ(macro.triggers[0].day, 1);
    EXPECT_TRUE(card(0).dayPicker()->isVisibleTo(&card(0)));
    EXPECT_EQ(card(0).noteText(), "Mac が眠っていた時刻のぶんは、あとから動かしません。");
}

TEST_F(CardsTest, AnUnreadableTimeShowsNineAndAPickedTimeIsStoredPadded) {
    MacroTrigger t = MacroTrigger::make(TK::time, "");
    t.time = "25:99";
    macro.triggers = {t};
    show();
    EXPECT_EQ(card(0).timeEdit()->time(), QTime(9, 0));
    EXPECT_EQ(macro.triggers[0].time, "25:99");
    // Nine o'clock is only what the field shows. Opening the card must not write it over the
    // stored text; just a time the user picks does that.
    EXPECT_EQ(writes, 0);
    card(0).timeEdit()->setTime(QTime(7, 5));
    // Hour and minute are padded to two digits each: 7:05 is stored as "07:05".
    EXPECT_EQ(macro.triggers[0].time, "07:05");
}

TEST_F(CardsTest, TheClashNoticeFollowsTheField) {
    Macro other = Macro::make("週次");
    MacroTrigger clash = MacroTrigger::make(TK::abbr, "");
    clash.abbr = ";mon";
    other.triggers = {clash};
    MacroTrigger t = MacroTrigger::make(TK::abbr, "");
    t.abbr = ";mo";
    macro.triggers = {t};
    show({other});
    QLineEdit* field = card(0).textField();
    // ";mo" is only the beginning of the other macro's ";mon", which is not a clash. The notice
    // appears when both are equal and goes again with the Backspace.
    EXPECT_FALSE(card(0).noticeRow()->isVisibleTo(&card(0)));
    field->setFocus();
    // Position 3 is the end of ";mo", so the typed "n" is appended.
    field->setCursorPosition(3);
    QTest::keyClicks(field, "n");
    EXPECT_EQ(macro.triggers[0].abbr, ";mon");
    EXPECT_TRUE(card(0).noticeRow()->isVisibleTo(&card(0)));
    EXPECT_NE(card(0).noticeText()->text().find("「週次」"), std::string::npos);
    EXPECT_EQ(field, card(0).textField());   // the same field, still being typed in
    QTest::keyClick(field, Qt::Key_Backspace);
    EXPECT_FALSE(card(0).noticeRow()->isVisibleTo(&card(0)));
}

TEST_F(CardsTest, ALongListInAScrollAreaMakesOnlyTheCardsInView) {
    for (int i = 0; i < 120; ++i) {
        MacroTrigger t = MacroTrigger::make(TK::abbr, "");
        t.abbr = ";a" + std::to_string(i);
        macro.triggers.push_back(t);
    }
    QScrollArea scroll;
    scroll.setWidgetResizable(true);
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    // Built by hand instead of through show(), because the list needs the page as its parent to
    // sit in the scroll area. This binding doesn't count writes.
    list = std::make_unique<MacroTriggerList>(
        Binding<std::vector<MacroTrigger>>{[this] { return macro.triggers; },
                                           [this](const std::vector<MacroTrigger>& v) { macro.triggers = v; }},
        std::vector<Macro>{}, s, page);
    // The fixture owns the list: out of the page before the page goes.
    struct Unparent {
        std::unique_ptr<MacroTriggerList>& list;
        // Locals are destroyed in reverse order, so this runs before the scroll area takes the
        // page with it, also when an ASSERT leaves the test early. Otherwise the page would delete
        // the list as its child and the unique_ptr would delete it a second time.
        ~Unparent() { if (list) list->setParent(nullptr); }
    } unparent{list};
    column->addWidget(list.get());
    scroll.setWidget(page);
    scroll.resize(640, 400);
    scroll.show();
    QApplication::processEvents();
    EXPECT_GT(list->madeCardCount(), 0u);
    EXPECT_LT(list->madeCardCount(), 40u);
    list->refresh();   // a change elsewhere makes no more
    QApplication::processEvents();
    EXPECT_LT(list->madeCardCount(), 40u);

    // Asking for the cards makes all 120 of them, so the checks on the made count have to come
    // first.
    ASSERT_EQ(list->cards().size(), 120u);   // every card, on request
    QLineEdit* field = card(0).textField();
    // Kept to compare addresses after typing: a card rebuilt by its own write would lose the caret
    // in the middle of a word.
    TriggerRow* kept = &card(0);
    QTest::keyClicks(field, "x");
    // The card being typed in stays the same widget through the change it wrote.
    EXPECT_EQ(macro.triggers[0].abbr, ";a0x");
    EXPECT_EQ(&card(0), kept);
    EXPECT_EQ(card(0).textField(), field);
}

TEST_F(CardsTest, OffStaysThroughEdits) {
    MacroTrigger t = MacroTrigger::make(TK::folder, "");
    t.off = true;
    t.abbr = "kept";
    macro.triggers = {t};
    show();
    // A folder card's text field edits the path. The write must carry along what the card doesn't
    // edit there, the off mark and an abbreviation that belongs to another kind.
    QTest::keyClicks(card(0).textField(), "~/In");
    EXPECT_EQ(macro.triggers[0].path, "~/In");
    EXPECT_TRUE(macro.triggers[0].off);
    EXPECT_EQ(macro.triggers[0].abbr, "kept");
}

TEST_F(CardsTest, TheChosenFolderIsStoredUnderTheHomeByComponents) {
    struct Case {
        const char* chosen;
        const char* stored;
    } cases[] = {
        {"/home/a/Downloads", "~/Downloads"}, {"/home/a", "~"}, {"/home/ab", "/home/ab"}, {"/Volumes/Data", "/Volumes/Data"},
    };
    // "/home/ab" starts with the characters of "/home/a" but is a different folder, so it must
    // stay as it is; comparing plain text would turn it into "~b".
    for (const Case& c : cases) EXPECT_EQ(TriggerRow::storedFolder(c.chosen, "/home/a"), c.stored) << c.chosen;
    // A slash at the end of the home path must change nothing.
    EXPECT_EQ(TriggerRow::storedFolder("/home/a/x", "/home/a/"), "~/x");

    macro.triggers = {MacroTrigger::make(TK::folder, "")};
    show();
    folder = "/home/a/Downloads";
    card(0).chooseFolder();
    EXPECT_EQ(macro.triggers[0].path, "~/Downloads");
    EXPECT_EQ(card(0).textField()->text().toStdString(), "~/Downloads");
    folder.reset();   // cancelled
    card(0).chooseFolder();
    // A cancelled panel leaves the earlier path instead of clearing it.
    EXPECT_EQ(macro.triggers[0].path, "~/Downloads");
}

TEST_F(CardsTest, ChoosingAnApplicationFillsItsThreeFields) {
    macro.triggers = {MacroTrigger::make(TK::app, "")};
    show();
    EXPECT_TRUE(card(0).warning()->isVisibleTo(&card(0)));
    app = TriggerApp{"/Applications/My.appliance.app", "com.example.appliance", "My.appliance"};
    card(0).chooseApp();
    EXPECT_EQ(macro.triggers[0].appPath, "/Applications/My.appliance.app");
    EXPECT_EQ(macro.triggers[0].bundleID, "com.example.appliance");
    EXPECT_EQ(macro.triggers[0].appName, "My.appliance");
    // Path, bundle ID and name are stored one after the other, one write each. Every write has to
    // build on the one before, or only the last field would survive.
    EXPECT_EQ(writes, 3);
    EXPECT_FALSE(card(0).warning()->isVisibleTo(&card(0)));
}

// --- the run-by-name panel ----------------------------------------------------------------------------

class FinderTest : public ::testing::Test {
public:
    // Wires the finder to members of this fixture: macros are fetched through a callback, so a
    // test may change the vector and show() again, and a run only records the macro's name.
    FinderTest() {
        for (const char* n : {"A社 - 月次提出フォーマット（一括）", "B社 - 月次提出フォーマット（一括）", "Test"})
            macros.push_back(Macro::make(n));
        MacroFinder::Services s;
        s.scheduler = &clock;
        s.macros = [this] { return macros; };
        s.run = [this](const Macro& m) { ran.push_back(m.name); };
        finder = std::make_unique<MacroFinder>(s);
    }
    QLineEdit* field() { return finder->view()->field(); }
    VirtualClock clock;
    std::vector<Macro> macros;
    std::vector<std::string> ran;
    // Declared last and so destroyed first, while the clock and the vectors its callbacks use
    // still exist.
    std::unique_ptr<MacroFinder> finder;
};

TEST_F(FinderTest, KeysMoveTheHighlightAndReturnRuns) {
    finder->show();
    EXPECT_EQ(finder->view()->rowNames(),
              (std::vector<std::string>{"*A社 - 月次提出フォーマット（一括）", "B社 - 月次提出フォーマット（一括）", "Test"}));
    QTest::keyClick(field(), Qt::Key_Up);
    // Up on the first row stays there and doesn't wrap to the last.
    EXPECT_EQ(finder->model()->selected, 0);
    // Four steps down over three rows stop at index 2, the last one.
    for (int i = 0; i < 4; ++i) QTest::keyClick(field(), Qt::Key_Down);
    EXPECT_EQ(finder->model()->selected, 2);
    for (QChar c : QString::fromUtf8("月次"))   // typing goes back to the first row
        QTest::sendKeyEvent(QTest::Click, field(), Qt::Key_unknown, QString(c), Qt::NoModifier);
    EXPECT_EQ(finder->model()->selected, 0);
    EXPECT_EQ(finder->view()->rowNames().size(), 2u);
    // "Test" no longer matches, which leaves two rows; one step down from row 0 highlights B社, the
    // one Return must run.
    QTest::keyClick(field(), Qt::Key_Down);
    QTest::keyClick(field(), Qt::Key_Return);
    EXPECT_EQ(ran, (std::vector<std::string>{"B社 - 月次提出フォーマット（一括）"}));
    EXPECT_FALSE(finder->isOpen());
}

TEST_F(FinderTest, NoHitsSayWhyAndReturnDoesNothing) {
    finder->show();
    finder->view()->type("あさ");
    EXPECT_EQ(finder->view()->emptyText(), "当てはまるマクロがありません");
    QTest::keyClick(field(), Qt::Key_Return);
    EXPECT_TRUE(ran.empty());
    // With no macros at all the reason given is a different one from a query without hits.
    macros.clear();
    finder->show();
    EXPECT_EQ(finder->view()->emptyText(), "マクロがまだありません");
}

TEST_F(FinderTest, EscapeClosesAndFocusLossClosesOnlyAfterTheGrace) {
    finder->show();
    QTest::keyClick(field(), Qt::Key_Escape);
    EXPECT_FALSE(finder->isOpen());

    finder->show();
    clock.advance(0.3);
    // 0.3 s after opening, a lost focus is still ignored; at 0.5 s it closes the panel.
    finder->lostFocus();
    EXPECT_TRUE(finder->isOpen());
    clock.advance(0.2);
    finder->lostFocus();
    EXPECT_FALSE(finder->isOpen());

    // toggle closes an open panel; show starts it over.
    finder->show();
    finder->view()->type("Test");
    finder->show();
    EXPECT_EQ(finder->model()->query, "");
    EXPECT_EQ(finder->view()->rowNames().size(), 3u);
    finder->toggle();
    EXPECT_FALSE(finder->isOpen());
}

} // namespace
} // namespace varnok::testing
