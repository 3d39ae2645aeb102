/*
 * Connects the published presentation settings to the running tools and to their file. A changed
 * value runs presentSettingsChanged, which first updates the tools and then tells the file entry.
 * registerPresentFile has to come before the first change, because presentFile_ is null until
 * then.
 */
#include "present/PresentModel.h"

#include "present/PresentControl.h"
#include "store/ModelFiles.h"
#include "store/Store.h"

namespace varnok {

namespace fs = std::filesystem;

PresentModel::PresentModel(Owner& owner, PresentControl* tools)
    : presentSettings(PresentSettings{}, Notify::onChange,
                      [this](const PresentSettings&, const PresentSettings&) { presentSettingsChanged(); }),
      owner_(owner),
      tools_(tools) {}

void PresentModel::registerPresentFile(ModelFiles& files) {
    // The entry points at presentSettings and this object keeps a pointer to the entry, so neither
    // may move while the other is in use.
    presentFile_ = &files.add(ModelFileKind<PresentSettings>{
        .fileName = PresentSettings::fileName,
        .value = &presentSettings,
        .load = [](const Store& store, const fs::path& file) { return PresentSettings::load(store, file); },
        .save = [](const Store& store, const PresentSettings& v, const fs::path& file) { v.save(store, file); },
        .name = "プレゼン",
        .title = "プレゼンの設定",
        .readNotice = "ほかの Mac で変えたプレゼンの設定を読み込みました",
        .saveFailed = "プレゼンの設定を保存できませんでした（%@）",
    });
}

void PresentModel::presentSettingsChanged() {
    applyPresentSettings();
    presentFile_->changed();
}

void PresentModel::applyPresentSettings() {
    // A dry run or missing tools skips only this step; presentSettingsChanged still reports the
    // change to the file.
    if (!owner_.dryRun() && tools_) tools_->applySettings(presentSettings.get());
}

int PresentModel::presentOnCount() const {
    const PresentSettings& p = presentSettings.get();
    return int(p.draw.enabled) + int(p.whiteboard.enabled) + int(p.cursor.enabled) + int(p.timer.enabled);
}

} // namespace varnok
