/*
 * Fills a menu with the commands for one launcher entry, each acting on the launcher model or the
 * platform services when it is chosen.
 */
#include "launcher/views/EntryMenu.h"

#include "launcher/LauncherModel.h"
#include "base/L10n.h"
#include "platform/AppDirectory.h"
#include "platform/FileInfo.h"
#include "platform/Platform.h"

#include <QMenu>

namespace varnok {

void EntryMenu::fill(QMenu& menu, const PaneServices& s, const LaunchEntry& entry) {
    LauncherModel& model = s.launcherModel();
    const platform::Platform& p = s.platform;
    // Opening and showing in the file manager need the app, so both are disabled when it is gone
    // or there is no app directory.
    const bool exists = p.apps && entry.appExists(*p.apps);
    // The actions hold their own copy of the entry, because KeyCap::fillMenu passes one from a
    // temporary list that is gone before the menu runs.
    menu.addAction(QString::fromStdString(L("編集…")), [&model, entry] { model.editing.set(entry); });
    QAction* run = menu.addAction(QString::fromStdString(L("今すぐ開く")), [&model, entry] { model.run(entry); });
    run->setEnabled(exists);
    menu.addAction(QString::fromStdString(entry.enabled ? L("無効にする") : L("有効にする")),
                   [&model, entry] { model.toggle(entry); });
    QAction* show = menu.addAction(QString::fromStdString(L("Finder で表示")), [&p, entry] {
        if (p.fileInfo && p.apps) p.fileInfo->showInFileManager(entry.appURL(*p.apps));
    });
    show->setEnabled(exists);
    menu.addSeparator();
    menu.addAction(QString::fromStdString(L("削除")), [&model, entry] { model.deleteEntry(entry); });
}

} // namespace varnok
