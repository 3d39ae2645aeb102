/*
 * Checks the general settings page: appearance, login, menu bar, Dock and updates. The choices
 * made here are written to the defaults at once, except for the login box, which asks the login
 * item and then shows the state that it reports. The page is built when the window opens, so a
 * test that needs another platform or login item sets it up before calling `general()`. After
 * that, changes made through the preferences reach the open page directly.
 */
#include "SettingsFixture.h"

#include "app/views/settings/SettingsGeneralPage.h"
#include "look/ThemeLabel.h"
#include "app/views/settings/SettingsRows.h"

#include <QCheckBox>

namespace varnok::testing {
namespace {

class SettingsGeneralTest : public SettingsFixture {
protected:
    // Builds the window only when there is none, so a test that resets `window` gets a new page
    // from the next call.
    SettingsGeneralPage& general() {
        if (!window) open(SettingsTab::general);
        return page<SettingsGeneralPage>(SettingsTab::general);
    }
};

// Nothing has been stored yet, so these are the fallbacks of the preferences. The titles are
// compared as whole lists, which fixes their order as well.
TEST_F(SettingsGeneralTest, EmptyDefaultsShowTheDefaultChoices) {
    SettingsGeneralPage& g = general();
    EXPECT_EQ(titles(*g.appearanceChoice()), (std::vector<std::string>{"システムに合わせる", "ライト", "ダーク"}));
    EXPECT_EQ(chosen(*g.appearanceChoice()), "システムに合わせる");
    EXPECT_TRUE(g.menuBarBox()->isChecked());
    EXPECT_EQ(titles(*g.dockChoice()), (std::vector<std::string>{"いつも出す", "窓を開いているあいだだけ", "出さない"}));
    EXPECT_EQ(chosen(*g.dockChoice()), "いつも出す");
    EXPECT_FALSE(g.updateBox()->isChecked());
    EXPECT_FALSE(g.loginBox()->isChecked());
}

TEST_F(SettingsGeneralTest, RowsHaveTheirLabelsInOneColumn) {
    general();
    std::vector<std::string> labels;
    // Rows are found by their object name and cast without a check, so only a `SettingsRow` may
    // carry that name.
    for (QWidget* row : window->view().page(SettingsTab::general)->findChildren<QWidget*>(SettingsRow::rowName))
        labels.push_back(static_cast<SettingsRow*>(row)->label());
    EXPECT_EQ(labels, (std::vector<std::string>{"外観", "ログイン時", "メニューバー", "Dock", "アップデート"}));
}

TEST_F(SettingsGeneralTest, ALinuxDesktopHasNoDockRow) {
    // Has to be set before `general()` builds the page, since the Dock row is left out altogether
    // and not merely hidden.
    platform.macDesktop = false;
    SettingsGeneralPage& g = general();
    EXPECT_EQ(g.dockChoice(), nullptr);
    std::vector<std::string> labels;
    for (QWidget* row : window->view().page(SettingsTab::general)->findChildren<QWidget*>(SettingsRow::rowName))
        labels.push_back(static_cast<SettingsRow*>(row)->label());
    EXPECT_EQ(labels, (std::vector<std::string>{"外観", "ログイン時", "メニューバー", "アップデート"}));
    // Without the mark, the one way back to the window is said where the mark is switched.
    ASSERT_NE(g.dockWarning(), nullptr);
    EXPECT_TRUE(g.dockWarning()->isHidden());
    // The menu bar box starts out checked, so this click takes the icon away and brings up the
    // warning.
    g.menuBarBox()->click();
    EXPECT_FALSE(g.dockWarning()->isHidden());
}

TEST_F(SettingsGeneralTest, EveryControlIsStoredTheMomentItChanges) {
    SettingsGeneralPage& g = general();
    choose(*g.appearanceChoice(), "ダーク");
    EXPECT_EQ(services.defaults.string("appearance"), "dark");
    choose(*g.dockChoice(), "出さない");
    EXPECT_EQ(services.defaults.string("dockMode"), "never");
    g.menuBarBox()->click();
    EXPECT_EQ(services.defaults.boolValue("showMenuBarIcon"), false);
    g.updateBox()->click();
    EXPECT_EQ(services.defaults.boolValue("updatePrompt.autoInstall"), true);
    g.loginBox()->click();
    // The login item is asked instead of the defaults, and the recorded request shows that it was
    // asked once, to switch on.
    EXPECT_EQ(login.requests, std::vector<bool>{true});
    EXPECT_TRUE(g.loginBox()->isChecked());
}

TEST_F(SettingsGeneralTest, TheDockNoteFollowsTheMenuBarIconAndTheMode) {
    struct Case {
        bool menuBar;
        DockMode mode;
        const char* note;   // nullptr: the warning line instead
    };
    // Only the last combination, no menu bar icon and never in the Dock, leaves neither place to
    // open the window from, and there the warning replaces the note. A missing icon alone is not
    // enough, as the two cases before it show.
    const Case cases[] = {
        {true, DockMode::never, "Dock と ⌘Tab に出しません。窓はメニューバーの印から開きます。"},
        {true, DockMode::always, "Dock に出ているあいだは、⌘Tab でも切り替えられます。"},
        {false, DockMode::whileOpen, "Dock に出ているあいだは、⌘Tab でも切り替えられます。"},
        {false, DockMode::always, "Dock に出ているあいだは、⌘Tab でも切り替えられます。"},
        {false, DockMode::never, nullptr},
    };
    // The page is opened once and the preferences change underneath it, so each round also tests
    // that the two lines follow without a rebuild.
    SettingsGeneralPage& g = general();
    for (const Case& c : cases) {
        prefs->showMenuBarIcon.set(c.menuBar);
        prefs->dockMode.set(c.mode);
        EXPECT_EQ(g.dockNote()->isVisibleTo(&g), c.note != nullptr);
        EXPECT_EQ(g.dockWarning()->isVisibleTo(&g), c.note == nullptr);
        if (c.note) {
            EXPECT_EQ(g.dockNote()->text(), c.note);
        }
    }
}

TEST_F(SettingsGeneralTest, TheLoginBoxShowsWhatTheSystemHolds) {
    struct Case {
        const char* name;
        std::optional<platform::LoginItem::Status> answer;
        std::optional<std::string> failure;
        bool checked;
        bool approval;
        std::string error;
    };
    // An item that still needs approval counts as checked, with the approval line added. A failure
    // leaves the box unchecked and puts the reason in brackets into the message.
    const Case cases[] = {
        {"registered", std::nullopt, std::nullopt, true, false, ""},
        {"needs approval", platform::LoginItem::Status::requiresApproval, std::nullopt, true, true, ""},
        {"fails", std::nullopt, std::string("書けません"), false, false,
         "ログイン時に開く設定を変更できませんでした（書けません）"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Assigned in place because the window holds the address of `login`. The window is then
        // dropped so that neither a checked box nor an error carries over into the next case.
        login = FakeLoginItem{};
        login.answer = c.answer;
        login.failure = c.failure;
        window.reset();
        SettingsGeneralPage& g = general();
        g.loginBox()->click();
        EXPECT_EQ(g.loginBox()->isChecked(), c.checked);
        EXPECT_EQ(g.approvalLine()->isVisibleTo(&g), c.approval);
        EXPECT_EQ(g.loginErrorNote()->isVisibleTo(&g), !c.error.empty());
        EXPECT_EQ(g.loginError().value_or(""), c.error);
    }
}

TEST_F(SettingsGeneralTest, TheNextLoginChangeClearsAnEarlierError) {
    login.failure = "書けません";
    SettingsGeneralPage& g = general();
    g.loginBox()->click();
    ASSERT_TRUE(g.loginError());
    login.failure.reset();
    // The failed attempt left the box unchecked, so this second click asks to switch on again and
    // not off.
    g.loginBox()->click();
    EXPECT_FALSE(g.loginError());
    EXPECT_FALSE(g.loginErrorNote()->isVisibleTo(&g));
    EXPECT_TRUE(g.loginBox()->isChecked());
}


} // namespace
} // namespace varnok::testing
