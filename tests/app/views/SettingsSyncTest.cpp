/*
 * Tests the sync page and the permissions page against simulated folders, permissions and time. On
 * the sync page, picking a place may lead to a folder picker and then to a question box; the tests
 * follow that path and check that the model, the stored defaults and the control agree at its end.
 * On the permissions page, a recheck driven by the test clock carries changes in the simulated
 * system into the rows. Time moves when a test advances the clock, so no test waits for real
 * seconds.
 */
#include "SettingsFixture.h"

#include "app/views/settings/SettingsPermissionsPage.h"
#include "app/views/settings/SettingsSyncPage.h"
#include "app/views/settings/SettingsRows.h"
#include "look/ActionButton.h"
#include "look/ThemeLabel.h"

#include <QMessageBox>
#include <QPushButton>

namespace varnok::testing {
namespace {

// Sets up the conflict that makes the page ask: two folders that both hold settings, with
// different entries in them.
class SettingsSyncTest : public SettingsFixture {
protected:
    fs::path otherFolder() const { return root / "Dropbox" / "Settings"; }

    // This Mac with an entry of its own; another folder holding different ones.
    SettingsSyncPage& withDifferentSettingsElsewhere() {
        // Both folders are filled before loaded(), so the model starts out with the local entry.
        // chosenFolder is the answer the simulated folder picker will give, so it must be set
        // before a test chooses the other-folder entry.
        writeEntries(localFolder(), {mine});
        writeEntries(otherFolder(), {theirs});
        loaded();
        open(SettingsTab::sync);
        chosenFolder = otherFolder();
        return page<SettingsSyncPage>(SettingsTab::sync);
    }
    static std::vector<std::string> buttonTexts(QMessageBox& box) {
        std::vector<std::string> out;
        for (QAbstractButton* b : box.buttons()) out.push_back(b->text().toStdString());
        return out;
    }
    static void press(QMessageBox& box, const std::string& text) {
        // Returns straight after the click. An answer ends the question, so neither the box nor
        // its button list may be touched afterwards. A text that matches no button fails the test
        // instead of passing silently.
        for (QAbstractButton* b : box.buttons())
            if (b->text().toStdString() == text) return b->click();
        ADD_FAILURE() << "no button " << text;
    }

