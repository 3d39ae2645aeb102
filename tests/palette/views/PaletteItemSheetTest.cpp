// The item editor: its headings and delete button, the kinds and what each needs to be saved, the
// targets editor (adding pages, choosing files with "~" for the home folder, removing rows), the
// trimming on save, the macro tiles, the keys and the delete question; then the sample beside it.

#include "look/ActionButton.h"
#include "look/ChoiceTiles.h"
#include "look/ThemeLabel.h"
#include "macro/Macro.h"
#include "palette/PaletteState.h"
#include "palette/views/PaletteItemSheet.h"
#include "palette/views/PaletteListView.h"
#include "palette/views/PalettePreview.h"

#include "PalettePaneFixture.h"
#include "support/SheetChecks.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

namespace varnok::testing {
namespace {

using Kind = PaletteItem::Kind;

// The fixture stores one palette holding a single text item before any page exists. Tests do not
// build the sheet themselves except for the window check: they set a request in
// model.editingPaletteItem and take the sheet the page raises for it, so an empty request
// afterwards shows that the sheet has finished.
class PaletteItemSheetTest : public PalettePaneFixture {
protected:
    PaletteItemSheetTest() {
        // The member palette is declared further down with its own initializer, so it is already
        // built when this body runs.
        model.palettes.set({palette});
    }
    // The sheet as the page opens it for the request.
    PaletteItemSheet& open(PaletteItem item, bool isNew) {
        // The request has to stand in the model before the page is built, because openPane()
        // settles and the sheet is looked up right after it. Each call replaces the page, so a
        // sheet reference from an earlier call must not be used again.
        model.editingPaletteItem.set(PaletteEdit{std::move(item), palette.id, isNew});
        openPane();
        PaletteItemSheet* sheet = openSheet<PaletteItemSheet>();
        // An ASSERT macro cannot be used in a function that returns a reference, so a missing
        // sheet is thrown, which googletest reports as a failure of the running test.
        if (!sheet) throw std::runtime_error("no item editor");
        return *sheet;
    }
    // setText replaces the whole content in one go and emits textChanged but not textEdited, so
    // the sheet has to follow the former for these tests to work.
    static void type(QLineEdit* field, const std::string& text) { field->setText(QString::fromStdString(text)); }

