#include "present/views/PresentActions.h"

#include <utility>

namespace varnok {

DrawServices PresentActions::withLive(DrawServices services, const PresentSettings* live) {
    services.settings = live;
    return services;
}

PresentActions::PresentActions(Services services)
    : featureActive_(std::move(services.featureActive)), draw_(withLive(std::move(services.draw), &live_)) {}

PresentActions::~PresentActions() = default;

void PresentActions::down(PresentAction action) {
    if (featureActive_ && !featureActive_()) return;
    switch (action) {
    case PresentAction::draw:
        if (!live_.draw.enabled) return;
        draw_.keyDown();
        break;
    case PresentAction::whiteboard:
        if (!live_.whiteboard.enabled) return;
        draw_.toggleWhiteboard();
        break;
    case PresentAction::cursor:
    case PresentAction::timer:
        return;
    }
}

void PresentActions::up(PresentAction action) {
    // A hold drawing ends even when the feature went off while the key was down.
    if (action == PresentAction::draw) draw_.keyUp();
}

void PresentActions::applySettings(const PresentSettings& live) {
    live_ = live;
    if (live_.draw.enabled) {
        if (!live_.whiteboard.enabled && draw_.whiteboardActive()) draw_.toggleWhiteboard();
    } else if (live_.whiteboard.enabled) {
        if (draw_.active() && !draw_.whiteboardActive()) draw_.end();
    } else if (draw_.active()) {
        draw_.closeAll();
    }
}

} // namespace varnok
