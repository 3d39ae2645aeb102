#include "macro/views/MacroPaneSnapshots.h"

#include "app/AppInfo.h"
#include "app/Core.h"
#include "app/Snapshot.h"
#include "app/SnapshotModes.h"
#include "claude/ClaudeHelper.h"
#include "claude/DraftsModel.h"
#include "macro/MacroModel.h"
#include "macro/MacroSamples.h"
#include "macro/views/AddMacroPopover.h"
#include "macro/views/GroupOrderSheet.h"
#include "macro/views/MacroEditor.h"
#include "macro/views/MacroPane.h"
#include "macro/views/MacroSnapshots.h"
#include "macro/views/TriggerViews.h"
#include "platform/Environment.h"
#include "settings/Feature.h"

#include <QApplication>
#include <QDialog>
#include <QImage>
#include <QPainter>

#include <cstdlib>
#include <memory>

namespace varnok::MacroPaneSnapshots {

namespace {

constexpr int paneHeight = 760;
// The main window's sidebar, folded while the window is too narrow for the page beside it open,
// and the rule after it.
constexpr int sidebarOpen = 251, sidebarFolded = 57, sidebarRule = 1;

// Handling one round of events can post more, such as layout requests after a show, so a single
// pass may leave the widgets unfinished.
void settle() {
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
}

MacroPaneLinks snapshotLinks(Core& core, const std::shared_ptr<MacroPaneStandIns>& standIns, std::size_t trashed) {
    MacroPaneLinks links = standIns->links();
    links.machine = core.platform().host ? AppInfo::machineName(*core.platform().host) : std::string();
    links.triggers = TriggerViews::listServices(core);
    links.trashCount = [trashed] { return trashed; };
    return links;
}

void draw(Core& core, const std::string& mode, const std::function<void(int)>& finish) {
    const int paneWidth = MacroPaneSnapshots::paneWidth(core);
    const PaneServices services = core.paneServices();
    MacroModel& model = services.macroModel();
    DraftsModel& drafts = services.draftsModel();
    const std::string machine = core.platform().host ? AppInfo::machineName(*core.platform().host) : std::string();
    const MacroSamples::Library demo = MacroSamples::demo(machine);
    if (mode == "macro:empty") {
        model.macros.set({});
        drafts.macroDrafts.set({});
    } else if (model.macros.get().empty()) {
        // Samples are loaded only into an empty library; macros already there are drawn as they
        // are.
        services.loadSampleMacros(demo);
    }
    if (mode == "macro:draft" && !drafts.macroDrafts.get().empty()) model.draftSelection.set(drafts.macroDrafts.get().front().url);
    // Set before the page is built, because pressAdd picks the Claude side only when the helper is
    // running.
    if (mode == "macroadd:claude") {
        ClaudeHelper& h = drafts.claude;
        h.draftText.set("毎週金曜の夕方に、週報のファイルを開いて共有フォルダに写す");
        h.phase.set(ClaudeHelper::Phase::running);
        h.status.set("マクロの書き方を読んでいます…");
        h.cost.set(0.042);
    }

    auto standIns = std::make_shared<MacroPaneStandIns>();
    const MacroPaneLinks links = snapshotLinks(core, standIns, mode == "macro:empty" ? 0 : demo.trashed.size());
    auto pane = std::make_unique<MacroPane>(services, links, paneWidth);
    pane->resize(paneWidth, paneHeight);
    pane->show();
    settle();

    QImage image;
    // The popover and the sheet are windows of their own, which a grab of the page would not
    // contain, so each is grabbed itself. If neither opens, the image stays null and goes to save
    // that way.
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

// Gives the width left for the page beside the sidebar. If the page's minimum were 700, a window
// of 1100 would keep the sidebar open and leave 1100 - 251 - 1 = 848. A window of 800 is below
// 951, so the sidebar folds and leaves 742; one of 600 is first raised to 758 and leaves 700.
int paneWidth(Core& core) {
    int window = 1100;
    if (core.platform().env)
        if (auto asked = core.platform().env->get(Snapshot::widthKey)) {
            const int w = std::atoi(asked->c_str());
            // atoi gives 0 for text that is not a number, so such a value, like zero or a negative
            // one, keeps 1100.
            if (w > 0) window = w;
        }
    const int page = int(minPaneWidth(Feature::macro));
    window = std::max(window, page + sidebarFolded + sidebarRule);
    return window - (window < page + sidebarOpen ? sidebarFolded : sidebarOpen) - sidebarRule;
}

int stepColumnWidth(Core& core) {
    const PaneServices services = core.paneServices();
    MacroModel& model = services.macroModel();
    const std::string machine = core.platform().host ? AppInfo::machineName(*core.platform().host) : std::string();
    const auto saved = model.macros.get();
    // With no macros the page would show no editor to measure.
    if (saved.empty()) services.loadSampleMacros(MacroSamples::demo(machine));
    auto standIns = std::make_shared<MacroPaneStandIns>();
    const int width = paneWidth(core);
    auto pane = std::make_unique<MacroPane>(services, snapshotLinks(core, standIns, 0), width);
    pane->resize(width, paneHeight);
    pane->show();
    settle();
    // The 476 is used when the detail shows something other than an editor, such as a draft, or
    // the editor has no step list.
    const int column = pane->editor() && pane->editor()->stepList() ? pane->editor()->stepList()->width() : 476;
    pane.reset();
    return column;
}

FeatureMaker feature() {
    // draw matches these names exactly; macro:draft and macro:empty only prepare the models and
    // then take the branch that grabs the whole page.
    return snapshotFeature("macro page snapshots",
                           {"macro:draft", "macro:empty", "macroadd:manual", "macroadd:claude", "grouporder"}, draw);
}

} // namespace varnok::MacroPaneSnapshots
