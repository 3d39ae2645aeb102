/*
 * Checks the menus first as plain descriptions and then as the actions built from them.
 * StandardMenus and mainMenu turn a configuration and its callbacks into MenuSpec values, which
 * lines() flattens to text for comparing; MenuBars then builds them for each attached window and
 * keeps the enabled states up to date. A callback that isn't set leaves its item out of the
 * application and help menus, but only disables it in the main menu's own items. The about panel
 * and the window icon are shared by the whole program, so the test that uses them puts both back.
 */
#include "base/L10n.h"
#include "base/UndoManager.h"
#include "standard-menus/views/AboutPanel.h"
#include "standard-menus/views/MainMenu.h"
#include "standard-menus/views/MenuBars.h"
#include "LookFixture.h"

#include <QAction>
#include <QDialog>
#include <QLabel>
#include <QPixmap>
#include <QKeySequence>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QVBoxLayout>

#include <cstdio>
#include <memory>

namespace varnok {
namespace {

using Menus = looktest::LookTest;

// Titles with "—" for separators and "key" after a tab when the item has one.
std::vector<std::string> lines(const MenuSpec& menu) {
    // A submenu gives just its own title; the items inside it are not listed.
    std::vector<std::string> out;
    for (const MenuItemSpec& item : menu.items) {
        if (item.kind == MenuItemSpec::Kind::separator) {
            out.push_back("—");
            continue;
        }
        std::string line = item.title;
        // Reading the shortcut and writing it again puts it in Qt's portable form, so the expected
        // text doesn't depend on how the menu spelled it: "Shift+Ctrl+Z" would come out as
        // "Ctrl+Shift+Z".
        if (!item.shortcut.empty())
            line += "\t" + QKeySequence::fromString(QString::fromStdString(item.shortcut), QKeySequence::PortableText)
                               .toString(QKeySequence::PortableText)
                               .toStdString();
        out.push_back(line);
    }
    return out;
}

// Sets the name and version and leaves the optional parts empty, so each test adds just the part
// it is about.
StandardMenus::Config plainConfig() {
    StandardMenus::Config config;
    config.appName = "Varnok";
    config.version = "1.0";
    return config;
}

// A Linux desktop has no services menu and no hiding: the menu offers only what works there.
TEST_F(Menus, BareConfigurationGivesTheShortApplicationMenu) {
    const auto app = StandardMenus::appMenu(plainConfig(), {});
    // The groups that are left out take their separators with them: one remains, not a row of
    // them.
    EXPECT_EQ(lines(app), (std::vector<std::string>{"Varnokについて", "—", "Varnokを終了\tCtrl+Q"}));
}

TEST_F(Menus, ADesktopWithServicesAndHidingGetsTheirItems) {
    StandardMenus::Handlers handlers;
    // This one flag brings in two groups, the services item and the three hiding items, each
    // closed by its own separator.
    handlers.servicesAndHiding = true;
    const auto app = StandardMenus::appMenu(plainConfig(), handlers);
    EXPECT_EQ(lines(app), (std::vector<std::string>{"Varnokについて", "—", "サービス", "—", "Varnokを非表示\tCtrl+H",
                                                    "ほかを非表示\tCtrl+Alt+H", "すべてを表示", "—",
                                                    "Varnokを終了\tCtrl+Q"}));
}

TEST_F(Menus, NoItemOfTheLinuxApplicationMenuDoesNothing) {
    // Every item left is one that acts: the about panel, settings, updates, quitting.
    auto config = plainConfig();
    // Empty functions are enough, since an item appears because its callback is set, not because
    // of what it does.
    config.showSettings = [] {};
    config.checkForUpdates = [] {};
    const auto app = StandardMenus::appMenu(config, {});
    for (const MenuItemSpec& item : app.items) {
        if (item.kind == MenuItemSpec::Kind::separator) continue;
        SCOPED_TRACE(item.title);
        EXPECT_NE(item.kind, MenuItemSpec::Kind::submenu);
        // The callback is tested for being set but not called.
        EXPECT_TRUE(static_cast<bool>(item.run));
    }
}

TEST_F(Menus, SettingsAndUpdatesJoinTheApplicationMenu) {
    auto config = plainConfig();
    config.showSettings = [] {};
    config.checkForUpdates = [] {};
    std::vector<MenuItemSpec> extras{MenuItemSpec::action("おまけ", "", [] {})};
    // The extra item goes into the settings group, right after the settings item.
    const auto app = StandardMenus::appMenu(config, {}, extras);
    const auto all = lines(app);
    // Compares the first six lines, up to the separator that closes the settings group. The menu
    // must have at least that many for this range to be valid.
    const std::vector<std::string> head(all.begin(), all.begin() + 6);
    EXPECT_EQ(head, (std::vector<std::string>{"Varnokについて", "アップデートを確認…", "—", "設定…\tCtrl+,", "おまけ",
                                              "—"}));

    auto noSettings = plainConfig();
    // Without settings the extra item still gets a group of its own between two separators.
    const auto withExtra = StandardMenus::appMenu(noSettings, {}, extras);
    const auto all2 = lines(withExtra);
    EXPECT_EQ(all2, (std::vector<std::string>{"Varnokについて", "—", "おまけ", "—", "Varnokを終了\tCtrl+Q"}));
}

// The about item shows the program's icon, name, version and copyright in a panel sized to them,
// as the Mac's standard panel does; asking again brings back the same panel.
TEST_F(Menus, TheAboutPanelShowsIconNameVersionAndCopyright) {
    QPixmap tile(64, 64);
    tile.fill(QColor(0x2C4A6B));
    // The window icon belongs to the whole application, so the old one is kept and set again at
    // the end; otherwise later tests would run with the tile.
    const QIcon before = QApplication::windowIcon();
    QApplication::setWindowIcon(QIcon(tile));
    auto config = plainConfig();
    config.copyright = "© 2026 Varnok";
    const auto app = StandardMenus::appMenu(config, {});
    // Runs the item's own callback, as choosing it in the menu would, so the link from item to
    // panel is tested too.
    app.find("Varnokについて")->run();

    QDialog* panel = StandardMenus::aboutPanel();
    // Everything below uses the pointer, so the test has to stop here when there is no panel.
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(panel->windowTitle(), "Varnokについて");
    EXPECT_FALSE(panel->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    auto* icon = panel->findChild<QLabel*>("aboutIcon");
    ASSERT_NE(icon, nullptr);
    EXPECT_FALSE(icon->pixmap().isNull());
    std::vector<QString> texts;
    for (QLabel* label : panel->findChildren<QLabel*>("aboutText")) texts.push_back(label->text());
    EXPECT_EQ(texts, (std::vector<QString>{"Varnok", "バージョン 1.0", "© 2026 Varnok"}));
    EXPECT_GE(panel->width(), 280);
    // The panel is exactly as large as its contents ask for, and the loop below checks that no
    // text is cut off at that size.
    EXPECT_EQ(panel->size(), panel->sizeHint());
    for (QLabel* label : panel->findChildren<QLabel*>("aboutText"))
        EXPECT_GE(label->width(), label->sizeHint().width()) << label->text().toStdString();

    // Drawn on the page's ground in either look (the pictures are kept for a look by eye).
    for (const Look look : {Look::light, Look::dark}) {
        // The panel is already open when the look changes, so it has to follow the change rather
        // than keep the colours it was made with.
        Theme::force(look);
        const QImage picture = panel->grab().toImage();
        // A point close to the corner, clear of the icon and the text, shows the bare ground.
        EXPECT_EQ(picture.pixelColor(4, 4), Theme::ground.now());
        const auto path = looktest::pictureFolder() / (look == Look::light ? "about-light.png" : "about-dark.png");
        EXPECT_TRUE(picture.save(QString::fromStdString(path.string())));
        std::printf("picture: %s\n", path.c_str());
    }
    Theme::force(std::nullopt);

    app.find("Varnokについて")->run();
    // The same pointer shows that the second request reused the panel instead of making another.
    EXPECT_EQ(StandardMenus::aboutPanel(), panel);
    delete panel;
    // Once the panel is deleted, the shared pointer must read as null and not dangle. Deleting it
    // here also leaves no open panel for the tests that follow.
    EXPECT_EQ(StandardMenus::aboutPanel(), nullptr);
    QApplication::setWindowIcon(before);
}

TEST_F(Menus, AnAboutPanelWithoutIconOrCopyrightShowsNameAndVersion) {
    std::unique_ptr<QDialog> panel(StandardMenus::makeAboutPanel({"Varnok", "2.3", "", QIcon()}));
    EXPECT_EQ(panel->findChild<QLabel*>("aboutIcon"), nullptr);
    std::vector<QString> texts;
    for (QLabel* label : panel->findChildren<QLabel*>("aboutText")) texts.push_back(label->text());
    EXPECT_EQ(texts, (std::vector<QString>{"Varnok", "バージョン 2.3"}));
}

TEST_F(Menus, HelpMenuGroupsOnlyWhatExists) {
    struct Case {
        const char* name;
        bool help, notes, website;
        std::vector<std::string> expect;
    };
    // A separator stands only between two groups that exist: the website alone has none, while
    // notes and website give three lines with one in the middle.
    const Case cases[] = {
        {"nothing yet", false, false, false, {}},
        {"website only", false, false, true, {"Varnokのウェブサイト"}},
        {"help and notes", true, true, false, {"Varnokヘルプ\tCtrl+?", "—", "改定履歴"}},
        {"notes and website", false, true, true, {"改定履歴", "—", "Varnokのウェブサイト"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto config = plainConfig();
        StandardMenus::Handlers handlers;
        if (c.help) {
            // Help is given both a page and a function to open it, notes need just a function, and
            // the website just an address. The functions do nothing, so no page is loaded.
            config.help = StandardMenus::Help::web("https://example.invalid/help");
            handlers.openHelp = [](const StandardMenus::Help&, const std::string&) {};
        }
        if (c.notes) handlers.showReleaseNotes = [](const StandardMenus::Config&) {};
        if (c.website) config.website = "https://example.invalid/";
        const auto help = StandardMenus::helpMenu(config, handlers);
        // The menu keeps its title even in the first case, where it has no items.
        EXPECT_EQ(help.title, "ヘルプ");
        EXPECT_EQ(lines(help), c.expect);
    }
}

TEST_F(Menus, MainMenuHasItsMenusItemsAndShortcuts) {
    std::vector<std::string> calls;
    // The functions fill the struct by position, so their order here must match the order of its
    // members. Each one notes its name, and the list of calls at the end would show two that were
    // swapped.
    MainMenuActions actions{[&] { calls.push_back("add"); },  [&] { calls.push_back("export"); },
                            [&] { calls.push_back("import"); }, [&] { calls.push_back("list"); },
                            [&] { calls.push_back("keyboard"); }, [&] { calls.push_back("sidebar"); }};
    const auto menus = mainMenu(plainConfig(), {}, actions, nullptr);
    std::vector<std::string> titles;
    for (const MenuSpec& m : menus) titles.push_back(m.title);
    // The checks below pick menus by index and rely on this order, for instance menus[1] for the
    // file menu and menus[3] for the view menu.
    EXPECT_EQ(titles, (std::vector<std::string>{"Varnok", "ファイル", "編集", "表示", "ウインドウ", "ヘルプ"}));
    EXPECT_EQ(lines(menus[1]), (std::vector<std::string>{"追加…\tCtrl+N", "—", "設定を書き出す…", "設定を読み込む…", "—",
                                                         "閉じる\tCtrl+W"}));
    EXPECT_EQ(lines(menus[2]), (std::vector<std::string>{"取り消す\tCtrl+Z", "やり直す\tCtrl+Shift+Z", "—", "カット\tCtrl+X",
                                                         "コピー\tCtrl+C", "ペースト\tCtrl+V", "すべてを選択\tCtrl+A"}));
    EXPECT_EQ(lines(menus[3]), (std::vector<std::string>{"一覧\tCtrl+1", "キーボード\tCtrl+2", "—",
                                                         "機能の一覧をたたむ・表示\tMeta+Ctrl+S",
                                                         "フルスクリーンにする\tMeta+Ctrl+F"}));
    EXPECT_EQ(lines(menus[4]), (std::vector<std::string>{"しまう\tCtrl+M", "拡大/縮小", "—", "すべてを手前に移動"}));
    // The open windows are not among the items; the menu just carries a mark that it lists them.
    EXPECT_TRUE(menus[4].listsWindows);
    // Items are found by title alone, without the shortcut that lines() appends.
    for (const char* t : {"追加…", "設定を書き出す…", "設定を読み込む…"}) menus[1].find(t)->run();
    for (const char* t : {"一覧", "キーボード", "機能の一覧をたたむ・表示"}) menus[3].find(t)->run();
    EXPECT_EQ(calls, (std::vector<std::string>{"add", "export", "import", "list", "keyboard", "sidebar"}));
}

TEST_F(Menus, ItemsWithoutTheirActionAreDisabled) {
    MainMenuActions actions;
    // One action is set and the others stay empty: their items remain in the menu, but disabled.
    actions.addEntry = [] {};
    const auto menus = mainMenu(plainConfig(), {}, actions, nullptr);
    EXPECT_TRUE(menus[1].find("追加…")->isEnabled());
    for (const char* t : {"設定を書き出す…", "設定を読み込む…"}) EXPECT_FALSE(menus[1].find(t)->isEnabled()) << t;
    for (const char* t : {"一覧", "キーボード", "機能の一覧をたたむ・表示"})
        EXPECT_FALSE(menus[3].find(t)->isEnabled()) << t;

    // The same rule is checked again on a real action, to show that the disabled state survives
    // the step from description to menu bar.
    MenuBars bars(menus);
    QMainWindow window;
    bars.attach(&window);
    bars.refresh();
    const auto built = bars.actions("ファイル", "設定を書き出す…");
    // There is one action for each attached window, and here one window is attached.
    ASSERT_EQ(built.size(), 1u);
    EXPECT_FALSE(built[0]->isEnabled());
}

TEST_F(Menus, UndoAndRedoFollowTheUndoManagerInEveryWindow) {
    UndoManager undo;
    int value = 0;
    // The manager is passed twice: the menu items act on it, and the bars follow it to update
    // their enabled states. It is declared first so that it outlives them.
    MenuBars bars(mainMenu(plainConfig(), {}, {}, &undo), &undo);
    QMainWindow main;
    QWidget settings;
    // A QMainWindow has a place for a menu bar, but a plain widget does not, so it is given a
    // layout before it is attached.
    new QVBoxLayout(&settings);
    bars.attach(&main);
    bars.attach(&settings);

    const auto undoActions = bars.actions("編集", "取り消す");
    const auto redoActions = bars.actions("編集", "やり直す");
    // One action for each window in the order they were attached: index 0 is the main window,
    // index 1 the settings window.
    ASSERT_EQ(undoActions.size(), 2u);
    for (QAction* a : undoActions) EXPECT_FALSE(a->isEnabled());

    // Held in a named function so that the undo step can call it again. The step captures it by
    // reference, so it has to live as long as steps can still run.
    std::function<void(int)> set = [&](int v) {
        // set(1) swaps out 0 and registers a step that calls set(0). When that step runs, it swaps
        // out 1 and registers set(1), which the manager keeps as the redo.
        const int old = std::exchange(value, v);
        undo.registerUndo([&set, old] { set(old); });
    };
    set(1);
    undo.setActionName("編集");
    // No refresh is called here: registering the step has to be enough to enable the item in both
    // windows.
    for (QAction* a : undoActions) EXPECT_TRUE(a->isEnabled());
    EXPECT_EQ(undoActions[1]->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Z));

    undoActions[1]->trigger();   // from the settings window
    EXPECT_EQ(value, 0);
    // What undo registers becomes the redo step.
    for (QAction* a : undoActions) EXPECT_FALSE(a->isEnabled());
    for (QAction* a : redoActions) EXPECT_TRUE(a->isEnabled());
    // Redo is run from the main window although undo came from the settings window, which shows
    // that both share one history.
    redoActions[0]->trigger();
    EXPECT_EQ(value, 1);
}

TEST_F(Menus, EditItemsActOnTheFocusedField) {
    MenuBars bars(mainMenu(plainConfig(), {}, {}, nullptr));
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    auto* field = new QLineEdit("こんにちは", &window);
    column->addWidget(field);
    bars.attach(&window);
    window.show();
    window.activateWindow();
    field->setFocus();
    // A field gets the focus only in a shown, active window, and these changes arrive as events,
    // so they have to be processed before the edit items can find the field.
    QApplication::processEvents();
    QAction* selectAll = bars.actions("編集", "すべてを選択").front();
    EXPECT_TRUE(selectAll->isEnabled());
    selectAll->trigger();
    EXPECT_EQ(field->selectedText(), "こんにちは");
    EXPECT_EQ(bars.actions("表示", "機能の一覧をたたむ・表示").front()->shortcut(),
              QKeySequence(Qt::CTRL | Qt::META | Qt::Key_S));
}

} // namespace
} // namespace varnok

#include "app/AppInfo.h"

namespace varnok {
namespace {

TEST_F(Menus, TheProgramsHelpMenuShowsTheSiteUntilTheHelpWindowsExist) {
    // Both callbacks are set, though empty, so the settings and update items must appear in the
    // application menu below.
    const auto config = mainMenuConfig("Varnok", [] {}, [] {});
    EXPECT_EQ(config.version, AppInfo::version);
    EXPECT_EQ(config.help, AppInfo::help());
    // The handlers are empty, so there is nothing to open help or show notes with, and the website
    // is left as the one item, without a separator. The help menu is last in the list and the
    // application menu first.
    const auto menus = mainMenu(config, {}, {}, nullptr);
    EXPECT_EQ(lines(menus.back()), (std::vector<std::string>{"Varnokのウェブサイト"}));
    EXPECT_NE(menus.front().find("設定…"), nullptr);
    EXPECT_NE(menus.front().find("アップデートを確認…"), nullptr);
}

} // namespace
} // namespace varnok
