/*
 * Turns a configuration and the host's handlers into descriptions of the application menu and the
 * Help menu. Titles go through L(), which reads string tables shared by the whole process, so
 * setStrings and setLocalize have to run before the menus are built. An item's action is the
 * host's handler, a default from here, or a callback from the configuration. The actions hold
 * copies of what they need, so a finished menu does not depend on the Config or Handlers it came
 * from.
 */
#include "standard-menus/views/StandardMenuItems.h"

#include "standard-menus/views/AboutPanel.h"

#include <QApplication>
#include <algorithm>
#include <utility>
#include <QDesktopServices>
#include <QUrl>
#include <QWidget>

namespace varnok::StandardMenus {
namespace {

struct Strings {
    StringsTable table;
    std::function<std::string(const std::string&)> localize;
};

// A local static is constructed on first use, so the setters also work during static
// initialisation.
Strings& strings() {
    static Strings s;
    return s;
}

// Replaces the first placeholder only; a format without one comes back unchanged.
std::string fill(const std::string& format, const std::string& arg) {
    std::string out = format;
    if (auto at = out.find("%@"); at != std::string::npos) out.replace(at, 2, arg);
    return out;
}

// topLevelWidgets also returns hidden widgets, tool windows, tips and popups, which must not be
// hidden and later restored as if they were the user's windows.
std::vector<QWidget*> openWindows() {
    std::vector<QWidget*> out;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isWindow() && !w->isHidden() && w->windowType() != Qt::Tool && w->windowType() != Qt::ToolTip &&
            w->windowType() != Qt::Popup)
            out.push_back(w);
    return out;
}

// The desktop's hidden windows, kept so that show all brings back what hide put away.
std::vector<QWidget*>& hiddenByUs() {
    static std::vector<QWidget*> hidden;
    return hidden;
}

// Windows already hidden are not in openWindows(), so hiding twice in a row does not list them
// again.
void defaultHide() {
    for (QWidget* w : openWindows()) {
        hiddenByUs().push_back(w);
        w->hide();
    }
}

void defaultShowAll() {
    // Empties the list while taking it. The stored pointers are only compared with the widgets
    // that exist now, so a window deleted while hidden is not dereferenced.
    const auto windows = std::exchange(hiddenByUs(), {});
    for (QWidget* w : QApplication::topLevelWidgets())
        if (std::find(windows.begin(), windows.end(), w) != windows.end()) w->show();
}

} // namespace

// The Japanese text is itself the lookup key. Only the first preferred localisation counts, by
// prefix: "ja" and "ja-JP" both return the key, as does an empty list.
std::string L(const std::string& text) {
    const auto langs = Localization::current().preferredLocalizations();
    if (langs.empty() || langs.front().rfind("ja", 0) == 0) return text;
    if (auto it = strings().table.find(text); it != strings().table.end()) return it->second;
    return strings().localize ? strings().localize(text) : text;
}

// Translates before inserting the argument, so the table is keyed by the text with its
// placeholder. If "%@を終了" maps to "Quit %@", the name Editor gives "Quit Editor".
std::string L(const std::string& format, const std::string& arg) { return fill(L(format), arg); }

void setStrings(StringsTable table) { strings().table = std::move(table); }
void setLocalize(std::function<std::string(const std::string&)> localize) { strings().localize = std::move(localize); }

MenuSpec appMenu(const Config& config, const Handlers& h, std::vector<MenuItemSpec> extras) {
    using Item = MenuItemSpec;
    MenuSpec menu;
    menu.title = config.appName;
    const std::string name = config.appName;
    // Captures strings by value because the item outlives this call; the icon is read when the
    // panel opens.
    auto about = h.about ? h.about : [name, version = config.version, copyright = config.copyright] {
        showAboutPanel({name, version, copyright, QApplication::windowIcon()});
    };
    menu.items.push_back(Item::action(L("%@について", name), "", about));
    if (config.checkForUpdates) menu.items.push_back(Item::action(L("アップデートを確認…"), "", config.checkForUpdates));
    // Extras join the settings item's group, or open a group of their own without one. With
    // neither, no separator is added here, so it cannot double the one that follows.
    if (config.showSettings) {
        menu.items.push_back(Item::separator());
        menu.items.push_back(Item::action(L("設定…"), "Ctrl+,", config.showSettings));
    } else if (!extras.empty()) {
        menu.items.push_back(Item::separator());
    }
    for (Item& extra : extras) menu.items.push_back(std::move(extra));
    menu.items.push_back(Item::separator());
    // What the desktop does not offer is left out, not shown doing nothing.
    if (h.servicesAndHiding) {
        menu.items.push_back(Item::submenu(L("サービス"), {}));
        menu.items.push_back(Item::separator());
        menu.items.push_back(Item::action(L("%@を非表示", name), "Ctrl+H", h.hide ? h.hide : defaultHide));
        menu.items.push_back(Item::action(L("ほかを非表示"), "Ctrl+Alt+H", h.hideOthers ? h.hideOthers : [] {}));
        menu.items.push_back(Item::action(L("すべてを表示"), "", h.showAll ? h.showAll : defaultShowAll));
        menu.items.push_back(Item::separator());
    }
    menu.items.push_back(Item::action(L("%@を終了", name), "Ctrl+Q", h.quit ? h.quit : [] { QApplication::quit(); }));
    return menu;
}

MenuSpec helpMenu(const Config& config, const Handlers& h, std::vector<MenuItemSpec> extras) {
    using Item = MenuItemSpec;
    // Only groups with at least one item are added, which lets the loop at the end place
    // separators without checking for empty ones.
    std::vector<std::vector<Item>> groups;
    if (config.help && h.openHelp) {
        const Help help = *config.help;
        const std::string name = config.appName;
        groups.push_back({Item::action(L("%@ヘルプ", name), "Ctrl+?", [help, name, open = h.openHelp] {
            open(help, L("%@ヘルプ", name));   // looked up again when chosen
        })});
    }
    if (h.showReleaseNotes)
        groups.push_back({Item::action(L("改定履歴"), "", [config, show = h.showReleaseNotes] { show(config); })});
    // The report and the website share one group, so no separator comes between them.
    std::vector<Item> contact;
    if (config.report && h.reportProblem) {
        const Report report = *config.report;
        contact.push_back(Item::action(L("不具合を報告"), "", [report, config, send = h.reportProblem] {
            send(report, config);
        }));
    }
    if (config.website) {
        const std::string url = *config.website;
        auto open = h.openURL ? h.openURL : [](const std::string& u) {
            QDesktopServices::openUrl(QUrl(QString::fromStdString(u)));
        };
        contact.push_back(Item::action(L("%@のウェブサイト", config.appName), "", [url, open] { open(url); }));
    }
    if (!contact.empty()) groups.push_back(std::move(contact));
    if (!extras.empty()) groups.push_back(std::move(extras));

    MenuSpec menu;
    menu.title = L("ヘルプ");
    // A separator goes before each group but the first: help, release notes and contact make three
    // groups and two separators.
    for (auto& group : groups) {
        if (!menu.items.empty()) menu.items.push_back(Item::separator());
        for (Item& item : group) menu.items.push_back(std::move(item));
    }
    return menu;
}

} // namespace varnok::StandardMenus
