// The Claude Code request controls under Qt's offscreen platform: the add-setting popover and button, the
// status row of a page, the review sheet and the reply card.

#include "app/AppModel.h"
#include "base/L10n.h"
#include "claude/SettingCheck.h"
#include "request-controls/AddSettingButton.h"
#include "request-controls/AddSettingPopover.h"
#include "request-controls/ClaudeReply.h"
#include "request-controls/SettingDraftHost.h"
#include "request-controls/SettingDraftSheet.h"
#include "request-controls/SettingDraftStatus.h"
#include "look/ActionButton.h"
#include "look/ChoiceTiles.h"
#include "look/PopoverFrame.h"
#include "look/Theme.h"
#include "look/ThemeLabel.h"
#include "support/ModelOverDesktop.h"
#include "support/OffscreenApplication.h"
#include "support/TempFolder.h"

#include <QApplication>
#include <QBoxLayout>
#include <QGuiApplication>
#include <QScreen>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>

#include <gtest/gtest.h>

#include <map>

#include <algorithm>
#include <fstream>

namespace varnok::testing {
namespace {

namespace fs = std::filesystem;

// Starts record what would have been run; the tool is always "found".
struct StartsOnly final : platform::Processes {
    // Requests in the order they came. The id handed out is the list's size after adding, so the
    // first one is 1.
    std::vector<platform::ProcessRequest> started;
    // The end callback is dropped, so a request never finishes by itself. The popover test relies
    // on this to look at the controls while a request runs.
    Id start(const platform::ProcessRequest& request, std::function<void(platform::ProcessEnd)>) override {
        started.push_back(request);
        return started.size();
    }
    platform::DetachedStart startDetached(const platform::ProcessRequest&) override { return {0, "not here"}; }
    void signal(Id, int) override {}
    void abandonPipes(Id) override {}
    bool running(Id) const override { return true; }
    int ownId() const override { return 1; }
    std::map<std::string, std::string> ownEnvironment() const override { return {}; }
};

// Handling an event can post further ones, hence several rounds. Deferred deletions are sent
// explicitly because processEvents alone may leave them waiting; without that, a widget given to
// deleteLater could still exist when a test looks for it.
void settle() {
    for (int i = 0; i < 3; ++i) {
        QApplication::processEvents();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// Two helpers are in play. The fixture's own one, wired to the recording processes, the test clock
// and a temporary folder, serves the popovers built directly. The tests of the status row, the
// reply and the hosts instead set area, phase, status and reply by hand on the model's helper.
class RequestControlsTest : public ::testing::Test, public ModelOverDesktop {
public:
    // The comma makes sure the application exists before make() builds the model.
    RequestControlsTest() : ModelOverDesktop("claude-views"), model((ensureApplication(), make())) {
        model.loadSample({});
        ClaudeServices s;
        s.processes = &processes;
        s.scheduler = &clock;
        s.dataFolder = [this] { return data.path(); };
        s.workFolder = data / "work";
        // Any path passes as an executable, so the tests do not depend on the tool being
        // installed.
        s.executable = [](const fs::path&) { return true; };
        helper = std::make_unique<ClaudeHelper>(s);
    }
    // Runs before the fixture's members are destroyed, so the model goes while the helper, the
    // processes and the data folder still exist.
    ~RequestControlsTest() override { core->dropModel(); }

    // The popover is bound to the fixture's mode field, so a test can switch the body by writing
    // that field and calling refresh(). The flag behind `dismissed` is written through a pointer
    // and has to outlive the popover.
    std::unique_ptr<AddSettingPopover> popover(AddSettingMode shown, bool* dismissed = nullptr) {
        mode = shown;
        auto p = std::make_unique<AddSettingPopover>(
            *helper, DraftArea::palette, Binding<AddSettingMode>::of(mode), [] {}, [dismissed] {
                if (dismissed) *dismissed = true;
            });
        // Shown and settled first, because isVisible() is false for a widget whose window is not
        // shown, and sizes are final only after layout.
        p->show();
        settle();
        return p;
    }
    static void type(QPlainTextEdit* field, const std::string& text) { field->setPlainText(QString::fromStdString(text)); }
    // Sent directly to the field, so the test does not depend on keyboard focus.
    static void pressReturn(QWidget* field) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(field, &press);
    }
    // The temporary stream closes at the end of the statement, so the text is on disk before a
    // draft is loaded from the file.
    static void write(const fs::path& file, const std::string& text) { std::ofstream(file) << text; }
    SettingDraft draftOf(const fs::path& file) { return SettingCheck::load(file, model.settingContext()); }
    // Writes no file: the text is checked as given, and the path goes along as the draft's place.
    // The sheet's title in a test below comes from that path.
    SettingDraft draft(const std::string& text, const std::string& name = "d.json") {
        return SettingCheck::check(text, data / name, model.settingContext());
    }

    AppModel& model;
    TempFolder data{"claude-views-data"};
    StartsOnly processes;
    // Declared after the data folder and the processes, so it is destroyed before them. It was
    // given a pointer to the one and a function reading the other.
    std::unique_ptr<ClaudeHelper> helper;
    AddSettingMode mode = AddSettingMode::manual;
};

TEST_F(RequestControlsTest, ThePopoverSendsOnlyARealRequest) {
    bool dismissed = false;
    auto p = popover(AddSettingMode::claude, &dismissed);
    EXPECT_FALSE(p->requestButton()->isEnabled());
    // The blank text includes a full-width space, which Japanese input produces easily and which
    // must count as empty too.
    type(p->field(), " \t　 ");
    EXPECT_FALSE(p->requestButton()->isEnabled());
    // Line breaks enable the button, but nothing is sent.
    type(p->field(), "\n\n");
    EXPECT_TRUE(p->requestButton()->isEnabled());
    // The button's state and the sending judge the text separately. Both ways to send, the click
    // and Return, must refuse here, keep the text and leave the popover open.
    p->requestButton()->click();
    pressReturn(p->field());
    EXPECT_TRUE(processes.started.empty());
    EXPECT_FALSE(dismissed);
    EXPECT_EQ(p->field()->toPlainText().toStdString(), "\n\n");

    type(p->field(), "  挨拶のパレット \n");
    pressReturn(p->field());
    ASSERT_EQ(processes.started.size(), 1u);
    // The whole prompt is one argument: a fixed lead for the area, then the request with the
    // blanks around it removed. The two leading spaces, the trailing space and the line break
    // typed above are gone.
    EXPECT_EQ(processes.started[0].args.at(1),
              "次の頼みで、「パレット」の設定の下書きを1つ作ってください。今あるものを直す頼みなら、今の設定のファイルからそれを id ごと写して直します。\n頼み: 挨拶のパレット");
    // The callback merely notes the dismissal, so the popover is still there and its running state
    // can be examined below.
    EXPECT_TRUE(dismissed);
    EXPECT_TRUE(p->field()->toPlainText().isEmpty());
    EXPECT_EQ(helper->settingArea.get(), DraftArea::palette);

    // While a request runs: the stop face, the field off, and no second request.
    settle();
    EXPECT_FALSE(p->requestButton()->isVisible());
    EXPECT_TRUE(p->stopButton()->isVisible());
    EXPECT_FALSE(p->field()->isEnabled());
    EXPECT_EQ(p->statusLabel()->text(), "パレットの下書きを作っています");
    // setPlainText works on a disabled field too. With real text in place, the running request is
    // what has to stop this send.
    type(p->field(), "もう一つ");
    p->send();
    EXPECT_EQ(processes.started.size(), 1u);
}

TEST_F(RequestControlsTest, BothBodiesTakeOnePlace) {
    auto p = popover(AddSettingMode::manual);
    // The size with the body for adding by hand. Switching must not change it, or the popover
    // would jump under the pointer.
    const QSize manual = p->size();
    EXPECT_TRUE(p->manualBody()->isVisible());
    EXPECT_FALSE(p->claudeBody()->isVisible());
    // Writing the bound field alone tells the popover nothing, so refresh() has to follow.
    mode = AddSettingMode::claude;
    p->refresh();
    settle();
    EXPECT_EQ(p->size(), manual);
    EXPECT_FALSE(p->manualBody()->isVisible());
    EXPECT_TRUE(p->claudeBody()->isVisible());
    EXPECT_EQ(p->width(), AddSettingPopover::popoverWidth);
}

TEST_F(RequestControlsTest, TheButtonKeepsTheModeAndHandsOverByHand) {
    int manual = 0;
    // The test clock is the scheduler here, so the delayed hand-over further down happens when the
    // test advances it and not with real time.
    AddSettingButton button(model, clock, DraftArea::remap, ActionKind::primary, [&] { ++manual; });
    button.show();
    EXPECT_EQ(button.title(), "割り当てを追加");
    button.click();
    settle();
    ASSERT_NE(button.popover(), nullptr);
    // The second tile chooses Claude, the first one adding by hand. The choice is kept by the
    // button, not by the popover, which is why it survives closing.
    button.popover()->tiles()->tiles().at(1)->click();
    EXPECT_EQ(button.mode(), AddSettingMode::claude);
    // Text that was not sent goes with the popover: after reopening, the mode is the same but the
    // field is empty.
    button.popover()->field()->setPlainText("途中");
    button.popover()->close();
    settle();
    EXPECT_EQ(button.popover(), nullptr);
    button.click();
    settle();
    ASSERT_NE(button.popover(), nullptr);
    EXPECT_TRUE(button.popover()->claudeBody()->isVisible());
    EXPECT_TRUE(button.popover()->field()->toPlainText().isEmpty());

    button.popover()->tiles()->tiles().at(0)->click();
    // The popover closes first and the callback follows after manualDelay. Settling handles Qt's
    // events but does not move the clock, so the count is still 0 until the clock is advanced.
    button.popover()->manualButton()->click();
    settle();
    EXPECT_EQ(button.popover(), nullptr);
    EXPECT_EQ(manual, 0);
    clock.advance(AddSettingButton::manualDelay);
    EXPECT_EQ(manual, 1);
}

TEST_F(RequestControlsTest, TheStatusRowShowsItsAreaOnly) {
    write(data / "a.json", R"({"rules":[{"key":"f6","do":{"kind":"text","text":"a"}}]})");
    write(data / "b.json", R"({"palettes":[{"name":"p","items":[]}]})");
    write(data / "c.json", "{ broken");
    // The first draft holds a rule, the second a palette, and the third cannot be read. The
    // palette row therefore counts b and c, the remap row a and c, and the swap row c alone: 2, 2
    // and 1.
    model.settingDrafts.set({draftOf(data / "a.json"), draftOf(data / "b.json"), draftOf(data / "c.json")});
    SettingDraftStatus palette(model, DraftArea::palette), remap(model, DraftArea::remap), swap(model, DraftArea::swap);
    for (QWidget* w : std::vector<QWidget*>{&palette, &remap, &swap}) w->show();
    settle();
    // A draft that does not read counts on every page.
    EXPECT_EQ(palette.draftsButton()->title(), "下書き 2件");
    EXPECT_EQ(remap.draftsButton()->title(), "下書き 2件");
    EXPECT_EQ(swap.draftsButton()->title(), "下書き 1件");

    // Progress replaces the drafts button just on the row whose area the request belongs to. The
    // remap row keeps its button and count while the palette request runs.
    model.claude.settingArea.set(DraftArea::palette);
    model.claude.status.set("「palettes.json」を読んでいます");
    model.claude.phase.set(ClaudeHelper::Phase::running);
    settle();
    EXPECT_TRUE(palette.showsProgress());
    EXPECT_TRUE(palette.stopButton()->isVisible());
    EXPECT_FALSE(palette.draftsButton()->isVisible());
    EXPECT_EQ(palette.statusLabel()->text(), "Claude Code: 「palettes.json」を読んでいます");
    EXPECT_FALSE(remap.showsProgress());
    EXPECT_TRUE(remap.draftsButton()->isVisible());

    model.claude.phase.set(ClaudeHelper::Phase::idle);
    model.settingDrafts.set({});
    settle();
    // With neither a request nor drafts the row hides itself, although the test had shown it
    // explicitly.
    EXPECT_FALSE(palette.isVisible());
    // The button opens the first draft of the area.
    model.settingDrafts.set({draftOf(data / "b.json"), draftOf(data / "a.json")});
    // The palette draft stands first in the list, so getting a.json proves that the button chooses
    // by area and not by position.
    remap.draftsButton()->click();
    ASSERT_TRUE(model.reviewingDraft.get());
    EXPECT_EQ(model.reviewingDraft.get()->url.filename(), "a.json");
}

TEST_F(RequestControlsTest, TheSheetPutsProblemsFirstAndMarksReplacements) {
    RemapRule existing = RemapRule::make(true, 97, 0, RemapTrigger::press, RemapTarget::make(RemapTargetKind::text));
    model.rules.set({existing});
    // The first rule carries the id of the rule already in the model, and the second names a macro
    // that does not exist, which is the problem the sheet has to report.
    const SettingDraft d = draft(R"({"note":"メモ","rules":[
        {"id":")" + existing.id.string() + R"(","key":"f6","do":{"kind":"text","text":"a"}},
        {"key":"f9","do":{"kind":"macro","macro":"ないマクロ"}}],
      "palettes":[{"name":"挨拶","items":[{"kind":"header","title":"朝"},{"title":"早く","text":"おはよう"}]}]})");
    SettingDraftSheet sheet(model, d, nullptr);
    const auto texts = sheet.bodyTexts();
    // Guards the indexing below: without three texts the test has to stop here.
    ASSERT_GE(texts.size(), 3u);
    EXPECT_EQ(texts[0], "直さないと入れられないところ");
    // rfind from position 0 tests for a prefix. The number is the rule's place in the draft
    // counted from 1, so the macro rule is 2.
    EXPECT_EQ(texts[1].rfind("割り当て 2: ", 0), 0u);
    // One problem blocks adopting the whole draft, even though the other rule and the palette
    // could be taken.
    EXPECT_FALSE(sheet.adoptButton()->isEnabled());
    // The rule with an id already there is a replacement; the palette counts no header.
    const auto at = std::find(texts.begin(), texts.end(), "キーの割り当て");
    ASSERT_NE(at, texts.end());
    // Of the two rules one has a problem, which leaves a count of 1.
    EXPECT_EQ(*(at + 1), "1件");   // the rule with a problem is not offered
    EXPECT_EQ(*(at + 3), "置き換え");
    EXPECT_NE(std::find(texts.begin(), texts.end(), "パレット「挨拶」"), texts.end());
    const auto palette = std::find(texts.begin(), texts.end(), "パレット「挨拶」");
    EXPECT_EQ(*(palette + 1), "1件");
    EXPECT_EQ(*(palette + 2), "新しく作る");
    // The header is left out of the count but still listed, so the palette shows 1件 for its one
    // real item and 朝 as the first row.
    EXPECT_EQ(*(palette + 3), "朝");

