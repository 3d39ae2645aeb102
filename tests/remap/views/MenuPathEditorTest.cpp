/*
 * Drives the editor that picks a menu path by reading the menus of a running application on a
 * virtual desktop. Choosing a source starts a read that ends when the fake clock runs; the
 * resulting tree fills a QMenu, and triggering an item writes the whole path through the binding.
 * The tests also cover a source that has quit, a desktop with nothing to offer, and the refresh
 * that happens when the editor is shown again.
 */
#include "look/ActionButton.h"
#include "platform/virtual/VirtualDesktop.h"
#include "remap/views/MenuPathEditor.h"

#include "RemapViewsFixture.h"

#include <QComboBox>
#include <QMenu>

namespace varnok::testing {
namespace {

using P = std::vector<std::string>;
using platform::VirtualMenuItem;
constexpr const char* kEditor = platform::VirtualDesktop::kEditorBundleID;

class MenuPathEditorTest : public RemapViewsFixture {
protected:
    MenuPathEditorTest() {
        desktop.addEditor();
        // An entry is a title, its enabled flag and its children. The empty title stands for a
        // separator, PDF… is disabled, and ウインドウ has no children, so one tree covers the three
        // special cases of filling the menu.
        desktop.axWindows.setMenus(kEditor, {
            {"ファイル", true, {{"新規", true, {}}, {"", true, {}}, {"書き出す", true, {{"PDF…", false, {}}}}}},
            {"ウインドウ", true, {}},
        });
        desktop.workspace.install("com.apple.finder", "Finder", "/System/Library/CoreServices/Finder.app");
        desktop.workspace.launchNow("com.apple.finder", false);
        desktop.workspace.install("com.example.agent", "Agent", "/Applications/Agent.app");
        desktop.workspace.launchNow("com.example.agent", false);
        desktop.workspace.app("com.example.agent")->info.regular = false;
    }
    std::vector<std::string> ids(const MenuPathEditor& e) {
        std::vector<std::string> out;
        for (const auto& [id, name] : e.running()) out.push_back(id);
        return out;
    }
};

TEST_F(MenuPathEditorTest, SourcesHintAndTheTree) {
    // The editor writes through a binding to this vector, so the vector is declared first and
    // outlives it.
    P path;
    // The rule's application first; agents and the program itself are never offered.
    MenuPathEditor editor(views(), Binding<P>::of(path), {"com.apple.finder", "com.example.gone"});
    const auto offered = ids(editor);
    ASSERT_GE(offered.size(), 2u);
    EXPECT_EQ(offered[0], "com.apple.finder");
    EXPECT_EQ(std::count(offered.begin(), offered.end(), "com.example.agent"), 0);
    EXPECT_EQ(std::count(offered.begin(), offered.end(), kEditor), 1);
    EXPECT_EQ(editor.source(), "com.apple.finder");
    EXPECT_TRUE(editor.showsHint());   // one of the rule's applications does not run
    EXPECT_EQ(editor.displayText(), "まだ選択していません");

    editor.setSource(kEditor);
    EXPECT_TRUE(editor.loading());
    QMenu waiting;
    editor.fillMenu(waiting);
    EXPECT_EQ(waiting.actions().at(0)->text().toStdString(), "読み込み中…");
    // The read finishes only when the clock runs. Until then the menu holds just the placeholder
    // row checked above.
    clock.runUntilIdle(5);
    ASSERT_EQ(editor.tree().size(), 2u);
    QMenu menu;
    editor.fillMenu(menu);
    ASSERT_EQ(menu.actions().size(), 2);
    QMenu* file = menu.actions()[0]->menu();
    ASSERT_NE(file, nullptr);
    // The separator is gone; the disabled PDF item can be chosen; a title without items cannot.
    ASSERT_EQ(file->actions().size(), 2);
    EXPECT_FALSE(menu.actions()[1]->isEnabled());
    // Index 1 is 書き出す, although it is third in the source data, because the separator between the
    // two items was dropped.
    QAction* pdf = file->actions()[1]->menu()->actions()[0];
    EXPECT_TRUE(pdf->isEnabled());
    pdf->trigger();
    EXPECT_EQ(path, (P{"ファイル", "書き出す", "PDF…"}));
    EXPECT_EQ(editor.typed(), "ファイル / 書き出す / PDF…");
    EXPECT_EQ(editor.displayText(), "「ファイル」の「書き出す」の「PDF…」");

    // The application quits before a reload: at once an empty tree.
    desktop.workspace.quit(kEditor);
    editor.load();
    EXPECT_TRUE(editor.tree().empty());
    EXPECT_FALSE(editor.loading());
    QMenu gone;
    editor.fillMenu(gone);
    EXPECT_EQ(gone.actions().at(0)->text().toStdString(), "メニューを読めませんでした");
}

TEST_F(MenuPathEditorTest, NothingRunningAndAPathHeldBefore) {
    for (const auto& app : platform.workspace->runningApplications())
        if (app.bundleID != platform.workspace->ownBundleID) desktop.workspace.quit(app.bundleID);
    // The program itself is still running at this point, yet the picker has only its placeholder
    // row, so the program's own entry must be left out of the offer.
    P path{"編集", "コピー"};
    MenuPathEditor editor(views(), Binding<P>::of(path), {});
    EXPECT_EQ(editor.sourcePicker()->count(), 1);
    EXPECT_EQ(editor.sourcePicker()->itemText(0).toStdString(), "開いているアプリがありません");
    EXPECT_EQ(editor.source(), "");
    EXPECT_FALSE(editor.menuButton()->isEnabled());
    EXPECT_TRUE(editor.tree().empty());
    // The rule names no applications, so none of them can be missing and the hint stays away.
    EXPECT_FALSE(editor.showsHint());
    EXPECT_EQ(editor.typed(), "編集 / コピー");
    EXPECT_EQ(editor.displayText(), "「編集」の「コピー」");
}

TEST_F(MenuPathEditorTest, EachAppearanceOffersTheRunningApplicationsAfreshAndReadsAgain) {
    P path{"ファイル", "新規"};
    MenuPathEditor editor(views(), Binding<P>::of(path), {});
    editor.show();
    // Let the first read end here, so that the loading state checked after the second show can
    // only come from a new read.
    clock.runUntilIdle(5);
    const std::string first = editor.source();
    desktop.workspace.install("com.example.notes", "Notes", "/Applications/Notes.app");
    desktop.workspace.launchNow("com.example.notes", false);
    EXPECT_EQ(editor.sourcePicker()->findData(QStringLiteral("com.example.notes")), -1);
    // This text is typed but not applied. The next appearance builds the field from the bound path
    // again, so the draft is dropped and the path is unchanged.
    editor.setTyped("途中");

    editor.hide();
    editor.show();
    EXPECT_NE(editor.sourcePicker()->findData(QStringLiteral("com.example.notes")), -1);
    EXPECT_EQ(editor.source(), first);
    EXPECT_EQ(editor.sourcePicker()->currentData().toString().toStdString(), first);
    EXPECT_EQ(editor.typed(), "ファイル / 新規");
    EXPECT_TRUE(editor.loading());

    // A source that quit stays chosen; its read ends at once with nothing.
    editor.setSource(kEditor);
    // The tree is read in full before the application quits. The empty tree after the next show
    // therefore proves that the old one was discarded and not kept.
    clock.runUntilIdle(5);
    desktop.workspace.quit(kEditor);
    editor.hide();
    editor.show();
    EXPECT_EQ(editor.source(), kEditor);
    EXPECT_EQ(editor.sourcePicker()->findData(QString::fromStdString(kEditor)), -1);
    EXPECT_TRUE(editor.tree().empty());
    EXPECT_FALSE(editor.loading());
}

} // namespace
} // namespace varnok::testing
