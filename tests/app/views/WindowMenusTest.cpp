// The main menu as the running program wires it: in the bar of each window, acting on the model
// and on the stored sidebar fold.

#include "MainWindowTestFixture.h"

#include "app/AppInfo.h"
#include "app/views/main/FeatureSidebar.h"
#include "app/views/main/MainWindow.h"
#include "app/views/main/WindowWiring.h"
#include "app/views/settings/SettingsSyncPage.h"
#include "app/views/settings/SettingsView.h"
#include "app/views/settings/SettingsWindow.h"
#include "backup/SettingsBackup.h"
#include "look/ActionButton.h"
#include "base/L10n.h"
#include "macro/views/MacroToast.h"
#include "standard-menus/views/MenuBars.h"

#include <QAction>
#include <QKeySequence>
#include <QMenuBar>

namespace varnok::testing {
namespace {

// Builds the menus over the fixture's hub and engines and attaches them to the delegate, before
// any window is open. Each test then opens the windows it needs and looks for the bars in them.
class WindowMenusTest : public WindowsFixture {
protected:
    WindowMenusTest() {
        make();
        menus = std::make_unique<WindowMenus>(*hub, *engines, [this] { ++updateChecks; });
        menus->attach(*delegate);
    }
    // The menus go first, while the hub and engines they were built from still exist in the base
    // class.
    ~WindowMenusTest() override { menus.reset(); }

    // Looks an item up by menu and title, both passed through L(). The bars object returns one
    // action for each window's bar, and an index past the end gives nullptr, so a missing bar
    // fails an assertion instead of reading out of range.
    QAction* action(const std::string& menu, const std::string& item, std::size_t bar = 0) {
        const auto found = menus->bars()->actions(L(menu), L(item));
        return bar < found.size() ? found[bar] : nullptr;
    }

