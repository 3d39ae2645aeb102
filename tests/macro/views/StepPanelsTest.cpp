// The step fields that reach outside: open panels, the pointer capture, picture previews, the
// permission row, the time pickers and names from macros.

#include "StepViewsFixture.h"
#include "base/L10n.h"
#include "look/ActionButton.h"
#include "look/ChoiceTiles.h"
#include "look/OptionFace.h"
#include "look/ThemeCheckBox.h"
#include "macro/views/StepPreview.h"
#include "platform/virtual/VirtualImages.h"

#include <QMenu>
#include <QTimeEdit>
#include <QToolButton>

#include <sys/stat.h>

#include <fstream>

namespace varnok::testing {
namespace {

using SK = MacroStep::Kind;

class StepFieldPanels : public StepViewsTest {
public:
    template <class W = ActionButton>
    W* button(StepCard& c, const std::string& title) {
        // Hidden buttons are passed over, because a card can hold controls that its present mode
        // does not show.
        for (QAbstractButton* a : c.fields()->findChildren<QAbstractButton*>())
            if (auto* b = dynamic_cast<ActionButton*>(a); b && b->title() == title && b->isVisibleTo(c.fields())) return b;
        return nullptr;
    }
    // The views have no meta-objects of their own: found by name.
    StepPreview* preview(StepCard& c) { return static_cast<StepPreview*>(c.fields()->findChild<QWidget*>("stepPreview")); }
    // Binary mode keeps the bytes as given. The stream is a temporary that closes at the end of
    // its statement, so the file is complete before its path is returned.
    std::string write(const std::string& name, const std::string& bytes) {
        const auto p = d.root / name;
        std::ofstream(p, std::ios::binary) << bytes;
        return p.string();
    }
};

// Each case clicks its button three times: cancelled, answered with a path inside the home folder,
// and answered with one outside it.
TEST_F(StepFieldPanels, PanelsAskWhatTheFieldTakesAndStoreHomeRelative) {
    MacroStep make = stepOf(SK::fileOp);
    MacroStep move = stepOf(SK::fileOp, [](MacroStep& s) { s.mode = "move"; });
    MacroStep open = stepOf(SK::openFile);
    MacroStep picture = stepOf(SK::click, [](MacroStep& s) { s.mode = "image"; });
    show({make, move, open, picture});
    struct Case {
        const char* name;
        Uuid id;
        // Needed because the move step has two buttons with the same title: 0 is what to move, 1
        // is where it goes.
        std::size_t button;   // which "選択…" of the card
        std::string title;
        bool files, folders;
        std::vector<std::string> extensions;
        // A pointer to member, so the same loop can check path in one case and dest in another.
        std::string MacroStep::*field;
    };
    const Case cases[] = {
        {"a folder to make", make.id, 0, L("選択…"), false, true, {}, &MacroStep::path},
        {"a thing to move", move.id, 0, L("選択…"), true, true, {}, &MacroStep::path},
        {"where it goes", move.id, 1, L("選択…"), false, true, {}, &MacroStep::dest},
        {"a file to open", open.id, 0, L("選択…"), true, true, {}, &MacroStep::path},
        {"a picture", picture.id, 0, L("画像を選択…"), true, false, {"png", "jpg", "jpeg"}, &MacroStep::path},
    };
    for (const Case& c : cases) {
        std::vector<ActionButton*> shown;
        for (QAbstractButton* a : card(c.id).fields()->findChildren<QAbstractButton*>())
            if (auto* b = dynamic_cast<ActionButton*>(a); b && b->title() == c.title && b->isVisibleTo(card(c.id).fields()))
                shown.push_back(b);
        // Makes sure the index below is in range, as when a move card shows just one of its two
        // buttons.
        ASSERT_GT(shown.size(), c.button) << c.name;
        // A cancel changes nothing.
        const auto before = steps();
        // Drops the panels of earlier cases, so the count of one belongs to this click.
        d.dialogs.panels.clear();
        shown[c.button]->click();
        ASSERT_EQ(d.dialogs.panels.size(), 1u) << c.name;
        const platform::OpenPanel& p = d.dialogs.panels[0];
        EXPECT_EQ(p.chooseFiles, c.files) << c.name;
        EXPECT_EQ(p.chooseFolders, c.folders) << c.name;
        EXPECT_FALSE(p.multiple) << c.name;
        EXPECT_EQ(p.extensions, c.extensions) << c.name;
        EXPECT_EQ(steps(), before) << c.name;
        // Inside the home folder with "~"; beside it, as chosen.
        d.dialogs.openAnswers.push_back(std::vector<std::filesystem::path>{"/home/a/経理/x"});
        shown[c.button]->click();
        EXPECT_EQ((*StepTree::find(steps(), c.id)).*c.field, "~/経理/x") << c.name;
        // "/home/ab" begins with the text "/home/a" but is another folder, so a bare prefix test
        // would wrongly turn this into a "~" path.
        d.dialogs.openAnswers.push_back(std::vector<std::filesystem::path>{"/home/ab/x"});
        shown[c.button]->click();
        EXPECT_EQ((*StepTree::find(steps(), c.id)).*c.field, "/home/ab/x") << c.name;
    }
}

TEST_F(StepFieldPanels, TheCaptureCountsDownAndKeepsWhatItMeasured) {
    MacroStep click = stepOf(SK::click);
    int picks = 0;
    services.pick = [&] {
        ++picks;
        // One value above the stepper's range and one below zero, to show that the two are treated
        // differently: 7000 is stored as it is, -5 becomes 0.
        return StepPick{"screen", 7000, -5};
    };
    show({click});
    auto* capture = dynamic_cast<ActionButton*>(card(click.id).fields()->findChild<QAbstractButton*>("capture"));
    ASSERT_NE(capture, nullptr);
    capture->click();
    // The first label is read at once, before the clock moves: 3 at the click, 2 and 1 after one
    // and two seconds, and the usual title again after three.
    std::vector<std::string> labels{capture->title()};
    // While it counts, the button takes no second click, so two countdowns cannot overlap.
    EXPECT_FALSE(capture->isEnabled());
    for (int i = 0; i < 3; ++i) {
        d.clock.advance(1);
        labels.push_back(capture->title());
    }
    EXPECT_EQ(labels, (std::vector<std::string>{L("あと %@ 秒…", "3"), L("あと %@ 秒…", "2"), L("あと %@ 秒…", "1"),
                                                L("マウスの位置を取る")}));
    EXPECT_TRUE(capture->isEnabled());
    EXPECT_EQ(picks, 1);
    EXPECT_EQ(steps()[0].mode, "screen");
    EXPECT_EQ(steps()[0].dx, 7000);   // beyond the stepper, kept
    EXPECT_EQ(steps()[0].dy, 0);

    // A card removed while it counts writes nothing.
    MacroStep other = stepOf(SK::click);
    show({other, stepOf(SK::wait)});
    card(other.id).fields()->findChild<QAbstractButton*>("capture")->click();
    card(other.id).remove();
    // Widgets given to deleteLater go when this event is handled; sending it now makes sure the
    // countdown runs on with the card really gone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const auto after = steps();
    // Longer than the three second count, so a timer that outlived its card would have fired. The
    // one pick is still that of the first half.
    d.clock.advance(5);
    EXPECT_EQ(picks, 1);
    EXPECT_EQ(steps(), after);
}

TEST_F(StepFieldPanels, PreviewsReadOnlyRegularPicturesOfBoundedSize) {
    const platform::Picture dot{2, 1, {255, 0, 0, 255, 0, 0, 255, 255}};
    const std::string png = platform::VirtualImages::png(dot);
    const std::string fifo = (d.root / "pipe.png").string();
    // Opening a FIFO for reading normally blocks until a writer comes, so a preview that opened it
    // like a file would hang here.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::string huge = "VPIX";
    // Appends two numbers of 100000, low byte first (A0 86 01 00). The file is only 12 bytes long,
    // so it is the size it declares that must be refused, not its length.
    for (std::uint32_t v : {100000u, 100000u})
        for (int b = 0; b < 4; ++b) huge.push_back(char((v >> (8 * b)) & 0xFF));
    std::string big = png;
    // Starts as a valid picture and is one byte over the limit, so its length is the reason to
    // refuse it.
    big.resize(StepPreview::maxBytes + 1, '\0');
    const struct {
        const char* name;
        std::string path;
        bool picture;
        std::string text;
    } cases[] = {
        {"nothing", "", false, L("まだ画像がありません")},
        {"a picture", write("dot.png", png), true, ""},
        {"a text file", write("note.png", "これは文字です"), false, L("画像を読めません")},
        {"a FIFO", fifo, false, L("画像を読めません")},
        {"a picture larger than its limit", write("huge.png", huge), false, L("画像を読めません")},
        {"a file larger than 20 MB", write("big.png", big), false, L("画像を読めません")},
        {"a folder", d.root.string(), false, L("画像を読めません")},
    };
    MacroStep click = stepOf(SK::click, [](MacroStep& s) { s.mode = "image"; });
    show({click});
    for (const auto& c : cases) {
        card(click.id).edit([&](MacroStep& s) { s.path = c.path; });
        StepPreview* p = preview(card(click.id));
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->showsPicture(), c.picture) << c.name;
        EXPECT_EQ(p->text(), c.text) << c.name;
    }
    // Read once per path and modification time.
    const int reads = StepPreview::reads();
    // Goes back to a picture shown several cases ago, so remembering just the latest path would
    // not be enough; the memo edit then refreshes the card with the path unchanged.
    card(click.id).edit([&](MacroStep& s) { s.path = cases[1].path; });
    card(click.id).edit([&](MacroStep& s) { s.memo = "再描画"; });
    EXPECT_EQ(StepPreview::reads(), reads);
}

TEST_F(StepFieldPanels, ThePermissionRowShowsOnlyWithoutThePermission) {
    bool granted = false;
    int asked = 0;
    // Captured by reference, so setting granted later changes the answer for the card already
    // shown.
    services.permitted = [&] { return granted; };
    services.askPermission = [&] { ++asked; };
    MacroStep click = stepOf(SK::click, [](MacroStep& s) { s.mode = "image"; });
    show({click});
    QWidget* row = card(click.id).fields()->findChild<QWidget*>("permission");
    ASSERT_NE(row, nullptr);
    EXPECT_TRUE(row->isVisibleTo(card(click.id).fields()));
    button(card(click.id), L("許可する"))->click();
    EXPECT_EQ(asked, 1);
    granted = true;
    // An unrelated edit refreshes the card, and the refresh asks for the permission again and
    // hides the row.
    card(click.id).edit([](MacroStep& s) { s.clicks = 2; });
    EXPECT_FALSE(row->isVisibleTo(card(click.id).fields()));
}

// The zone is changed for the whole process, so the former value is kept and put back at the end.
TEST_F(StepFieldPanels, TimePickersEditATimeOfDayEvenOnAClockChangeDay) {
    // Where the clocks go forward at 02:00, a time of day 02:30 still is one.
    const QByteArray zone = qgetenv("TZ");
    qputenv("TZ", "Europe/Berlin");
    MacroStep cond = stepOf(SK::ifThen, [](MacroStep& s) {
        s.mode = "time";
        s.start = "02:30";
        s.end = "7:5x";
    });
    show({cond});
    QTimeEdit* start = field<QTimeEdit>(card(cond.id), L("始まり"));
    QTimeEdit* end = field<QTimeEdit>(card(cond.id), L("終わり"));
    ASSERT_NE(start, nullptr);
    EXPECT_EQ(start->time(), QTime(2, 30));
    // "7:5x" is no time, so the picker falls back to 09:00 while the step keeps its text until
    // someone picks a time.
    EXPECT_EQ(end->time(), QTime(9, 0));
    EXPECT_EQ(steps()[0].end, "7:5x");   // shown, not written
    start->setTime(QTime(2, 31));
    EXPECT_EQ(steps()[0].start, "02:31");
    // Written with two digits each: 7:05 is stored as "07:05".
    end->setTime(QTime(7, 5));
    EXPECT_EQ(steps()[0].end, "07:05");
    // qgetenv gives an empty value for an unset variable too, so empty is restored as unset.
    if (zone.isEmpty()) qunsetenv("TZ");
    else qputenv("TZ", zone);
}

// Qt reads "&" in menu and button texts as the mark of a shortcut letter, so names holding one
// must be escaped for display yet stored unescaped.
TEST_F(StepFieldPanels, NamesFromMacrosShowAsWritten) {
    knownMacs = {"A&B Mac"};
    MacroStep named = stepOf(SK::setVar, [](MacroStep& s) { s.varName = "a&b"; });
    MacroStep other = stepOf(SK::shell);
    MacroStep mac = stepOf(SK::ifMac);
    show({named, other, mac});
    QToolButton* names = nullptr;
    for (QToolButton* b : card(other.id).fields()->findChildren<QToolButton*>())
        if (b->accessibleName().toStdString() == L("使っている名前")) names = b;
    ASSERT_NE(names, nullptr);
    // The one entry comes from the other step that sets a variable: the menu gathers names across
    // the macro's steps.
    ASSERT_EQ(names->menu()->actions().size(), 1u);
    QAction* a = names->menu()->actions()[0];
    EXPECT_EQ(a->text().toStdString(), "a&&b");
    a->trigger();
    EXPECT_EQ(steps()[1].varName, "a&b");
    auto boxes = card(mac.id).fields()->findChildren<QCheckBox*>();
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes[0]->text().toStdString(), "A&B Mac");
    // An "&" taken as a mark would have made a shortcut of the B; the empty one shows that the
    // name was taken literally.
    EXPECT_TRUE(boxes[0]->shortcut().isEmpty());
    boxes[0]->click();
    EXPECT_EQ(steps()[2].macs, (std::vector<std::string>{"A&B Mac"}));
}

} // namespace
} // namespace varnok::testing
