// The model's side of the settings backup: what a backup holds, putting one in place, and the
// dialogues over this program's panels.

#include "app/AppModel.h"

#include "base/HeldFolder.h"

#include "app/AppInfo.h"
#include "base/Files.h"
#include "base/L10n.h"
#include "macro/MacrosFile.h"
#include "platform/HostInfo.h"
#include "platform/Platform.h"
#include "platform/SystemLog.h"

#include <cmath>

namespace varnok {

namespace fs = std::filesystem;

namespace {
fs::path backupImageFolder(const Store& store) { return macroDataFolder(store) / "マクロの画像"; }
} // namespace

SettingsBackup::Content AppModel::backupContent() {
    SettingsBackup::Content c;
    c.version = std::string(AppInfo::version);
    c.madeAt = std::floor(scheduler_.now());
    c.mac = platform_.host ? AppInfo::machineName(*platform_.host) : std::string();
    c.entries = entries.get();
    c.rules = rules.get();
    c.palettes = palettes.get();
    c.macros = macros.get().toVector();
    c.images = SettingsBackup::images(backupImageFolder(store_));
    c.window = windowSettings.get();
    c.present = presentSettings.get();
    return c;
}

bool AppModel::applyBackup(const SettingsBackup::Content& c) {
    // One undo step brings back the entries and the macros together.
    undo_.beginGroup();
    replaceEntries(c.entries);
    bool written = !launcherFile_->writeFailed();
    rules.set(c.rules);
    written = written && !rulesFile_->writeFailed();
    palettes.set(c.palettes);
    written = written && !palettesFile_->writeFailed();
    macros.set(c.macros);
    undo_.setActionName(L("設定の読み込み"));
    undo_.endGroup();
    persistMacros();
    written = written && !macrosFile_->writeFailed();
    if (c.window && !c.window->problem() && !(*c.window == windowSettings.get())) {
        windowSettings.set(*c.window);
        written = written && !windowFile_->writeFailed();
    }
    if (c.present && !(*c.present == presentSettings.get())) {
        presentSettings.set(*c.present);
        written = written && !presentFile_->writeFailed();
    }
    if (dryRun_) return written;
    if (c.images.empty()) return written;
    // Held without following a link, so that one planted in the shared folder cannot take the
    // images elsewhere; private, as the settings they came with.
    std::optional<HeldFolder> folder;
    try {
        folder.emplace(HeldFolder::openLast(backupImageFolder(store_), true, 0700));
    } catch (const FileError& e) {
        if (platform_.log) platform_.log->write(std::string("Varnok: マクロの画像を書けませんでした: ") + e.what());
        return written;
    }
    for (const auto& [name, bytes] : c.images) {
        // A name from a file never reaches outside the folder.
        if (!SettingsBackup::plainName(name)) continue;
        try {
            folder->write(name, bytes, 0600);
        } catch (const FileError&) {
            // Skipped, as the folder's other images are.
        }
    }
    return written;
}

void AppModel::exportSettings() {
    if (!platform_.dialogs || !platform_.files) return;
    SettingsBackup::exportFile({*this, *platform_.dialogs, *platform_.files, store_, scheduler_, {}});
}

void AppModel::importSettings() {
    if (!platform_.dialogs || !platform_.files) return;
    SettingsBackup::importFile({*this, *platform_.dialogs, *platform_.files, store_, scheduler_, {}});
}

void AppModel::revealSafetyFolder() {
    if (!platform_.files || !platform_.workspace) return;
    SettingsBackup::revealSafetyFolder(store_, *platform_.files, *platform_.workspace);
}

} // namespace varnok
