#include "macro/views/MacroPaneSnapshots.h"

#include "app/AppInfo.h"
#include "app/Core.h"
#include "app/SnapshotModes.h"
#include "claude/ClaudeHelper.h"
#include "claude/DraftsModel.h"
#include "macro/MacroModel.h"
#include "macro/MacroSamples.h"
#include "macro/views/AddMacroPopover.h"
#include "macro/views/GroupOrderSheet.h"
#include "macro/views/MacroPane.h"
#include "macro/views/MacroSnapshots.h"
#include "macro/views/TriggerViews.h"

#include <QApplication>
#include <QDialog>
#include <QImage>
#include <QPainter>

#include <memory>

namespace varnok::MacroPaneSnapshots {

namespace {

constexpr int paneWidth = 900, paneHeight = 760;

void settle() {
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
}

void draw(Core& core, const std::string& mode, const std::function<void(int)>& finish) {
    const PaneServices services = core.paneServices();
    MacroModel& model = services.macroModel();
    DraftsModel& drafts = services.draftsModel();
    const std::string machine = core.platform().host ? AppInfo::machineName(*core.platform().host) : std::string();
    const MacroSamples::Library demo = MacroSamples::demo(machine);
    if (mode == "macro:empty") {
        model.macros.set({});
        drafts.macroDrafts.set({});
    } else if (model.macros.get().empty()) {
        services.loadSampleMacros(demo);
    }
    if (mode == "macro:draft" && !drafts.macroDrafts.get().empty()) model.draftSelection.set(drafts.macroDrafts.get().front().url);
    if (mode == "macroadd:claude") {
        ClaudeHelper& h = drafts.claude;
        h.draftText.set("毎週金曜の夕方に、週報のファイルを開いて共有フォルダに写す");
        h.phase.set(ClaudeHelper::Phase::running);
        h.status.set("マクロの書き方を読んでいます…");
        h.cost.set(0.042);
    }

    auto standIns = std::make_shared<MacroPaneStandIns>();
    MacroPaneLinks links = standIns->links();
    links.machine = machine;
    links.triggers = TriggerViews::listServices(core);
    const std::size_t trashed = mode == "macro:empty" ? 0 : demo.trashed.size();
    links.trashCount = [trashed] { return trashed; };
    auto pane = std::make_unique<MacroPane>(services, links, paneWidth);
    pane->resize(paneWidth, paneHeight);
    pane->show();
    settle();

    QImage image;
    if (mode == "macroadd:manual" || mode == "macroadd:claude") {
        pane->pressAdd();
        if (AddMacroPopover* popover = pane->popover()) {
            settle();
            image = popover->grab().toImage();
        }
    } else if (mode == "grouporder") {
        pane->orderGroups();
        settle();
        if (QDialog* sheet = pane->sheet()) image = sheet->grab().toImage();
    } else {
        image = pane->grab().toImage();
    }
    const int status = MacroSnapshots::save(core, image);
    if (mode == "macroadd:claude") drafts.claude.phase.set(ClaudeHelper::Phase::idle);
    pane.reset();
    finish(status);
}

} // namespace

FeatureMaker feature() {
    return snapshotFeature("macro page snapshots",
                           {"macro:draft", "macro:empty", "macroadd:manual", "macroadd:claude", "grouporder"}, draw);
}

} // namespace varnok::MacroPaneSnapshots