    const SettingDraft bad = draft("{ broken", "壊れた.json");
    // The open sheet is reused for a draft that cannot be read. The file name serves as title, the
    // error is the first text, and discarding remains possible while adopting is not.
    sheet.setDraft(bad);
    EXPECT_EQ(sheet.title(), "壊れた.json");
    ASSERT_FALSE(sheet.bodyTexts().empty());
    EXPECT_EQ(sheet.bodyTexts()[0], *bad.error);
    EXPECT_FALSE(sheet.adoptButton()->isEnabled());
    EXPECT_TRUE(sheet.discardButton()->isEnabled());
}

TEST_F(RequestControlsTest, TheSheetCountsLauncherRows) {
    LaunchEntry single = LaunchEntry::make("A", "/a", std::nullopt), twice = single, none = single;
    single.key = KeyCombo{1, KeyCombo::hyper};
    twice.key = KeyCombo{2, KeyCombo::hyper};
    twice.tap = TapKind::double_;
    // Filled in by hand and not by SettingCheck, so no problem is recorded and the sheet allows
    // adopting.
    SettingDraft d;
    d.url = data / "e.json";
    d.entries = {single, twice, none};
    none.key.reset();
    d.entries[2].key.reset();
    SettingDraftSheet sheet(model, d, nullptr);
    const auto texts = sheet.bodyTexts();
    // The full list is compared, so order counts: heading, number, then one line per entry. A
    // double tap adds its label after the key, and an entry without a key says so in place of the
    // key's name.
    EXPECT_EQ(texts, (std::vector<std::string>{"ランチャー", "3件", single.key->text() + " で、A を開く",
                                               twice.key->text() + "（" + label(TapKind::double_) + "）で、A を開く",
                                               "キーなしで、A を開く"}));
    EXPECT_TRUE(sheet.adoptButton()->isEnabled());
}

TEST_F(RequestControlsTest, TheReplyHidesWhileRunningAndClosesEverywhere) {
    QWidget paneA, paneB;
    // Two pages of the same area sit on separate panes, and a third host of another area shares
    // the second pane. The bare reply card has no area, so it shows the reply whatever area the
    // request had.
    SettingDraftHost a(model, nullptr, DraftArea::remap, &paneA), b(model, nullptr, DraftArea::remap, &paneB);
    SettingDraftHost other(model, nullptr, DraftArea::launcher, &paneB);
    ClaudeReply macroPage(model.claude);
    paneA.resize(800, 600);
    paneB.resize(800, 600);
    paneA.show();
    paneB.show();
    macroPage.show();
    model.claude.settingArea.set(DraftArea::remap);
    model.claude.reply.set("**できました**");
    model.claude.phase.set(ClaudeHelper::Phase::done);
    settle();
    EXPECT_TRUE(a.replyShown());
    EXPECT_TRUE(b.replyShown());
    EXPECT_FALSE(other.replyShown());
    // The card keeps a margin on both sides: its width is the pane's 800 less twice replySide.
    EXPECT_EQ(a.reply()->geometry().topLeft(), QPoint(SettingDraftHost::replySide, SettingDraftHost::replyTop));
    EXPECT_EQ(a.reply()->width(), 800 - 2 * SettingDraftHost::replySide);
    EXPECT_EQ(a.reply()->text()->text(), ClaudeReply::markdown("**できました**"));

    // There is no settling from here on: the cards have to follow the phase and the reply at once,
    // not after the next round of events.
    model.claude.phase.set(ClaudeHelper::Phase::running);
    EXPECT_FALSE(a.reply()->isVisible());
    EXPECT_FALSE(macroPage.isVisible());
    // The reply text was kept while running, so leaving that phase brings the card back, even
    // after a failure.
    model.claude.phase.set(ClaudeHelper::Phase::failed);
    EXPECT_TRUE(macroPage.isVisible());
    static_cast<QAbstractButton*>(a.reply()->closeButton())->click();
    // The reply text is shared through the model's helper. Closing one card empties it, and that
    // hides the others as well.
    EXPECT_EQ(model.claude.reply.get(), "");
    EXPECT_FALSE(a.reply()->isVisible());
    EXPECT_FALSE(b.reply()->isVisible());
    EXPECT_FALSE(macroPage.isVisible());
}

TEST_F(RequestControlsTest, TheShownPagePresentsTheReviewAndUpdatesItInPlace) {
    QWidget pane;
    SettingDraftHost host(model, nullptr, DraftArea::remap, &pane);
    pane.show();
    settle();
    const SettingDraft first = draft(R"({"rules":[{"key":"f6","do":{"kind":"text","text":"a"}}]})");
    model.reviewingDraft.set(first);
    settle();
    ASSERT_NE(host.sheet(), nullptr);
    // Kept for comparison: the same pointer after the second draft shows that the open sheet was
    // updated and not replaced.
    SettingDraftSheet* open = host.sheet();
    const SettingDraft again = draft(R"({"rules":[{"key":"f7","do":{"kind":"text","text":"b"}}]})");
    model.reviewingDraft.set(again);
    settle();
    EXPECT_EQ(host.sheet(), open);
    EXPECT_EQ(open->draft(), again);
    // Putting the review off clears the draft under review in the model, so it does not stay open
    // for other pages either.
    open->laterButton()->click();
    settle();
    EXPECT_EQ(model.reviewingDraft.get(), std::nullopt);

    // A page off the screen presents nothing.
    pane.hide();
    model.reviewingDraft.set(first);
    settle();
    EXPECT_EQ(host.sheet(), nullptr);
    // The draft stays in the model and is not used up by the hidden page.
    EXPECT_TRUE(model.reviewingDraft.get());
}

// The add popover of a page at the screen's right edge: framed with its arrow on the button, inside
// the screen and the window, and the page's reply card moved clear of it while it is open.
TEST_F(RequestControlsTest, ThePopoverStaysOnScreenAndClearOfTheReply) {
    for (Look look : {Look::light, Look::dark}) {
        Theme::force(look);
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        QWidget window;
        // QRect::right() is the last column inside, hence the added 1. On a screen from 0 to 799
        // the window starts at 200 and ends flush with the edge, which forces the popover to shift
        // left.
        window.setGeometry(screen.right() + 1 - 600, screen.top() + 40, 600, 420);
        auto* column = new QVBoxLayout(&window);
        auto* top = new QHBoxLayout;
        top->addStretch(1);
        auto* button = new AddSettingButton(model, clock, DraftArea::remap, ActionKind::primary, [] {}, &window);
        top->addWidget(button);
        column->addLayout(top);
        auto* pane = new QWidget(&window);
        column->addWidget(pane, 1);
        // Declared after the window, so it is destroyed before the window takes the pane with it.
        SettingDraftHost host(model, nullptr, DraftArea::remap, pane);
        window.show();
        model.claude.settingArea.set(DraftArea::remap);
        model.claude.reply.set("できました");
        model.claude.phase.set(ClaudeHelper::Phase::done);
        settle();
        ASSERT_TRUE(host.reply()->isVisible());
        // Remembered to check that the card returns to exactly this place once the popover has
        // closed.
        const QRect cardBefore = host.reply()->geometry();

        button->click();
        settle();
        AddSettingPopover* popover = button->popover();
        ASSERT_NE(popover, nullptr);
        // Put in global coordinates, because the popover, the button and the card have different
        // parents.
        const QRect frame(popover->mapToGlobal(QPoint()), popover->size());
        EXPECT_TRUE(screen.contains(frame)) << frame.x() << "," << frame.y() << " " << frame.width();
        EXPECT_TRUE(window.frameGeometry().contains(frame));
        // The arrow's tip on the button's middle and bottom edge.
        const QPoint tip = popover->mapToGlobal(QPoint(popover->placement().arrowX, 0));
        // A difference of one is allowed because the middle of an even width falls between two
        // pixels.
        EXPECT_NEAR(tip.x(), button->button()->mapToGlobal(button->button()->rect().center()).x(), 1);
        EXPECT_EQ(tip.y(), button->button()->mapToGlobal(QPoint(0, button->button()->height())).y());
        const QRect card(host.reply()->mapToGlobal(QPoint()), host.reply()->size());
        EXPECT_TRUE(host.reply()->isVisible());
        EXPECT_FALSE(card.intersects(frame));
        // The shown frame is shared by the whole program, through a static function. It must match
        // the open popover and be empty again after closing.
        EXPECT_EQ(PopoverFrame::shownFrame(), frame);

        popover->close();
        settle();
        EXPECT_EQ(PopoverFrame::shownFrame(), std::nullopt);
        EXPECT_EQ(host.reply()->geometry(), cardBefore) << "back in its place";
        // The model outlives this pass, so the reply is cleared before the next look builds a new
        // window.
        model.claude.reply.set("");
    }
    // The forced look is global and would otherwise carry over into later tests.
    Theme::force(std::nullopt);
}

// Where a popover goes: under the anchor's middle, 8 points from the edges, inside the window when
// it fits there, above the anchor where the screen has no room below.
TEST(PopoverPlacement, BelowInsideTheScreenAndTheWindow) {
    const QRect area(0, 0, 1000, 700);
    const QSize size(480, 300);
    struct Case {
        const char* name;
        QRect anchor;
        std::optional<QRect> window;
        QPoint topLeft;
        bool below;
    };
    // The first anchor's middle is 450, less half the width of 480 gives 210. For the second, 945
    // would give 705, but the right limit is 1000 - 8 - 480 = 512. In the third the window ends at
    // 800, so the limit is 312. A window 300 wide cannot hold the popover, so 345 - 240 = 105
    // stands. In the last, 630 + 300 passes 700, so the top goes to 600 - 300.
    const Case cases[] = {
        {"under the middle", QRect(400, 100, 100, 30), std::nullopt, QPoint(210, 130), true},
        {"kept 8 from the screen's right", QRect(900, 100, 90, 30), std::nullopt, QPoint(512, 130), true},
        {"kept inside the window", QRect(700, 100, 90, 30), QRect(100, 50, 700, 600), QPoint(312, 130), true},
        {"a window too narrow: the screen", QRect(300, 100, 90, 30), QRect(250, 50, 300, 600), QPoint(105, 130), true},
        {"above near the bottom", QRect(400, 600, 100, 30), std::nullopt, QPoint(210, 300), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PopoverFrame::Placement p = PopoverFrame::place(size, c.anchor, area, c.window);
        EXPECT_EQ(p.topLeft, c.topLeft);
        EXPECT_EQ(p.below, c.below);
        // The arrow follows the anchor even when the frame was shifted. In the second case the
        // frame starts at 512 and the anchor's middle is 945, so the arrow sits at 433.
        EXPECT_EQ(p.topLeft.x() + p.arrowX, c.anchor.x() + c.anchor.width() / 2) << "the arrow on the anchor";
    }
}

} // namespace
} // namespace varnok::testing
