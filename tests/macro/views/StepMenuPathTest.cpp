// The menu step's path: the remap pages' editor reached through the feature link, and the plain
// field where no feature offers one.

#include "base/L10n.h"
#include "look/MenuPathField.h"
#include "macro/views/MacroFeature.h"
#include "platform/virtual/VirtualDesktop.h"
#include "remap/views/MenuPathEditor.h"
#include "remap/views/RemapFeature.h"
#include "StepViewsFixture.h"

#include <QMenu>
#include <QTest>

namespace varnok::testing {
namespace {

using SK = MacroStep::Kind;
using P = std::vector<std::string>;
constexpr const char* kEditor = platform::VirtualDesktop::kEditorBundleID;

// The editors have no meta-objects of their own: findChild would take any widget.
template <class T>
T* widgetIn(QWidget& in) {
    for (QWidget* w : in.findChildren<QWidget*>())
        if (auto* t = dynamic_cast<T*>(w)) return t;
    return nullptr;
}

// The program's features as the main window has them: the macro views' step services, whose menu
// editor asks the remap pages' plug.
class StepMenuPathTest : public StepViewsTest {
protected:
    StepMenuPathTest() : StepViewsTest({RemapFeature::maker(), macroFeature()}) {
        services.menuEditor = StepEditorServices::installed().menuEditor;
        d.desktop.addEditor();
        d.desktop.axWindows.setMenus(kEditor, {
            {"ファイル", true, {{"新規", true, {}}, {"書き出す", true, {{"PDF…", false, {}}}}}},
            {"編集", true, {{"コピー & 貼り付け", true, {}}}},
        });
    }
    MenuPathEditor* editorOf(const Uuid& id) { return widgetIn<MenuPathEditor>(*card(id).fields()); }
    // The item at these titles of the editor's pull-down, read from the source application.
    void choose(MenuPathEditor& editor, const std::vector<QString>& titles) {
        editor.setSource(kEditor);
        d.clock.runUntilIdle(5);
        QMenu menu;
        editor.fillMenu(menu);
        QMenu* at = &menu;
        for (std::size_t i = 0; i < titles.size(); ++i) {
            QAction* found = nullptr;
            for (QAction* a : at->actions())
                if (a->text() == titles[i]) found = a;
            ASSERT_NE(found, nullptr) << titles[i].toStdString();
            if (i + 1 < titles.size()) {
                at = found->menu();
                ASSERT_NE(at, nullptr);
            } else {
                found->trigger();
            }
        }
    }
};

TEST_F(StepMenuPathTest, TheMenuStepShowsThePathEditorAndEachChoiceIsOneUndoStep) {
    MacroStep menu = stepOf(SK::menu, [](MacroStep& s) { s.menu = {"ファイル", "新規"}; });
    MacroStep text = stepOf(SK::text);
    show({menu, text});
    MenuPathEditor* editor = editorOf(menu.id);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(field<QLineEdit>(card(menu.id), L("メニューの項目（例: ファイル > 書き出す）")), nullptr);
    // A step is bound to no application: the hint never shows.
    EXPECT_FALSE(editor->showsHint());
    EXPECT_EQ(editor->typed(), "ファイル / 新規");
    EXPECT_EQ(editor->displayText(), "「ファイル」の「新規」");
    const int built = StepCard::builds();

    // A chosen item, then a typed path a burst later: one write and one undo step each.
    d.clock.advance(5);
    int before = writes;
    choose(*editor, {"ファイル", "書き出す", "PDF…"});
    EXPECT_EQ(writes - before, 1);
    EXPECT_EQ(steps()[0].menu, (P{"ファイル", "書き出す", "PDF…"}));
    EXPECT_EQ(model.undoManager().undoActionName(), L("マクロの編集"));
    EXPECT_EQ(editor->typed(), "ファイル / 書き出す / PDF…");
    d.clock.advance(5);
    before = writes;
    editor->setTyped("表示 /拡大");
    editor->applyTyped();
    EXPECT_EQ(writes - before, 1);
    EXPECT_EQ(steps()[0].menu, (P{"表示", "拡大"}));
    EXPECT_EQ(editor->typed(), "表示 / 拡大");

    // Each undo shows the path before it in the same editor.
    model.undoManager().undo();
    EXPECT_EQ(steps()[0].menu, (P{"ファイル", "書き出す", "PDF…"}));
    ASSERT_EQ(editorOf(menu.id), editor);
    EXPECT_EQ(editor->typed(), "ファイル / 書き出す / PDF…");
    EXPECT_EQ(editor->displayText(), "「ファイル」の「書き出す」の「PDF…」");
    model.undoManager().undo();
    EXPECT_EQ(steps()[0].menu, (P{"ファイル", "新規"}));
    EXPECT_EQ(editor->typed(), "ファイル / 新規");
    EXPECT_EQ(editorOf(menu.id), editor);
    EXPECT_EQ(StepCard::builds(), built);
}

TEST_F(StepMenuPathTest, ARefreshForAnotherReasonKeepsWhatIsBeingTyped) {
    MacroStep menu = stepOf(SK::menu, [](MacroStep& s) { s.menu = {"ファイル", "新規"}; });
    MacroStep text = stepOf(SK::text);
    show({menu, text});
    MenuPathEditor* editor = editorOf(menu.id);
    ASSERT_NE(editor, nullptr);
    editor->setTyped("編集 / コ");
    card(text.id).edit([](MacroStep& s) { s.text = "x"; });
    model.runningStep.set(text.id);
    EXPECT_EQ(editor->typed(), "編集 / コ");
    EXPECT_EQ(steps()[0].menu, (P{"ファイル", "新規"}));
}

TEST_F(StepMenuPathTest, AnAmpersandInAMenuTitleIsShownAndWrittenAsItIs) {
    MacroStep menu = stepOf(SK::menu);
    show({menu});
    MenuPathEditor* editor = editorOf(menu.id);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->displayText(), "まだ選択していません");
    choose(*editor, {"編集", "コピー && 貼り付け"});
    EXPECT_EQ(steps()[0].menu, (P{"編集", "コピー & 貼り付け"}));
    EXPECT_EQ(editor->displayText(), "「編集」の「コピー & 貼り付け」");
}

// The macro views alone: no editor offered (the test's own services), or the link asked and
// unset, as in a core without the remap pages.
TEST_F(StepViewsTest, WithoutAPathEditorTheMenuStepTypesItsPathInOneLine) {
    struct Case {
        const char* name;
        std::function<MenuPathField*(const PaneServices&, const Binding<P>&, QWidget*)> editor;
    };
    const Case cases[] = {
        {"none offered", {}},
        {"none made", [](const PaneServices&, const Binding<P>&, QWidget*) -> MenuPathField* { return nullptr; }},
    };
    for (const Case& c : cases) {
        services.menuEditor = c.editor;
        MacroStep menu = stepOf(SK::menu, [](MacroStep& s) { s.menu = {"ファイル", "書き出す"}; });
        show({menu});
        EXPECT_EQ(widgetIn<MenuPathField>(*card(menu.id).fields()), nullptr) << c.name;
        QLineEdit* line = field<QLineEdit>(card(menu.id), L("メニューの項目（例: ファイル > 書き出す）"));
        ASSERT_NE(line, nullptr) << c.name;
        EXPECT_EQ(line->text().toStdString(), "ファイル > 書き出す") << c.name;
        line->setFocus();
        line->end(false);
        QTest::keyClicks(line, " > PDF");
        EXPECT_EQ(steps()[0].menu, (P{"ファイル", "書き出す", "PDF"})) << c.name;
    }
}

} // namespace
} // namespace varnok::testing