    // Kept as members so that the entries written to disk and the ones expected in the model are
    // the same values, and whole entries can be compared.
    LaunchEntry mine = entry("Mine");
    LaunchEntry theirs = entry("Theirs");
};

TEST_F(SettingsSyncTest, ThePlaceQuestionAsksWithThreeAnswers) {
    SettingsSyncPage& s = withDifferentSettingsElsewhere();
    choose(*s.placeChoice(), "ほかのフォルダ…");
    ASSERT_NE(s.question(), nullptr);
    QMessageBox& q = *s.question();
    EXPECT_EQ(q.text().toStdString(), "どちらの設定を使いますか？");
    EXPECT_EQ(q.informativeText().toStdString(),
              "選んだ場所にも設定があり、今の設定と違います。上書きすると、同じ場所を使うほかの Mac の設定も変わります。");
    EXPECT_EQ(buttonTexts(q).size(), 3u);
    for (const char* t : {"選んだ場所の設定を使う", "今の設定で上書き", "キャンセル"})
        EXPECT_NE(std::find(buttonTexts(q).begin(), buttonTexts(q).end(), t), buttonTexts(q).end()) << t;
    // Window modal means the question blocks its own window and not the rest of the application.
    EXPECT_EQ(q.windowModality(), Qt::WindowModal);
    // Until it is answered the control still shows this Mac.
    EXPECT_EQ(chosen(*s.placeChoice()), "この Mac だけ");
    EXPECT_EQ(s.placeNoteLabel()->text(), SettingsSyncPage::placeNote(SharedPlace::local));
}

TEST_F(SettingsSyncTest, EachAnswerDoesWhatItSays) {
    struct Case {
        const char* answer;
        SharedPlace place;
        std::vector<LaunchEntry> entries;
    };
    const Case cases[] = {
        {"選んだ場所の設定を使う", SharedPlace::folder, {theirs}},
        {"今の設定で上書き", SharedPlace::folder, {mine}},
        {"キャンセル", SharedPlace::local, {mine}},
    };
    // Each answer needs the same starting point, because the one before may have moved the place
    // to the folder and rewritten the settings there. The window goes before the model it shows,
    // then both folders and the three stored keys are cleared. Without removing the keys, the
    // second round would start with the folder already in use.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        window.reset();
        dropModel();
        fs::remove_all(otherFolder());
        fs::remove_all(localFolder());
        for (const char* key : {"syncMode", "sharedPlace", "sharedFolder"}) services.defaults.remove(key);
        SettingsSyncPage& s = withDifferentSettingsElsewhere();
        choose(*s.placeChoice(), "ほかのフォルダ…");
        ASSERT_NE(s.question(), nullptr);
        press(*s.question(), c.answer);
        // The answer closes the question and also clears the model's request for it, so it does
        // not come up again.
        EXPECT_EQ(s.question(), nullptr);
        EXPECT_FALSE(model->askSyncChoice.get());
        EXPECT_EQ(model->currentPlace.get(), c.place);
        // Taking the chosen place's settings yields the other entry, overwriting keeps this Mac's
        // entry but at the folder, and cancelling keeps both the entry and the local place.
        EXPECT_EQ(model->entries.get(), c.entries);
        EXPECT_EQ(chosen(*s.placeChoice()), label(c.place));
        EXPECT_EQ(s.pathLabel()->text(), SettingsSyncPage::abbreviated(store->file(), services.files.homeFolder()));
    }
}

TEST_F(SettingsSyncTest, EscapeCountsAsCancel) {
    SettingsSyncPage& s = withDifferentSettingsElsewhere();
    choose(*s.placeChoice(), "ほかのフォルダ…");
    ASSERT_NE(s.question(), nullptr);
    // QDialog answers the Escape key by calling reject(), so calling it directly takes the same
    // way out without a key event.
    s.question()->reject();
    EXPECT_FALSE(model->askSyncChoice.get());
    EXPECT_EQ(model->currentPlace.get(), SharedPlace::local);
    // The picked folder is not written to the defaults while the question is open, so cancelling
    // leaves no trace of it.
    EXPECT_FALSE(services.defaults.has("sharedFolder"));
}

TEST_F(SettingsSyncTest, AFolderPickerCancelledChangesNothing) {
    SettingsSyncPage& s = withDifferentSettingsElsewhere();
    // An empty chosenFolder stands for a picker closed without a choice. The recorded call shows
    // that the picker did come up, so the missing question is due to the cancel.
    chosenFolder.reset();
    choose(*s.placeChoice(), "ほかのフォルダ…");
    EXPECT_EQ(calls, std::vector<std::string>{"chooseFolder:"});
    EXPECT_EQ(s.question(), nullptr);
    EXPECT_EQ(model->currentPlace.get(), SharedPlace::local);
}

TEST_F(SettingsSyncTest, ICloudDriveSwitchedOffSaysSoInTheSettingsWindowAndChangesNothing) {
    loaded();
    open(SettingsTab::sync);
    auto& s = page<SettingsSyncPage>(SettingsTab::sync);
    // The test depends on iCloud Drive being off in the simulated system, so it stops here if that
    // does not hold.
    ASSERT_FALSE(store->iCloudAvailable());
    choose(*s.placeChoice(), "iCloud Drive");
    // The problem is shown on the page itself. The model's notice stays unset, since that one
    // would appear behind the settings window.
    EXPECT_FALSE(model->notice.get()) << "not behind the settings window";
    EXPECT_FALSE(s.placeProblem()->isHidden());
    EXPECT_EQ(s.placeProblem()->text().rfind("この Mac では iCloud Drive がオンになっていません。", 0), 0u);
    EXPECT_EQ(model->currentPlace.get(), SharedPlace::local);
    // The control was moved to iCloud Drive by the choice, so it has to be set back to the place
    // still in use.
    EXPECT_EQ(chosen(*s.placeChoice()), "この Mac だけ");
    EXPECT_FALSE(services.defaults.has("sharedPlace"));
}

TEST_F(SettingsSyncTest, ChoosingThisMacWhileLocalDoesNothing) {
    loaded();
    open(SettingsTab::sync);
    auto& s = page<SettingsSyncPage>(SettingsTab::sync);
    choose(*s.placeChoice(), "この Mac だけ");
    EXPECT_FALSE(model->notice.get());
    EXPECT_EQ(model->currentPlace.get(), SharedPlace::local);
}

TEST_F(SettingsSyncTest, ThePathRowShowsTheLauncherFileUnderTilde) {
    // The home folder is matched by whole path parts, not by characters: /home/alex begins with
    // /home/al but stays as it is. The home folder is passed with a trailing slash, and the folder
    // itself still shortens to a bare tilde.
    const std::pair<std::string, std::string> cases[] = {
        {"/home/al/Settings/entries.json", "~/Settings/entries.json"},
        {"/home/alex/entries.json", "/home/alex/entries.json"},
        {"/home/al", "~"},
        {"/var/entries.json", "/var/entries.json"},
    };
    for (const auto& [path, shown] : cases) EXPECT_EQ(SettingsSyncPage::abbreviated(path, "/home/al/"), shown);

    loaded();
    open(SettingsTab::sync);
    auto& s = page<SettingsSyncPage>(SettingsTab::sync);
    EXPECT_EQ(s.pathLabel()->text(), SettingsSyncPage::abbreviated(store->file(), services.files.homeFolder()));
    EXPECT_EQ(s.pathLabel()->text().rfind("~/", 0), 0u);
}

TEST_F(SettingsSyncTest, BackupButtonsWaitForTheBackup) {
    open(SettingsTab::sync);
    auto& s = page<SettingsSyncPage>(SettingsTab::sync);
    EXPECT_EQ(s.exportButton()->title(), "設定を書き出す…");
    EXPECT_EQ(s.importButton()->title(), "設定を読み込む…");
    EXPECT_EQ(s.safetyButton()->title(), "読み込む前の控えを開く");
    EXPECT_FALSE(s.exportButton()->isEnabled());
    ASSERT_NE(s.backupMissing(), nullptr);
    EXPECT_EQ(s.backupMissing()->text(), "この版では、設定の書き出しと読み込みはまだできません。");
}

TEST_F(SettingsSyncTest, ALinuxDesktopOffersNoICloudDrive) {
    // Set before the page is made, so that its titles and its note are built for a desktop that is
    // not a Mac.
    platform.macDesktop = false;
    loaded();
    open(SettingsTab::sync);
    auto& s = page<SettingsSyncPage>(SettingsTab::sync);
    for (const std::string& title : titles(*s.placeChoice())) EXPECT_EQ(title.find("iCloud"), std::string::npos);
    EXPECT_EQ(s.placeNoteLabel()->text().find("iCloud"), std::string::npos);
    EXPECT_EQ(s.placeNoteLabel()->text().find("Mac"), std::string::npos);
}

// --- the permissions tab ---

using platform::Permission;

class SettingsPermissionsTest : public SettingsFixture {
protected:
    // Opens the window on the first call and reuses it later. Tests set the simulated permissions
    // before calling this, so the rows are right from the start.
    SettingsPermissionsPage& permissions() {
        if (!window) open(SettingsTab::permissions);
        return page<SettingsPermissionsPage>(SettingsTab::permissions);
    }
};

TEST_F(SettingsPermissionsTest, RowsShowTheSimulatedPermissions) {
    desktop.permissions.set(Permission::accessibility, true);
    desktop.permissions.set(Permission::screenRecording, false);
    auto& p = permissions();
    struct Row {
        PermissionItem item;
        const char* glyph;
        const char* state;
        bool request;
    };
    // The accessibility and screen rows have a yes or no state, and the request button appears
    // just where the permission is missing. Automation is decided for each app, so its row has
    // neither a granted state nor a request button.
    const Row rows[] = {
        {PermissionItem::accessibility, "check_circle", "許可されています", false},
        {PermissionItem::screenCapture, "warning", "許可されていません", true},
        {PermissionItem::automation, "info", "アプリごとに確認", false},
    };
    for (const Row& r : rows) {
        const auto& row = p.row(r.item);
        EXPECT_EQ(row.title->text(), label(r.item));
        EXPECT_EQ(row.glyph->name(), r.glyph);
        EXPECT_EQ(row.state->text(), r.state);
        // isVisibleTo asks whether the button would show if the page did, so the result does not
        // depend on the window being on screen.
        EXPECT_EQ(row.request->isVisibleTo(&p), r.request);
        EXPECT_TRUE(row.openSettings->isVisibleTo(&p));
    }
}

TEST_F(SettingsPermissionsTest, AGrantInTheSystemShowsWithinTwoSeconds) {
    desktop.permissions.set(Permission::accessibility, false);
    auto& p = permissions();
    ASSERT_TRUE(p.rechecking());
    EXPECT_EQ(p.row(PermissionItem::accessibility).state->text(), "許可されていません");
    desktop.permissions.set(Permission::accessibility, true);
    // One recheck interval. The row changes without a click or a new page, and the request button
    // goes away with the grant.
    clock.advance(2.0);
    EXPECT_EQ(p.row(PermissionItem::accessibility).state->text(), "許可されています");
    EXPECT_FALSE(p.row(PermissionItem::accessibility).request->isVisibleTo(&p));
}

TEST_F(SettingsPermissionsTest, TheRecheckRunsOnlyWhileThePageIsShown) {
    auto& p = permissions();
    // Four seconds at one recheck every two seconds give 2. The ten seconds on another tab add
    // nothing, and two more after coming back give 3.
    clock.advance(4.0);
    EXPECT_EQ(p.tick(), 2);
    window->view().setTab(SettingsTab::general);
    EXPECT_FALSE(p.rechecking());
    clock.advance(10.0);
    EXPECT_EQ(p.tick(), 2);
    window->view().setTab(SettingsTab::permissions);
    EXPECT_TRUE(p.rechecking());
    clock.advance(2.0);
    EXPECT_EQ(p.tick(), 3);
    window->close();
    EXPECT_FALSE(p.rechecking());
}

TEST_F(SettingsPermissionsTest, ARefusedRequestLeavesAHintThatStays) {
    desktop.permissions.set(Permission::screenRecording, false);
    auto& p = permissions();
    // The reference to the row is used again after the window is closed and shown, which relies on
    // the page being kept and not rebuilt.
    const auto& row = p.row(PermissionItem::screenCapture);
    EXPECT_FALSE(row.hint->isVisibleTo(&p));
    row.request->click();
    EXPECT_EQ(desktop.permissions.requests, std::vector<Permission>{Permission::screenRecording});
    EXPECT_TRUE(row.hint->isVisibleTo(&p));
    EXPECT_EQ(row.hint->text().rfind("確認が出ないときは、", 0), 0u);
    EXPECT_EQ(row.state->text(), "許可されていません");

    desktop.permissions.set(Permission::screenRecording, true);
    window->close();
    window->present();
    // The grant shows up through the recheck, which runs again now that the page is back. The hint
    // stays even though the permission is now given.
    clock.advance(2.0);
    EXPECT_EQ(row.state->text(), "許可されています");
    EXPECT_TRUE(row.hint->isVisibleTo(&p));
}

TEST_F(SettingsPermissionsTest, TheSettingsButtonOpensThePrivacyPage) {
    auto& p = permissions();
    p.row(PermissionItem::automation).openSettings->click();
    // The link goes through the simulated workspace, so it can be compared without a real settings
    // window opening.
    EXPECT_EQ(desktop.workspace.openedURLs, std::vector<std::string>{settingsURL(PermissionItem::automation)});
    p.onboardingButton()->click();
    EXPECT_EQ(calls, std::vector<std::string>{"showOnboarding"});
}

} // namespace
} // namespace varnok::testing
