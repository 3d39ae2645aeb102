/*
 * Gives windows a narrow view of one AppModel: references to its published cells plus callbacks
 * that forward to its operations, so a write through the view is a write to the model.
 */
#include "app/AppCells.h"

#include "app/AppModel.h"

namespace varnok {

// The references and the callbacks all point into the model, so it must outlive this object and
// its copies.
AppCells::AppCells(AppModel& model)
    : paused(model.paused),
      notice(model.notice),
      loadError(model.loadError),
      syncMode(model.syncMode),
      axTrusted(model.axTrusted),
      askSyncChoice(model.askSyncChoice),
      tapInterval(model.tapInterval),
      currentPlace(model.currentPlace),
      rules(model.rules),
      windowSettings(model.windowSettings),
      entries(model.entries),
      showOnboarding(model.showOnboarding),
      scheduler_(&model.scheduler()),
      needsAccessibility_([&model] { return model.needsAccessibility(); }),
      rulesOn_([&model] { return model.rulesOn(); }),
      refreshKM_([&model] { model.refreshKM(); }),
      setPlace_([&model](SharedPlace place, const std::optional<std::filesystem::path>& folder) { model.setPlace(place, folder); }),
      switchMode_([&model](SyncMode mode, bool keepLocal) { model.switchMode(mode, keepLocal); }),
      cancelPlaceChoice_([&model] { model.cancelPlaceChoice(); }) {}

} // namespace varnok
