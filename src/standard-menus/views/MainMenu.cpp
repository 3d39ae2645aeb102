/*
 * Describes the main menu as data: titles, shortcuts, a function to run and a function that tells
 * whether the item is enabled. mainMenuConfig collects the program's facts for the standard
 * application and Help menus, and mainMenu puts those two around its own four. The functions look
 * up the focused widget, the active window or the undo state when they are called, so one
 * description serves several windows. The undo manager is captured as a plain pointer and must
 * outlive the menus returned.
 */
#include "standard-menus/views/MainMenu.h"

#include "base/L10n.h"
#include "base/UndoManager.h"
#include "app/AppInfo.h"
#include "platform/qt/QtHost.h"

#include <QApplication>
#include <QMetaObject>
#include <QWidget>

namespace varnok {
namespace {

using Item = MenuItemSpec;

// An item whose action this host or build lacks stays in the menu, disabled.
Item builtOrOff(const std::string& title, const std::string& shortcut, std::function<void()> fn) {
    // Read before fn may be moved from; testing fn inside the lambda or among the arguments could
    // see it already emptied. An empty callback is replaced by one that does nothing.
    const bool present = static_cast<bool>(fn);
    return Item::action(title, shortcut, present ? std::move(fn) : [] {}, [present] { return present; });
}

// The focused widget answers the edit command when it has a slot of that name (text fields do).
bool focusAnswers(const char* signature) {
    // indexOfMethod gives -1 for an unknown signature, so the item is off when the focused widget
    // has no such method, and also when nothing has focus.
    QWidget* focus = QApplication::focusWidget();
    return focus && focus->metaObject()->indexOfMethod(signature) >= 0;
}

// The two strings name the same method in the forms Qt wants: invokeMethod takes the bare name
// "cut", indexOfMethod the full signature "cut()". The lambdas keep only the pointers, so pass
// string literals.
Item editItem(const std::string& title, const std::string& shortcut, const char* method, const char* signature) {
    return Item::action(
        title, shortcut,
        [method] {
            if (QWidget* focus = QApplication::focusWidget()) QMetaObject::invokeMethod(focus, method);
        },
        [signature] { return focusAnswers(signature); });
}

// The active window is looked up again when the item runs, because it may have changed or gone
// since the item was enabled.
Item windowItem(const std::string& title, const std::string& shortcut, std::function<void(QWidget&)> act) {
    return Item::action(
        title, shortcut,
        [act] {
            if (QWidget* w = QApplication::activeWindow()) act(*w);
        },
        [] { return QApplication::activeWindow() != nullptr; });
}

} // namespace

StandardMenus::Config mainMenuConfig(std::string appName, std::function<void()> checkForUpdates,
                                     std::function<void()> showSettings) {
    StandardMenus::Config config;
    config.appName = std::move(appName);
    config.version = std::string(AppInfo::version);
    config.copyright = std::string(AppInfo::copyright);
    config.help = AppInfo::help();
    config.report = AppInfo::report();
    config.website = AppInfo::website();
    config.checkForUpdates = std::move(checkForUpdates);
    config.showSettings = std::move(showSettings);
    return config;
}

// An action missing from a leaves its item in place but disabled, so the layout is the same
// whatever the caller supplies.
std::vector<MenuSpec> mainMenu(const StandardMenus::Config& config, const StandardMenus::Handlers& handlers,
                               const MainMenuActions& a, UndoManager* undo) {
    std::vector<MenuSpec> menus;
    menus.push_back(StandardMenus::appMenu(config, handlers));

    menus.push_back({L("ファイル"),
                     {
                         builtOrOff(L("追加…"), "Ctrl+N", a.addEntry),
                         Item::separator(),
                         builtOrOff(L("設定を書き出す…"), "", a.exportSettings),
                         builtOrOff(L("設定を読み込む…"), "", a.importSettings),
                         Item::separator(),
                         windowItem(L("閉じる"), "Ctrl+W", [](QWidget& w) { w.close(); }),
                     }});

    // A null undo manager is allowed: undo and redo are then disabled and do nothing. The four
    // editing items go to the focused widget instead and do not use this undo manager.
    menus.push_back({L("編集"),
                     {
                         Item::action(
                             L("取り消す"), "Ctrl+Z", [undo] { if (undo) undo->undo(); },
                             [undo] { return undo && undo->canUndo(); }),
                         Item::action(
                             L("やり直す"), "Ctrl+Shift+Z", [undo] { if (undo) undo->redo(); },
                             [undo] { return undo && undo->canRedo(); }),
                         Item::separator(),
                         editItem(L("カット"), "Ctrl+X", "cut", "cut()"),
                         editItem(L("コピー"), "Ctrl+C", "copy", "copy()"),
                         editItem(L("ペースト"), "Ctrl+V", "paste", "paste()"),
                         editItem(L("すべてを選択"), "Ctrl+A", "selectAll", "selectAll()"),
                     }});

    // The exclusive or flips only the full-screen bit, so the same item enters and leaves it, and
    // a maximized window is still marked maximized afterwards. On a Mac, Qt's Ctrl is the Command
    // key and Meta the Control key.
    menus.push_back({L("表示"),
                     {
                         builtOrOff(L("一覧"), "Ctrl+1", a.showList),
                         builtOrOff(L("キーボード"), "Ctrl+2", a.showKeyboard),
                         Item::separator(),
                         builtOrOff(L("機能の一覧をたたむ・表示"), "Meta+Ctrl+S", a.toggleFeatureSidebar),
                         windowItem(L("フルスクリーンにする"), "Meta+Ctrl+F",
                                    [](QWidget& w) { w.setWindowState(w.windowState() ^ Qt::WindowFullScreen); }),
                     }});

    // Zooming flips the maximized bit in the same way, so choosing the item twice returns to the
    // first state.
    MenuSpec window{L(windowMenuKey),
                    {
                        windowItem(L("しまう"), "Ctrl+M", [](QWidget& w) { w.showMinimized(); }),
                        windowItem(L("拡大/縮小"), "",
                                   [](QWidget& w) { w.setWindowState(w.windowState() ^ Qt::WindowMaximized); }),
                        Item::separator(),
                        Item::action(L("すべてを手前に移動"), "",
                                     [] {
                                         // topLevelWidgets also returns dialogs, popups and hidden
                                         // widgets; the type and visibility tests leave only the
                                         // ordinary windows on screen.
                                         for (QWidget* w : QApplication::topLevelWidgets())
                                             if (w->isVisible() && w->windowType() == Qt::Window) platform::QtHost::raise(*w);
                                     }),
                    },
                    true};
    menus.push_back(std::move(window));

    menus.push_back(StandardMenus::helpMenu(config, handlers));
    return menus;
}

} // namespace varnok
