/*
 * Checks the editing of an entry from the plain rules up to the sheet on its pane. EntryEditing is
 * called directly with values, while EditSheet and AfterStepsEditor are driven through their
 * choose, add and remove calls and their buttons. A file panel takes its answer from a queue in
 * the fixture, so the answer must be queued before the call that opens the panel. The sheet's
 * changes are read back from its own entry, and saving carries them to the model. On the pane,
 * setting the model's editing value brings the sheet up, and saving clears both.
 */
#include "key-controls/AfterStepsEditor.h"
#include "key-controls/KeyRecorder.h"
#include "launcher/EntryEditing.h"
#include "launcher/views/EditSheet.h"
#include "launcher/views/LauncherPane.h"
#include "look/ActionButton.h"
#include "look/Theme.h"
#include "look/ThemeLabel.h"
#include "platform/FileSystem.h"

#include "LauncherFixture.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QPlainTextEdit>

namespace varnok::testing {
namespace {

TEST(EntryEditing, SavingNamesAndPaths) {
    LaunchEntry e = LaunchEntry::make("", "/Applications/Safari.app", std::nullopt);
    e.key = KeyCombo{1, KeyCombo::command};
    struct Case {
        const char* title;
        bool can;
    };
    // A title of blanks alone cannot be saved, and the full-width space counts as blank like the
    // space and the tab. A line break does not, so "\n" passes.
    for (const Case& c : {Case{"", false}, Case{"　　", false}, Case{" \t ", false}, Case{" X ", true},
                          Case{"\n", true}}) {
        e.title = c.title;
        EXPECT_EQ(EntryEditing::canSave(e), c.can) << c.title;
    }
    // The title is still the accepted "\n" from the last case, so the missing key alone forbids
    // saving.
    e.key.reset();
    EXPECT_FALSE(EntryEditing::canSave(e));

    // Only the ending goes: cutting at the first ".app" would leave "My", because ".appliance"
    // begins with it too.
    EXPECT_EQ(EntryEditing::withoutAppSuffix("My.appliance.app"), "My.appliance");
    EXPECT_EQ(EntryEditing::withoutAppSuffix("Safari"), "Safari");
    EXPECT_EQ(EntryEditing::homeRelative("/home/u/Docs/a.txt", "/home/u"), "~/Docs/a.txt");
    EXPECT_EQ(EntryEditing::homeRelative("/home/u", "/home/u/"), "~");
    // The home folder must match up to a path separator. "/home/uu/x" starts with the letters of
    // "/home/u" but lies outside it.
    EXPECT_EQ(EntryEditing::homeRelative("/home/uu/x", "/home/u"), "/home/uu/x");
    EXPECT_EQ(EntryEditing::homeRelative("/tmp/a", "/home/u"), "/tmp/a");
}

TEST(EntryEditing, KeyWarnings) {
    const KeyCombo k{1, KeyCombo::command};
    LaunchEntry me = LaunchEntry::make("Me", "/a.app", std::nullopt);
    me.key = k;
    LaunchEntry other = me;
    // The copy has the same key and tap kind, so a new id is what makes it another entry rather
    // than the same one.
    other.id = Uuid::random();
    const std::unordered_set<KeyCombo> system{k};
    const std::string dup = "同じキー・同じ押し方の割り当てがほかにもあります。";
    const std::string mac = "macOS のショートカットと同じキーです。macOS のほうが先に動く可能性があります。";
    EXPECT_EQ(EntryEditing::keyWarning(me, {me, other}, system), dup);   // the duplicate comes first
    EXPECT_EQ(EntryEditing::keyWarning(me, {me}, system), mac);          // itself never counts
    EXPECT_EQ(EntryEditing::keyWarning(me, {me}, {}), std::nullopt);
    other.enabled = false;
    // The entry itself need not be in the list. From here on one thing changes at a time: a
    // disabled entry is no duplicate, and neither is one with another tap kind on the same key.
    EXPECT_EQ(EntryEditing::keyWarning(me, {other}, {}), std::nullopt);
    other.enabled = true;
    other.tap = TapKind::double_;
    EXPECT_EQ(EntryEditing::keyWarning(me, {other}, {}), std::nullopt);
    // Without a key there is nothing to compare, even though the system set still holds the old
    // one.
    me.key.reset();
    EXPECT_EQ(EntryEditing::keyWarning(me, {other}, system), std::nullopt);
}

// Installs two applications, so that a chosen path can be turned into a bundle ID and a name, and
// starts from an empty sample list.
class EditorTest : public LauncherFixture {
protected:
    EditorTest() {
        SimulatedDesktop::services.apps.install("com.example.appliance", "/Applications/My.appliance.app", "My.appliance");
        SimulatedDesktop::services.apps.install("com.example.other", "/Applications/Other.app", "Other");
        model.loadSample({});
    }
    // Queues one panel answer with a single path. A cancelled panel is queued as std::nullopt
    // instead.
    void answer(const std::filesystem::path& p) { dialogs.openAnswers.push_back(std::vector<std::filesystem::path>{p}); }
};

TEST_F(EditorTest, ChoosingApplicationsFilesAndExcludedOnes) {
    EditSheet sheet(views(), LaunchEntry::make("", "", std::nullopt));
    EXPECT_EQ(sheet.titleLabel()->text(), "アプリを追加");
    EXPECT_TRUE(sheet.deleteButton()->isHidden());
    EXPECT_EQ(sheet.appText(), "まだ選択していません");

    answer("/Applications/My.appliance.app");
    sheet.chooseApp();
    ASSERT_EQ(dialogs.panels.size(), 1u);
    EXPECT_EQ(dialogs.panels[0].folder, "/Applications");
    EXPECT_EQ(dialogs.panels[0].extensions, std::vector<std::string>{"app"});
    EXPECT_FALSE(dialogs.panels[0].multiple);
    EXPECT_EQ(sheet.entry().title, "My.appliance");
    EXPECT_EQ(sheet.nameField()->text().toStdString(), "My.appliance");
    EXPECT_EQ(sheet.entry().bundleID, "com.example.appliance");
    answer("/Applications/Other.app");
    sheet.chooseApp();
    EXPECT_EQ(sheet.entry().title, "Other");   // the derived name follows
    sheet.nameField()->setText("Mine");
    // In Qt, setText does not emit textEdited, which stands for typing by the user. The signal is
    // sent by hand so that the sheet takes the name as typed and stops deriving it from the
    // application.
    emit sheet.nameField()->textEdited("Mine");
    answer("/Applications/My.appliance.app");
    sheet.chooseApp();
    EXPECT_EQ(sheet.entry().title, "Mine");    // a typed one stays
    // A cancelled panel must leave the path chosen before it in place.
    dialogs.openAnswers.push_back(std::nullopt);
    sheet.chooseApp();
    EXPECT_EQ(sheet.entry().appPath, "/Applications/My.appliance.app");

    const auto home = platform.files->homeFolder();
    answer(home / "Docs" / "a.txt");
    sheet.chooseOpenPath();
    EXPECT_EQ(sheet.entry().openPath, "~/Docs/a.txt");
    EXPECT_TRUE(dialogs.panels.back().chooseFolders);
    EXPECT_EQ(sheet.openText(), "~/Docs/a.txt");

    answer("/Applications/Other.app");
    sheet.chooseExcluded();
    answer("/Applications/Other.app");
    sheet.chooseExcluded();
    answer("/tmp/not-a-bundle.txt");
    sheet.chooseExcluded();
    // Three choices leave one ID: the second names an application already in the list, and the
    // third is a path that is no application.
    EXPECT_EQ(sheet.entry().excludedBundleIDs, std::vector<std::string>{"com.example.other"});
    EXPECT_EQ(sheet.excludedTexts(), std::vector<std::string>{"Other.app"});
    sheet.removeExcluded("com.example.other");
    EXPECT_TRUE(sheet.entry().excludedBundleIDs.empty());

    // Name and application are set by now, so the missing key is what keeps the button off.
    EXPECT_FALSE(sheet.saveButton()->isEnabled());   // no key yet
}

TEST_F(EditorTest, SavingDeletingAndTheSheetOnThePane) {
    LaunchEntry saved = entry("Safari", KeyCombo{1, KeyCombo::command});
    // No application with this ID is installed, so the sheet has no file name to show and falls
    // back to the ID itself.
    saved.excludedBundleIDs = {"com.gone.app"};
    model.loadSample({saved});
    QWidget window;
    window.resize(900, 700);
    auto* pane = new LauncherPane(views(), &window);
    window.show();
    model.editing.set(saved);
    ASSERT_NE(pane->sheet(), nullptr);
    // The cast is unchecked and relies on the pane showing an EditSheet while an entry is being
    // edited.
    auto* sheet = static_cast<EditSheet*>(pane->sheet());
    EXPECT_EQ(sheet->titleLabel()->text(), "アプリを編集");
    EXPECT_FALSE(sheet->deleteButton()->isHidden());
    EXPECT_EQ(sheet->excludedTexts(), std::vector<std::string>{"com.gone.app"});
    sheet->nameField()->setText(" X ");
    emit sheet->nameField()->textEdited(" X ");
    sheet->saveButton()->click();
    // The title is stored with its spaces: blanks matter when deciding whether it can be saved,
    // but they are not trimmed away.
    EXPECT_EQ(model.entries.get().front().title, " X ");
    EXPECT_FALSE(model.editing.get());
    EXPECT_EQ(pane->sheet(), nullptr);

    // The earlier sheet pointer is not used again, since saving took that sheet off the pane.
    // Setting the entry anew brings up another one.
    model.editing.set(model.entries.get().front());
    static_cast<EditSheet*>(pane->sheet())->deleteButton()->click();
    EXPECT_TRUE(model.entries.get().empty());
    // Deleting from the sheet goes through the model's undo history, so a single undo brings the
    // entry back.
    model.undoManager().undo();
    EXPECT_EQ(model.entries.get().size(), 1u);
}

TEST_F(EditorTest, AfterSteps) {
    std::vector<AfterStep> steps;
    model.axTrusted.set(false);
    // The editor writes straight into this vector through the binding, so the vector is declared
    // first and outlives it.
    AfterStepsEditor editor(views(), Binding<std::vector<AfterStep>>::of(steps));
    // The permission is missing already, but with no steps there is nothing that needs it.
    EXPECT_FALSE(editor.showsPermissionRow());
    ASSERT_EQ(editor.addButtons().size(), 3u);
    EXPECT_EQ(editor.addButtons()[0]->title(), "キーを追加");
    EXPECT_EQ(editor.addButtons()[2]->title(), "待つを追加");
    editor.add(AfterStep::Kind::wait);
    editor.add(AfterStep::Kind::text);
    editor.add(AfterStep::Kind::wait);
    ASSERT_EQ(steps.size(), 3u);
    EXPECT_EQ(steps[0].seconds, 0.3);
    EXPECT_TRUE(editor.showsPermissionRow());
    EXPECT_EQ(editor.rows().size(), 3u);
    // Both waits have the same kind and the same default seconds, so only the id can show that the
    // right one was removed.
    const Uuid last = steps[2].id;
    editor.remove(steps[0].id);
    ASSERT_EQ(steps.size(), 2u);
    EXPECT_EQ(steps[0].kind, AfterStep::Kind::text);
    EXPECT_EQ(steps[1].id, last);
    // The row follows the model's value by itself; the editor is not told of the change.
    model.axTrusted.set(true);
    EXPECT_FALSE(editor.showsPermissionRow());
    std::string labels;
    for (double w : AfterStepsEditor::waits) labels += AfterStepsEditor::waitLabel(w) + "|";
    EXPECT_EQ(labels, "0.1 秒|0.3 秒|0.5 秒|1 秒|2 秒|");
}

// A text step's field takes the row's width, as the sheet's other fields do.
TEST_F(EditorTest, ATextStepFieldTakesTheRowsWidth) {
    LaunchEntry e = entry("Safari", KeyCombo{1, KeyCombo::command});
    e.afterSteps = {AfterStep::make(AfterStep::Kind::text, std::nullopt, "こんにちは")};
    for (Look look : {Look::light, Look::dark}) {
        Theme::force(look);
        EditSheet sheet(views(), e);
        sheet.show();
        // Lets the pending layout events run, as the widths below mean nothing before the layout
        // is done.
        QCoreApplication::processEvents();
        auto* field = sheet.stepsEditor()->findChild<QPlainTextEdit*>();
        ASSERT_NE(field, nullptr);
        EXPECT_GE(field->width(), sheet.nameField()->width() - 120) << "name " << sheet.nameField()->width();
        EXPECT_GE(field->width(), sheet.stepsEditor()->width() / 2);
    }
    // The forced look is shared by the whole process, so it is handed back for the tests that
    // follow.
    Theme::force(std::nullopt);
}

} // namespace
} // namespace varnok::testing
