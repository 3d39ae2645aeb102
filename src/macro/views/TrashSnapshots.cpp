/*
 * Draws the macro trash page to an image, either with three sample entries or empty. The entries
 * are put into the shared macro model first; the view is then built on the same services, shown,
 * grabbed and hidden, and the result of saving goes to finish.
 */
#include "macro/views/TrashSnapshots.h"

#include "app/Core.h"
#include "app/SnapshotModes.h"
#include "base/Scheduler.h"
#include "macro/MacroModel.h"
#include "macro/views/MacroSnapshots.h"
#include "macro/views/MacroTrashView.h"
#include "platform/Platform.h"

#include <QApplication>
#include <QImage>

#include <cmath>

namespace varnok::TrashSnapshots {

namespace {

std::vector<TrashedMacro> sampleTrash(TimePoint now) {
    using K = MacroStep::Kind;
    auto entry = [](std::string name, std::vector<MacroStep> steps, TimePoint at, std::string mac) {
        TrashedMacro e;
        e.macro = Macro::make(std::move(name), std::move(steps));
        // Drops the fraction, so the sample holds whole seconds.
        e.deletedAt = std::floor(at);
        e.machine = std::move(mac);
        return e;
    };
    TrashedMacro kept = entry("月次の提出", {MacroStep::make(K::openApp), MacroStep::make(K::wait), MacroStep::make(K::text)},
                              now - 3600, "Studio");
    // Two rules, on key codes 0 and 1, both aim at the kept macro through its id, as the palette
    // item below does; this gives the entry assignments to show.
    for (int i = 0; i < 2; ++i) {
        RemapRule r = RemapRule::make(true, std::uint32_t(i), 0, RemapTrigger::press);
        r.target = RemapTarget::make(RemapTargetKind::macro);
        r.target.macro = kept.macro.id;
        kept.rules.push_back(r);
    }
    PaletteItem item = PaletteItem::make(PaletteItem::Kind::macro, "月次の提出");
    item.macro = kept.macro.id;
    kept.paletteItems.push_back(PaletteSlot{Uuid::random(), 0, item});
    // The three entries were deleted one hour, two days and six days before now, newest first.
    // Counting from the scheduler's time keeps their ages the same whenever the picture is drawn.
    return {kept, entry("朝の準備", {MacroStep::make(K::openPages), MacroStep::make(K::openApp)}, now - 86400 * 2, "MacBook Air"),
            entry("名前だけのマクロ", {}, now - 86400 * 6, "Studio")};
}

void draw(Core& core, const std::string& mode, const std::function<void(int)>& finish) {
    const PaneServices services = core.paneServices();
    // Any mode but "macrotrash" sets an empty list, which also clears entries left by an earlier
    // drawing.
    services.macroModel().macroTrash.set(mode == "macrotrash" ? sampleTrash(core.platform().scheduler->now())
                                                              : std::vector<TrashedMacro>{});
    MacroTrashView view(services);
    view.resize(720, 420);
    view.show();
    QApplication::processEvents();
    const QImage image = view.grab().toImage();
    view.hide();
    finish(MacroSnapshots::save(core, image));
}

} // namespace

FeatureMaker feature() {
    return snapshotFeature("macro trash snapshots",
                           {"macrotrash", "macrotrash:empty"}, draw);
}

} // namespace varnok::TrashSnapshots
