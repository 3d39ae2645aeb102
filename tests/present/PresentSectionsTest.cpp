/*
 * Checks the options inside each section of the presentation page against the stored settings, in
 * both directions: a click or a typed letter has to reach the settings, and a change to the
 * settings has to show in the controls. Tests usually set the starting values first, then open the
 * tab they need, act, and compare. The helpers turn controls into plain texts and numbers, so that
 * a whole row of choices can be compared at once. Controls are looked up again for each check,
 * because some of them are rebuilt when the settings change.
 */
#include "PresentPaneFixture.h"

#include "look/ColorWell.h"
#include "look/Stepper.h"
#include "look/ThemeCheckBox.h"
#include "look/ThemeLabel.h"
#include "present/views/CandidateEditor.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>

namespace varnok::testing {
namespace {

class PresentSectionsTest : public PresentPaneFixture {
protected:
    // Goes through the stored tab and a new page instead of a click on the tab, so the section is
    // built from the settings as they are now.
    void showTab(const char* tab) {
        m.platform.defaults->set(PresentPane::tabKey, tab);
        reopen();
    }
    // Read from the well itself, so it tells what is shown and not what is stored.
    std::uint32_t well(const char* name) { return PresentPane::hex(find<ColorWell>(name)->color()); }
    // A tile without a note counts as an empty text, which keeps the positions in step with the
    // tiles.
    std::vector<std::string> tileNotes(const char* name) {
        std::vector<std::string> out;
        for (OptionFace* f : find<ChoiceTilesBase>(name)->tiles()) out.push_back(f->note().value_or(""));
        return out;
    }
    std::vector<std::string> tilesSelected(const char* name) { return selected(find<ChoiceTilesBase>(name)->tiles()); }
    std::string keyHelp() { return find<ThemeLabel>("keyHelp")->text(); }
    CandidateEditor& widths() { return *find<CandidateEditor>("widthEditor"); }
    QAbstractButton* box(const char* name) { return find<QAbstractButton>(name); }
    // The preset chips' texts, a "*" after a selected one.
    std::vector<std::string> chips() {
        std::vector<std::string> out;
        for (QWidget* chip : presets()->findChildren<QWidget*>("chip")) {
            // Without a name, findChild takes the first button it meets, so the chip's text button
            // has to come before its delete button.
            auto* text = chip->findChild<QAbstractButton*>();
            out.push_back(text->text().toStdString() + (chip->accessibleDescription() == "selected" ? "*" : ""));
        }
        return out;
    }
    // Without part this gives the button that picks the text, with part the named button inside
    // the same chip. The result is null when no chip has that text and also when the chip lacks
    // the part, so a test for a missing delete button should know that the chip exists.
    QAbstractButton* chipButton(const std::string& text, const char* part = nullptr) {
        for (QWidget* chip : presets()->findChildren<QWidget*>("chip")) {
            auto* pick = chip->findChild<QAbstractButton*>();
            if (pick->text().toStdString() != text) continue;
            return part ? chip->findChild<QAbstractButton*>(part) : pick;
        }
        return nullptr;
    }
    // The chips shown now (the ones before a change wait for deletion elsewhere).
    QWidget* presets() { return find<present_parts::Rebuilt>("presets")->inner(); }
    QLineEdit* message() { return find<QLineEdit>("message"); }
    bool canAdd() { return box("addPreset")->isEnabled(); }
};

// --- 画面に描く ------------------------------------------------------------------------------------------

TEST_F(PresentSectionsTest, AFreshInstallShowsTheDrawingDefaults) {
    pane();
    EXPECT_EQ(segmentsSelected("keyMode"), std::vector<std::string>{"1回押して始め、もう1回で終える"});
    EXPECT_EQ(tilesSelected("tool"), std::vector<std::string>{"ペン"});
    EXPECT_EQ(tileNotes("tool"), (std::vector<std::string>{"キー P", "キー H", "キー L", "キー A", "キー R", "キー O", "キー T", "キー E"}));
    const std::uint32_t colours[] = {0xE53935, 0xFDD835, 0x43A047, 0x1E88E5, 0xFFFFFF};
    // The wells are named from color1 to color5 while the list counts from 0, so i = 2 reads
    // color3.
    for (int i = 0; i < 5; ++i) EXPECT_EQ(well(("color" + std::to_string(i + 1)).c_str()), colours[i]) << i;
    EXPECT_EQ(find<ColorWell>("color3")->accessibleName().toStdString(), "3 のキーの色");
    EXPECT_EQ(segments("width"), (std::vector<std::string>{"2", "4", "6", "10"}));
    EXPECT_EQ(segmentsSelected("width"), std::vector<std::string>{"4"});
    EXPECT_EQ(segments("textSize"), (std::vector<std::string>{"18", "24", "36", "56", "80"}));
    EXPECT_EQ(segmentsSelected("textSize"), std::vector<std::string>{"24"});
    EXPECT_TRUE(box("showToolbar")->isChecked());
    EXPECT_EQ(segmentsSelected("toolbarPosition"), std::vector<std::string>{"上"});
    EXPECT_EQ(tilesSelected("autoClear"), std::vector<std::string>{"描き終えたら消す"});
    EXPECT_FALSE(box("pressure")->isChecked());
    // The help lists the default letters in the same order as the tiles above.
    EXPECT_NE(keyHelp().find("描いているあいだは、P・H・L・A・R・O・T・E で道具"), std::string::npos) << keyHelp();
}

TEST_F(PresentSectionsTest, TheCandidateListsFollowTheirEditors) {
    struct Case {
        const char* name;
        std::vector<double> widths;
        double width;
        std::function<void(PresentPane&)> act;
        std::vector<double> expectWidths;
        double expectWidth;
    };
    // The index counts from 0, so changeWidth(2, 7) turns the 6 into 7. A selection on the changed
    // value moves with it, and a selection elsewhere stays. Index 3 in a list of three is ignored.
    // After a reset the selection stays if the default list has it, as with 6; 7 is not in that
    // list, so the selection goes to the default 4.
    const Case cases[] = {
        {"raising the third moves a selected 6", {2, 4, 6, 10}, 6, [](PresentPane& p) { p.changeWidth(2, 7); }, {2, 4, 7, 10}, 7},
        {"and leaves a selected 4", {2, 4, 6, 10}, 4, [](PresentPane& p) { p.changeWidth(2, 7); }, {2, 4, 7, 10}, 4},
        {"an index outside changes nothing", {2, 4, 6}, 6, [](PresentPane& p) { p.changeWidth(3, 7); }, {2, 4, 6}, 6},
        {"reset with 7 selected", {2, 4, 7, 10}, 7, [](PresentPane& p) { p.resetWidths(); }, {2, 4, 6, 10}, 4},
        {"reset with 6 selected", {2, 4, 7, 10}, 6, [](PresentPane& p) { p.resetWidths(); }, {2, 4, 6, 10}, 6},
    };
    for (const Case& c : cases) {
        // Both values are set for each case, since the page and the model carry over from the case
        // before.
        settings([&](PresentSettings& s) {
            s.draw.widths = c.widths;
            s.draw.width = c.width;
        });
        c.act(pane());
        EXPECT_EQ(now().draw.widths, c.expectWidths) << c.name;
        EXPECT_EQ(now().draw.width, c.expectWidth) << c.name;
    }
    // The text sizes follow the same rule: 30 is not among the defaults, so the reset selects 24.
    settings([](PresentSettings& s) {
        s.draw.textSizeChoices = {18, 30, 40};
        s.draw.textSize = 30;
    });
    pane().resetTextSizes();
    EXPECT_EQ(now().draw.textSizeChoices, (std::vector<double>{18, 24, 36, 56, 80}));
    EXPECT_EQ(now().draw.textSize, 24);

    // Through the popup: the segments and the editor show the new list at once.
    settings([](PresentSettings& s) {
        s.draw.widths = {2, 4, 6, 10};
        s.draw.width = 6;
    });
    widths().open();
    // One step on the third value takes 6 to 7. As 6 was selected, the selection moves along, and
    // the list now differs from the default, which brings up the reset button.
    widths().steppers()[2]->stepUp();
    EXPECT_EQ(segments("width"), (std::vector<std::string>{"2", "4", "7", "10"}));
    EXPECT_EQ(segmentsSelected("width"), std::vector<std::string>{"7"});
    EXPECT_EQ(widths().shownValues(), (std::vector<std::string>{"2", "4", "7", "10"}));
    ASSERT_NE(widths().resetButton(), nullptr);
    // After this click the reset button is gone, since the list equals the default again.
    widths().resetButton()->click();
    EXPECT_EQ(now().draw.widths, (std::vector<double>{2, 4, 6, 10}));
    EXPECT_EQ(widths().resetButton(), nullptr);
    EXPECT_TRUE(widths().isOpen()) << "the popup stays open";
}

TEST_F(PresentSectionsTest, MissingColoursShowWhiteAndFillUpWithWhite) {
    // Three colours for five wells: the two without a stored value show white.
    settings([](PresentSettings& s) { s.draw.colors = {0x111111, 0x222222, 0x333333}; });
    pane();
    EXPECT_EQ(well("color3"), 0x333333u);
    EXPECT_EQ(well("color4"), 0xFFFFFFu);
    EXPECT_EQ(well("color5"), 0xFFFFFFu);
    // Choosing the fifth colour needs a fourth in the list, so the gap is filled with the white
    // that was on show. Merely opening the page fills nothing.
    find<ColorWell>("color5")->choose(QColor(255, 0, 0));
    EXPECT_EQ(now().draw.colors, (std::vector<std::uint32_t>{0x111111, 0x222222, 0x333333, 0xFFFFFF, 0xFF0000}));
    EXPECT_EQ(well("color5"), 0xFF0000u);
}

TEST_F(PresentSectionsTest, TheToolbarSwitchGreysItsPositionAndKeepsIt) {
    // Left differs from the default position, so a reset to the default while the toolbar is off
    // would be noticed.
    settings([](PresentSettings& s) { s.draw.toolbarPosition = ToolbarPosition::left; });
    pane();
    box("showToolbar")->click();
    EXPECT_FALSE(now().draw.showToolbar);
    EXPECT_FALSE(find("toolbarPosition")->isEnabled());
    EXPECT_EQ(segmentsSelected("toolbarPosition"), std::vector<std::string>{"左"});
    box("showToolbar")->click();
    EXPECT_TRUE(find("toolbarPosition")->isEnabled());
    EXPECT_EQ(now().draw.toolbarPosition, ToolbarPosition::left);
}

TEST_F(PresentSectionsTest, ANewToolLetterShowsInTheTilesAndTheKeyHelp) {
    pane();
    // The change is made while the page is open, so the tiles and the help text have to follow
    // without a reopen.
    settings([](PresentSettings& s) { s.draw.toolKeys = {{"pen", "Q"}}; });
    EXPECT_EQ(tileNotes("tool").front(), "キー Q");
    EXPECT_NE(keyHelp().find("、Q・H・L"), std::string::npos) << keyHelp();
}

// --- ホワイトボードとカーソル ------------------------------------------------------------------------------

TEST_F(PresentSectionsTest, ValuesNotOfferedSelectNothingAndStay) {
    // Neither value is on offer: 60 lies between the segments 48 and 72, and 0.5 between 45% and
    // 70%. The page must not round them to a neighbour.
    settings([](PresentSettings& s) {
        s.cursor.size = 60;
        s.cursor.opacity = 0.5;
    });
    showTab("cursor");
    EXPECT_EQ(segments("size"), (std::vector<std::string>{"32", "48", "72", "110"}));
    EXPECT_EQ(segments("opacity"), (std::vector<std::string>{"25%", "45%", "70%"}));
    EXPECT_TRUE(segmentsSelected("size").empty());
    EXPECT_TRUE(segmentsSelected("opacity").empty());
    // A click on another option saves the settings, and the two odd values have to come through
    // that save unchanged.
    clickSegment("style", "丸");
    EXPECT_EQ(now().cursor.size, 60);
    EXPECT_EQ(now().cursor.opacity, 0.5);
    EXPECT_TRUE(segmentsSelected("size").empty());
}

TEST_F(PresentSectionsTest, TheHighlightColourIsAlwaysOpaque) {
    showTab("cursor");
    auto* well = find<ColorWell>("color");
    EXPECT_EQ(well->toolTip().toStdString(), "強調の色");
    // The chosen colour carries an opacity of 0.3, which is dropped: the well shows it fully
    // opaque, and the stored opacity keeps its default.
    well->choose(QColor::fromRgbF(1.0f, 0.5f, 0.0f, 0.3f));
    EXPECT_EQ(now().cursor.color, 0xFF8000u);
    EXPECT_EQ(well->color().alphaF(), 1.0f);
    EXPECT_EQ(now().cursor.opacity, 0.45) << "the highlight's one transparency";
}

TEST_F(PresentSectionsTest, AToolOffIsInertAndKeepsItsValues) {
    for (const char* tab : {"whiteboard", "cursor"}) {
        showTab(tab);
        // The whiteboard starts on and the cursor highlight starts off, so the copy taken here may
        // already have the tool off. That is why the expected settings below get enabled set by
        // hand.
        const PresentSettings before = now();
        if (pane().sectionSwitch()->isChecked()) pane().sectionSwitch()->click();
        const PresentSettings off = now();
        const char* segment = std::string(tab) == "cursor" ? "style" : "pattern";
        // Every segment is clicked, so at least one click lands on a value that is not selected
        // and would show up as a change if the section still reacted.
        for (OptionFace* f : find<SegmentedChoiceBase>(segment)->faces()) f->click();
        EXPECT_EQ(now(), off) << tab << ": inert";
        pane().sectionSwitch()->click();
        PresentSettings expect = before;
        if (std::string(tab) == "cursor") expect.cursor.enabled = true;
        else expect.whiteboard.enabled = true;
        EXPECT_EQ(now(), expect) << tab << ": unchanged when back on";
    }
}

// --- 休憩タイマー -----------------------------------------------------------------------------------------

TEST_F(PresentSectionsTest, WhichMessagesCanBeAdded) {
    settings([](PresentSettings& s) { s.timer.savedMessages = {"発表の準備中です"}; });
    showTab("timer");
    struct Case {
        const char* message;
        bool can;
    };
    // The text is trimmed before it is judged. Blank text is refused, and the ideographic space
    // counts as blank like a tab or a line break. A text that is offered already is refused too,
    // even with spaces around it, so the same preset cannot be added twice.
    const Case cases[] = {
        {"", false},
        {" \n\t\u3000", false},
        {"{再開}から再開します", false},
        {"  まもなく再開します\n", false},
        {" 発表の準備中です ", false},
        {"  休憩です  ", true},
    };
    for (const Case& c : cases) {
        // The last round leaves the message with spaces around it in place, and the click after
        // the loop adds exactly that one.
        settings([&](PresentSettings& s) { s.timer.message = c.message; });
        EXPECT_EQ(pane().canAddMessagePreset(), c.can) << "\"" << c.message << "\"";
        EXPECT_EQ(canAdd(), c.can) << "\"" << c.message << "\"";
    }
    box("addPreset")->click();
    // The saved preset is trimmed, but the message itself keeps its spaces. The two texts
    // therefore differ, and the new chip is not marked as selected.
    EXPECT_EQ(now().timer.savedMessages, (std::vector<std::string>{"発表の準備中です", "休憩です"}));
    EXPECT_EQ(now().timer.message, "  休憩です  ");
    EXPECT_EQ(message()->text().toStdString(), "  休憩です  ");
    EXPECT_EQ(chips().back(), "休憩です") << "not selected: the message has its spaces";
    EXPECT_FALSE(canAdd());
}

TEST_F(PresentSectionsTest, ChipsFillTheFieldAndSavedOnesGoWhole) {
    // The same text is stored twice on purpose, to see what deleting one chip does to the other
    // entry.
    settings([](PresentSettings& s) { s.timer.savedMessages = {"A", "B", "A"}; });
    showTab("timer");
    chipButton("{再開}から再開します")->click();
    EXPECT_EQ(now().timer.message, "{再開}から再開します");
    EXPECT_EQ(message()->text().toStdString(), "{再開}から再開します");
    EXPECT_EQ(chips()[1], "{再開}から再開します*");
    EXPECT_FALSE(canAdd());
    EXPECT_EQ(chipButton("{再開}から再開します", "delete"), nullptr) << "built-in chips stay";

    chipButton("A")->click();
    ASSERT_NE(chipButton("A", "delete"), nullptr);
    EXPECT_EQ(chipButton("A", "delete")->accessibleName().toStdString(), "プリセット「A」を削除");
    chipButton("A", "delete")->click();
    EXPECT_EQ(now().timer.savedMessages, std::vector<std::string>{"B"}) << "both entries";
    EXPECT_EQ(now().timer.message, "A") << "the message stays";
    // The message is still A, and A is no longer a preset, so it can be added again.
    EXPECT_TRUE(canAdd());
    // The four built-in chips and the remaining B.
    EXPECT_EQ(chips().size(), 5u);
}

TEST_F(PresentSectionsTest, TypingWritesEveryKeystrokeAndKeepsTheField) {
    // The default message is removed first, or the typed letters would be joined to it.
    settings([](PresentSettings& s) { s.timer.message.clear(); });
    showTab("timer");
    // Keyboard focus needs an active window, so this comes before setFocus().
    QApplication::setActiveWindow(&pane());
    message()->setFocus();
    QTest::keyClicks(message(), "ab");
    EXPECT_EQ(now().timer.message, "ab");
    EXPECT_TRUE(canAdd());
    // The settings change with each key while the field is in use. If that change replaced the
    // field or set its text anew, focus or cursor position would be lost; after ab and one
    // Backspace the cursor has to stand behind the a.
    QTest::keyClick(message(), Qt::Key_Backspace);
    EXPECT_EQ(now().timer.message, "a");
    EXPECT_TRUE(message()->hasFocus());
    EXPECT_EQ(message()->cursorPosition(), 1);
}

TEST_F(PresentSectionsTest, TheSoundChoice) {
    showTab("timer");
    const int applied = m.present.applied;
    // Glass is the default sound, so this clicks the selected segment. Unlike the other choices it
    // still has an effect, as it lets the user hear the sound again, but it must not save.
    clickSegment("soundName", "グラス");
    EXPECT_EQ(m.desktop.sound.played, std::vector<std::string>{"Glass"}) << "the selected one plays";
    EXPECT_EQ(m.present.applied, applied) << "and nothing is saved";
    clickSegment("soundName", "ピン");
    EXPECT_EQ(now().timer.soundName, "Ping");
    EXPECT_EQ(m.desktop.sound.played.back(), "Ping");

    box("sound")->click();
    EXPECT_FALSE(now().timer.sound);
    EXPECT_FALSE(find("soundName")->isEnabled());
    // Remembered before the click, because a disabled choice must neither change the setting nor
    // play anything.
    const std::size_t played = m.desktop.sound.played.size();
    clickSegment("soundName", "ヒーロー");
    EXPECT_EQ(now().timer.soundName, "Ping") << "inert";
    EXPECT_EQ(m.desktop.sound.played.size(), played);
    // The one-minute warning does not depend on the sound switch and can still be changed with the
    // sound off.
    EXPECT_TRUE(box("warnOneMinute")->isEnabled());
    box("warnOneMinute")->click();
    EXPECT_TRUE(now().timer.warnOneMinute);
}

TEST_F(PresentSectionsTest, LengthsAndWrappingChips) {
    settings([](PresentSettings& s) {
        // 25 minutes is not among the eight tiles, so no tile is selected.
        s.timer.minutes = 25;
        // Twelve long texts, more than fit side by side at the page's width of 900.
        for (int i = 0; i < 12; ++i) s.timer.savedMessages.push_back("保存した文のひとつ " + std::to_string(i));
    });
    showTab("timer");
    EXPECT_EQ(find<ChoiceTilesBase>("minutes")->tiles().size(), 8u);
    EXPECT_TRUE(tilesSelected("minutes").empty());
    EXPECT_EQ(find<ChoiceTilesBase>("minutes")->tiles()[0]->label(), "3分");
    // Holds the distinct heights at which chips start, so its size is the number of rows.
    std::set<int> rows;
    // Positions are valid only once the layout has run, so it is forced here and pending events
    // are handled before y() is read.
    pane().layout()->activate();
    QApplication::processEvents();
    for (QWidget* chip : presets()->findChildren<QWidget*>("chip")) rows.insert(chip->y());
    EXPECT_GT(rows.size(), 2u) << "the chips wrap";
}

} // namespace
} // namespace varnok::testing