    // Tests compare the model with this copy after an edit, so its items must stay as they were
    // stored.
    KeyPalette palette = KeyPalette::make("p", {paletteItem(Kind::text, "既存", "中身")});
};

TEST_F(PaletteItemSheetTest, NewAndExistingItems) {
    const struct {
        bool isNew;
        std::string heading;
        bool deletes;
    } cases[] = {{true, "項目を追加", false}, {false, "項目を編集", true}};
    for (const auto& c : cases) {
        // An item made without arguments is blank and of the text kind, so both cases expect
        // Kind::text below.
        PaletteItemSheet& sheet = open(c.isNew ? PaletteItem::make() : palette.items[0], c.isNew);
        EXPECT_EQ(sheet.heading()->text(), c.heading);
        EXPECT_EQ(sheet.deleteButton()->isVisible(), c.deletes);
        EXPECT_EQ(sheet.item().kind, Kind::text);
        EXPECT_EQ(sheet.size(), QSize(PaletteItemSheet::sheetWidth, PaletteItemSheet::sheetHeight));
        // The four kinds stand in one row.
        QCoreApplication::processEvents();
        // This has to stop the test on a wrong count, since front() on an empty list would be
        // undefined.
        ASSERT_EQ(sheet.kindTiles()->tiles().size(), 4u);
        // Tile positions are relative to their parent, so each is mapped to the sheet before being
        // compared.
        const int top = sheet.kindTiles()->tiles().front()->mapTo(&sheet, QPoint()).y();
        // Starting at -1 lets a first tile at x = 0 pass the strict comparison; after it each tile
        // must lie further right than the one before.
        int left = -1;
        for (OptionFace* tile : sheet.kindTiles()->tiles()) {
            const QPoint at = tile->mapTo(&sheet, QPoint());
            EXPECT_EQ(at.y(), top);
            EXPECT_GT(at.x(), left);
            left = at.x();
            // A tile is as high as its wrapped texts need.
            for (const ThemeLabel* text : tile->findChildren<const ThemeLabel*>())
                EXPECT_GE(text->height(), text->heightForWidth(text->width())) << text->text();
        }
        // The stored item has both a title and a text and can be saved at once, while the blank
        // one cannot yet.
        EXPECT_EQ(sheet.saveButton()->isEnabled(), !c.isNew);
        // Rejecting must empty the request, and settle() then runs the deferred deletions, so that
        // the next case starts without a leftover sheet.
        sheet.reject();
        settle();
        EXPECT_FALSE(model.editingPaletteItem.get());
    }
}

// A sheet of the window it opens over: modal to it, titled as it is, close only.
TEST_F(PaletteItemSheetTest, ItIsASheetOfItsWindow) {
    QWidget window;
    window.setWindowTitle("Varnok");
    // The sheet is declared after its parent window and so is destroyed first. In the other order
    // the window would delete a child that lives on the stack.
    PaletteItemSheet sheet(views(), PaletteEdit{PaletteItem::make(), palette.id, true}, &window);
    expectSheet(sheet, &window);
}

// One sheet is led through header, open and text in this order, and each stage builds on what the
// former left in the fields: the name typed for the open item is still there when the kind becomes
// text.
TEST_F(PaletteItemSheetTest, TheRowsOfEachKindAndWhatMakesThemValid) {
    PaletteItemSheet& sheet = open(PaletteItem::make(), true);
    // A header needs nothing, not even a name; its name row is relabelled.
    sheet.setKind(Kind::header);
    EXPECT_EQ(sheet.nameLabel()->text(), "段の名前");
    EXPECT_EQ(sheet.nameField()->placeholderText().toStdString(), "空なら区切りの線");
    EXPECT_FALSE(sheet.nameHelp()->isVisible());
    // The rows of the other kinds exist all the time and are hidden, so the test asks for
    // visibility and not for null.
    EXPECT_FALSE(sheet.textRow()->isVisible());
    EXPECT_FALSE(sheet.openRow()->isVisible());
    EXPECT_FALSE(sheet.macroRow()->isVisible());
    EXPECT_TRUE(sheet.saveButton()->isEnabled());

    // An open item: a name and "ページを追加" make it valid; a target of spaces does not.
    sheet.setKind(Kind::open);
    EXPECT_EQ(sheet.nameLabel()->text(), "名前");
    EXPECT_EQ(sheet.nameField()->placeholderText().toStdString(), "パレットに出す名前");
    EXPECT_TRUE(sheet.nameHelp()->isVisible());
    EXPECT_TRUE(sheet.openRow()->isVisible());
    EXPECT_FALSE(sheet.saveButton()->isEnabled());
    type(sheet.nameField(), "ポータル");
    // A name alone is not enough for an open item: there is no target row yet.
    EXPECT_FALSE(sheet.saveButton()->isEnabled());
    sheet.addPage();
    ASSERT_EQ(sheet.targetFields().size(), 1u);
    EXPECT_EQ(sheet.targetFields()[0]->text().toStdString(), "https://");
    EXPECT_EQ(sheet.targetFields()[0]->accessibleName().toStdString(), "開くもの 1");
    EXPECT_EQ(sheet.targetFields()[0]->placeholderText().toStdString(), "https://… か ~/Documents/…");
    EXPECT_TRUE(sheet.saveButton()->isEnabled());
    sheet.addPage();
    // A space, a tab and the ideographic space U+3000. The last is outside ASCII, so a blank test
    // that knew ASCII spaces only would take this for a real target.
    type(sheet.targetFields()[1], " \t\u3000");
    // One blank row is enough to turn Save off, even with a good target above it.
    EXPECT_FALSE(sheet.saveButton()->isEnabled());
    type(sheet.targetFields()[1], "  ~/Documents/a  ");
    EXPECT_TRUE(sheet.saveButton()->isEnabled());
    sheet.addPage();
    type(sheet.targetFields()[2], "");
    EXPECT_FALSE(sheet.saveButton()->isEnabled());

    // Switched to a text item, the targets stay in the copy and are saved trimmed, the empty dropped.
    sheet.setKind(Kind::text);
    EXPECT_TRUE(sheet.textRow()->isVisible());
    EXPECT_FALSE(sheet.openRow()->isVisible());
    // The name is still "ポータル", so it is the empty text that keeps Save off here. The blank target
    // row no longer matters once the kind is text, as Save comes on below with that row still
    // empty.
    EXPECT_FALSE(sheet.saveButton()->isEnabled());
    sheet.textField()->setPlainText("  本文  ");
    // Outer spaces go and the inner one stays: "  挨拶 文 " is saved as "挨拶 文". The text set just
    // above keeps its outer spaces.
    type(sheet.nameField(), "  挨拶 文 ");
    EXPECT_TRUE(sheet.saveButton()->isEnabled());
    // The key goes to the sheet itself. Sent to the text field, Return would insert a line break
    // there.
    QTest::keyClick(&sheet, Qt::Key_Return);
    settle();
    EXPECT_FALSE(model.editingPaletteItem.get());
    EXPECT_EQ(openSheet<PaletteItemSheet>(), nullptr);
    // A new item is appended, so it is the last of the two. It is copied here to stay independent
    // of later changes to the model.
    const PaletteItem saved = model.palettes.get()[0].items.back();
    EXPECT_EQ(model.palettes.get()[0].items.size(), 2u);
    EXPECT_EQ(saved.kind, Kind::text);
    EXPECT_EQ(saved.title, "挨拶 文");
    EXPECT_EQ(saved.text, "  本文  ");
    EXPECT_EQ(saved.targets, (std::vector<std::string>{"https://", "~/Documents/a"}));
}

TEST_F(PaletteItemSheetTest, ChosenPathsTakeTheHomeFolderByWholeComponents) {
    // Each row gives a home folder, a chosen path and the expected target. A trailing slash on the
    // home folder makes no difference: "/home/a/" with "/home/a/b" gives "~/b", with one slash.
    const struct {
        std::string home, chosen, target;
    } cases[] = {
        {"/home/a", "/home/a/Documents/x", "~/Documents/x"},
        {"/home/a", "/home/a", "~"},
        {"/home/a/", "/home/a/b", "~/b"},
        // Not inside the home folder: whole, never "~lice/x" (the home of a user "lice").
        {"/home/a", "/home/alice/x", "/home/alice/x"},
        {"/home/a", "/srv/share", "/srv/share"},
    };
    // chosenTargets is static and takes the home folder as an argument, so these cases need
    // neither a sheet nor a platform.
    for (const auto& c : cases)
        EXPECT_EQ(PaletteItemSheet::chosenTargets({c.chosen}, c.home), std::vector<std::string>{c.target}) << c.chosen;

    // Through the open panel: files and folders, several, confirmed with "追加", after the rows there.
    PaletteItemSheet& sheet = open(paletteItem(Kind::open, "o", {}, {"https://a.example/"}), false);
    const auto home = platform.files->homeFolder();
    // The answers are used in order: the first panel is cancelled, the second returns two paths.
    // The first path is built from the platform's own home folder, so it is shortened whatever
    // that folder is.
    dialogs.openAnswers = {std::nullopt, std::vector<std::filesystem::path>{home / "Documents" / "x", "/srv/share"}};
    sheet.chooseFiles();
    // A cancelled panel must leave the targets as they were.
    EXPECT_EQ(sheet.item().targets, std::vector<std::string>{"https://a.example/"});
    sheet.chooseFiles();
    ASSERT_EQ(dialogs.panels.size(), 2u);
    EXPECT_EQ(dialogs.panels[1].prompt, "追加");
    EXPECT_TRUE(dialogs.panels[1].chooseFiles);
    EXPECT_TRUE(dialogs.panels[1].chooseFolders);
    EXPECT_TRUE(dialogs.panels[1].multiple);
    // The new targets follow the existing one in the order chosen; "/srv/share" lies outside the
    // home folder and stays whole.
    EXPECT_EQ(sheet.item().targets, (std::vector<std::string>{"https://a.example/", "~/Documents/x", "/srv/share"}));
    EXPECT_EQ(sheet.targetNumbers(), (std::vector<std::string>{"1.", "2.", "3."}));
}

TEST_F(PaletteItemSheetTest, RemovingTheMiddleTargetRenumbersTheRest) {
    PaletteItemSheet& sheet = open(paletteItem(Kind::open, "o", {}, {"一", "二", "三"}), false);
    // Positions count from 0 while the labels count from 1, so this removes "二", shown as "2.".
    sheet.removeTarget(1);
    settle();
    EXPECT_EQ(sheet.targetNumbers(), (std::vector<std::string>{"1.", "2."}));
    // Stops the test on a wrong count, because the next lines index both fields.
    ASSERT_EQ(sheet.targetFields().size(), 2u);
    EXPECT_EQ(sheet.targetFields()[0]->text().toStdString(), "一");
    EXPECT_EQ(sheet.targetFields()[1]->text().toStdString(), "三");
    EXPECT_EQ(sheet.item().targets, (std::vector<std::string>{"一", "三"}));
    // A position gone is ignored.
    sheet.removeTarget(5);
    EXPECT_EQ(sheet.item().targets.size(), 2u);
}

TEST_F(PaletteItemSheetTest, MacroTilesNoMacrosAndADeletedMacro) {
    PaletteItem plain = paletteItem(Kind::macro, "手順");
    // No macros have been set yet and the item names none, so the sheet shows its note in place of
    // the tiles and cannot be saved.
    PaletteItemSheet& empty = open(plain, false);
    ASSERT_NE(empty.noMacrosNote(), nullptr);
    EXPECT_EQ(empty.noMacrosNote()->text(), "マクロがまだありません。左の「マクロ」で追加してください。");
    // Either the note or the tiles exist; the other accessor returns null, as the second half of
    // the test shows the other way round.
    EXPECT_EQ(empty.macroTiles(), nullptr);
    EXPECT_FALSE(empty.saveButton()->isEnabled());
    empty.reject();
    settle();

    Macro morning = Macro::make("朝"), night = Macro::make("夜");
    model.macros.set({morning, night});
    PaletteItem gone = plain;
    // A random id that belongs to neither macro stands for one deleted after the item was saved.
    gone.macro = Uuid::random();
    PaletteItemSheet& sheet = open(gone, false);
    ASSERT_NE(sheet.macroTiles(), nullptr);
    EXPECT_EQ(sheet.noMacrosNote(), nullptr);
    std::vector<std::string> labels;
    for (const OptionFace* t : sheet.macroTiles()->tiles()) {
        labels.push_back(t->label());
        // The stale id matches no tile, so none may look chosen, not even the first.
        EXPECT_FALSE(t->selected());
    }
    EXPECT_EQ(labels, (std::vector<std::string>{"朝", "夜"}));
    EXPECT_EQ(sheet.macroTiles()->columns(), 2);
    // A macro that no longer exists can still be saved.
    EXPECT_TRUE(sheet.saveButton()->isEnabled());
    // Choosing a tile replaces the stale id in the sheet's copy of the item.
    sheet.macroTiles()->tiles()[1]->click();
    EXPECT_EQ(sheet.item().macro, std::optional<Uuid>(night.id));
    EXPECT_TRUE(sheet.macroTiles()->tiles()[1]->selected());
}

TEST_F(PaletteItemSheetTest, EscapeAndReturn) {
    PaletteItemSheet& sheet = open(PaletteItem::make(), true);
    // Return does nothing while Save is off.
    QTest::keyClick(&sheet, Qt::Key_Return);
    EXPECT_TRUE(model.editingPaletteItem.get());
    EXPECT_TRUE(sheet.isVisible());
    type(sheet.nameField(), "題");
    QTest::keyClick(&sheet, Qt::Key_Escape);
    settle();
    EXPECT_FALSE(model.editingPaletteItem.get());
    // The typed name lived in the sheet's copy alone, so after Escape the stored items equal the
    // ones the fixture set.
    EXPECT_EQ(model.palettes.get()[0].items, palette.items);
}

TEST_F(PaletteItemSheetTest, TheDeleteQuestionNamesTheTitleAsTyped) {
    PaletteItemSheet& sheet = open(palette.items[0], false);
    type(sheet.nameField(), "打ち直した題");
    // The answers are button positions, used one per question: 1 cancels the first time, 0 deletes
    // the second time.
    dialogs.buttonAnswers = {1, 0};
    sheet.deleteButton()->click();
    ASSERT_EQ(dialogs.alerts.size(), 1u);
    // The stored title is still "既存"; the question takes its title from the field, not from the
    // model.
    EXPECT_EQ(dialogs.alerts[0].title, "「打ち直した題」を削除しますか？");
    EXPECT_EQ(dialogs.alerts[0].text, "この操作は取り消せません。ほかの Mac からも削除されます。");
    EXPECT_EQ(model.palettes.get()[0].items.size(), 1u);
    EXPECT_TRUE(sheet.isVisible());
    sheet.deleteButton()->click();
    settle();
    EXPECT_TRUE(model.palettes.get()[0].items.empty());
    EXPECT_FALSE(model.editingPaletteItem.get());
    EXPECT_EQ(openSheet<PaletteItemSheet>(), nullptr);
}

TEST_F(PaletteItemSheetTest, APaletteGoneMeanwhileKeepsTheSheetOpen) {
    PaletteItemSheet& sheet = open(palette.items[0], false);
    // The palette is removed while the sheet for its item is open, so the save has nowhere to put
    // the item.
    model.palettes.set({});
    sheet.save();
    settle();
    // A save that finds no palette leaves the request set, so what was typed is not lost;
    // rejecting remains the way out.
    EXPECT_TRUE(model.editingPaletteItem.get());
    EXPECT_TRUE(sheet.isVisible());
    sheet.reject();
    settle();
    EXPECT_FALSE(model.editingPaletteItem.get());
}

// --- the sample -----------------------------------------------------------------------------------

using PalettePreviewTest = PalettePaneFixture;

TEST_F(PalettePreviewTest, AnyChangeOfThePaletteGivesAFreshSample) {
    KeyPalette a = KeyPalette::make("a", {paletteItem(Kind::header, "h"), paletteItem(Kind::text, "一", "1"),
                                          paletteItem(Kind::text, "二", "2")});
    KeyPalette b = KeyPalette::make("b", {paletteItem(Kind::text, "三", "3")});
    model.palettes.set({a, b});
    // No palette has been selected, so the page shows the first one, a.
    PalettePane& p = openPane();
    PreviewBody* first = p.preview()->body();
    // The header at position 0 cannot be selected, so the selection starts at position 1.
    EXPECT_EQ(first->state().selected.get(), std::optional<Uuid>(a.items[1].id));
    EXPECT_EQ(first->accessibleName().toStdString(), "パレットの見本");
    EXPECT_EQ(first->view()->height(), PreviewBody::height);
    // This is the width without the detail column, although a palette with text items shows that
    // column in the panel.
    EXPECT_EQ(first->view()->width(), 340);

    // A click selects and runs nothing; the sample survives a redraw of the page.
    const QRect second = *first->view()->rows()->rowRect(a.items[2].id);
    // rowRect is in the coordinates of the rows widget, while pressAt expects those of the whole
    // view, hence the mapping.
    first->view()->pressAt(first->view()->rows()->mapTo(first->view(), second.center()));
    EXPECT_EQ(first->state().selected.get(), std::optional<Uuid>(a.items[2].id));
    model.rules.set({});
    settle();
    // The same pointer means that the body was kept, and with it the selection made by the click.
    EXPECT_EQ(p.preview()->body(), first);
    EXPECT_TRUE(desktop.workspace.openedURLs.empty());

    // Another palette, and a saved item, each give a fresh sample on the first choice.
    model.paletteSelection.set(b.id);
    settle();
    // The body has been replaced by now, so it is read through the page again and the pointer
    // taken earlier is no longer used.
    EXPECT_EQ(p.preview()->body()->palette(), b);
    EXPECT_EQ(p.preview()->body()->state().selected.get(), std::optional<Uuid>(b.items[0].id));
    // The copy keeps the id, by which the save replaces the item in place.
    PaletteItem edited = b.items[0];
    edited.title = "直した";
    model.savePaletteItem(edited, b.id);
    settle();
    EXPECT_EQ(p.preview()->body()->palette().items[0].title, "直した");
    EXPECT_EQ(p.preview()->body()->state().selected.get(), std::optional<Uuid>(b.items[0].id));
    // Headers only: nothing selected.
    model.palettes.modify([](auto& list) { list[1].items = {paletteItem(Kind::header, "only")}; });
    settle();
    // The selection is empty rather than pointing at a header.
    EXPECT_FALSE(p.preview()->body()->state().selected.get());
}

} // namespace
} // namespace varnok::testing