    std::unique_ptr<WindowMenus> menus;
    int updateChecks = 0;
};

TEST_F(WindowMenusTest, EachWindowGetsTheMenuAndTheFoldShortcutFlipsTheStoredValue) {
    hub->makeWindow();
    ASSERT_NE(hub->mainWindow()->findChild<QMenuBar*>(), nullptr);
    hub->showSettings();
    ASSERT_NE(hub->settingsWindow()->findChild<QMenuBar*>(), nullptr);

    // Two windows are open, so there are two bars. The first pass flips the stored fold and the
    // second flips it back, which shows that both bars act on the same value.
    for (std::size_t bar : {0u, 1u}) {
        QAction* fold = action("表示", "機能の一覧をたたむ・表示", bar);
        ASSERT_NE(fold, nullptr) << bar;
        // On macOS Qt takes Ctrl for the Command key and Meta for the Control key.
        EXPECT_EQ(fold->shortcut(), QKeySequence("Meta+Ctrl+S"));
        const bool before = FeatureSidebar::userCollapsed(defaults());
        fold->trigger();
        EXPECT_EQ(defaults().boolValue(FeatureSidebar::collapsedKey), !before) << bar;
    }
}

TEST_F(WindowMenusTest, ViewItemsSetTheModelsMode) {
    hub->makeWindow();
    const struct {
        const char* item;
        // Keyboard, list and keyboard again: whatever mode the model starts in, at least two of
        // the three steps have to change it. An item that toggled instead of setting its mode
        // would fail.
        ViewMode mode;
    } cases[] = {{"キーボード", ViewMode::keyboard}, {"一覧", ViewMode::list}, {"キーボード", ViewMode::keyboard}};
    for (const auto& c : cases) {
        QAction* a = action("表示", c.item);
        ASSERT_NE(a, nullptr) << c.item;
        a->trigger();
        EXPECT_EQ(model().mode.get(), c.mode) << c.item;
    }
}

// The backup's two menu items and the sync tab's three buttons, over the scripted panels.
TEST_F(WindowMenusTest, TheBackupItemsAndTheSyncTabsButtonsAct) {
    hub->makeWindow();
    QAction* exportItem = action("ファイル", "設定を書き出す…");
    QAction* importItem = action("ファイル", "設定を読み込む…");
    ASSERT_NE(exportItem, nullptr);
    ASSERT_NE(importItem, nullptr);
    EXPECT_TRUE(exportItem->isEnabled());
    EXPECT_TRUE(importItem->isEnabled());
    const fs::path out = root / "menu.varnokbackup";
    // The panels take their answers from these queues, so an answer has to be queued before the
    // item is triggered.
    dialogs.saveAnswers.push_back(out);
    exportItem->trigger();
    ASSERT_TRUE(fs::exists(out));
    dialogs.openAnswers.push_back(std::vector<fs::path>{out});
    dialogs.buttonAnswers.push_back(1);   // キャンセル
    importItem->trigger();
    // One alert shows that the import read the file and got as far as its question before it was
    // cancelled.
    EXPECT_EQ(dialogs.alerts.size(), 1u);

    hub->showSettings();
    // The cast relies on the sync tab holding a SettingsSyncPage; the null check below catches an
    // absent page, not one of another type.
    auto* sync = static_cast<SettingsSyncPage*>(hub->settingsWindow()->view().page(SettingsTab::sync));
    ASSERT_NE(sync, nullptr);
    EXPECT_EQ(sync->backupMissing(), nullptr);
    for (ActionButton* b : {sync->exportButton(), sync->importButton(), sync->safetyButton()}) EXPECT_TRUE(b->isEnabled());
    const fs::path tab = root / "tab.varnokbackup";
    dialogs.saveAnswers.push_back(tab);
    sync->exportButton()->click();
    ASSERT_TRUE(fs::exists(tab));
    dialogs.openAnswers.push_back(std::vector<fs::path>{tab});
    dialogs.buttonAnswers.push_back(0);   // 置き換える
    sync->importButton()->click();
    const fs::path safety = SettingsBackup::safetyFolder(engines->store);
    // Exactly one copy: the import cancelled from the menu wrote none, and the one confirmed on
    // the tab wrote its copy before it replaced the settings.
    EXPECT_EQ(std::distance(fs::directory_iterator(safety), fs::directory_iterator()), 1);
    sync->safetyButton()->click();
    ASSERT_FALSE(desktop.workspace.openedURLs.empty());
    EXPECT_EQ(desktop.workspace.openedURLs.back(), safety.string());
}

TEST_F(WindowMenusTest, ReleasingTheMenuTakesItsBarsOutOfOpenWindows) {
    hub->makeWindow();
    // The window stays open here, so the bar has to be removed from a living window and not just
    // vanish with it.
    menus->release();
    EXPECT_EQ(hub->mainWindow()->findChild<QMenuBar*>(), nullptr);
}

TEST_F(WindowMenusTest, TheProcessGivesTheModelTheRealToast) {
    Core::Options options;
    // Only the maker named "toast" is moved into a Core of its own, out of a list made fresh for
    // this loop. The Core therefore holds the toast from the program's own wiring instead of one
    // from the fixture.
    for (FeatureMaker& f : WindowWiring::features())
        if (f.name == "toast") options.features.push_back(std::move(f));
    Core wired(platform, std::move(options));
    // The dynamic_cast gives null for any other kind of toast, so a non-null result proves the
    // concrete type.
    auto* toast = dynamic_cast<MacroToast*>(wired.modelLinks().toast);
    ASSERT_NE(toast, nullptr);
    toast->show("text", "title");
    EXPECT_TRUE(toast->shown());
    // A little more than the display time, so that the toast's timer on the virtual clock has
    // certainly run out.
    clock.advance(MacroToast::shownFor + 0.1);
    EXPECT_FALSE(toast->shown());
}

TEST_F(WindowMenusTest, TheProcessGivesTheHelpMenuItsWindowsAndTheReport) {
    Core::Options options;
    for (FeatureMaker& f : WindowWiring::features())
        if (f.name == "windows") options.features.push_back(std::move(f));
    Core wired(platform, std::move(options));
    auto* wiredMenus = dynamic_cast<WindowMenus*>(wired.shellLinks().mainMenu);
    ASSERT_NE(wiredMenus, nullptr);
    AppDelegate wiredDelegate(wired, *front);
    wiredMenus->attach(wiredDelegate);
    // The menus are attached and built before their specs are read; no window is opened in this
    // test, so the items are run from the specs and not through a menu bar.
    wiredMenus->build();
    const MenuSpec* help = wiredMenus->bars()->menu(L("ヘルプ"));
    ASSERT_NE(help, nullptr);
    std::vector<std::string> titles;
    for (const MenuItemSpec& item : help->items)
        if (item.kind != MenuItemSpec::Kind::separator) titles.push_back(item.title);
    EXPECT_EQ(titles, (std::vector<std::string>{"Varnokヘルプ", "改定履歴", "不具合を報告", "Varnokのウェブサイト"}));
    help->find("不具合を報告")->run();
    help->find("Varnokのウェブサイト")->run();
    ASSERT_EQ(desktop.workspace.openedURLs.size(), 2u);
    // The report's address is compared only up to the start of its body, whose content is left
    // open, while the website's address has to match in full.
    EXPECT_EQ(desktop.workspace.openedURLs[0].rfind(AppInfo::report().value + "&body=", 0), 0u) << desktop.workspace.openedURLs[0];
    EXPECT_EQ(desktop.workspace.openedURLs[1], AppInfo::website());
    // wiredDelegate is declared after wired and so destroyed before it. Releasing here lets the
    // menus go while both still exist.
    wiredMenus->release();
}

} // namespace
} // namespace varnok::testing
