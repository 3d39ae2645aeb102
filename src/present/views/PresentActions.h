#pragma once
// The one way from keys and settings into the presentation tools: a key's down and up, checked
// against the feature switch and each tool's own setting, and the live settings the model hands
// down after every change, which bring the running tools in line. The tools read the copy kept
// here. Main thread only.

#include "present/PresentAction.h"
#include "present/PresentSettings.h"
#include "present/views/PresentDraw.h"

#include <functional>

namespace varnok {

class PresentActions {
public:
    struct Services {
        DrawServices draw;                 // its settings are replaced by the live copy kept here
        // False while the presentation feature is switched off or paused; empty counts as on.
        std::function<bool()> featureActive;
    };

    explicit PresentActions(Services services);
    ~PresentActions();
    PresentActions(const PresentActions&) = delete;
    PresentActions& operator=(const PresentActions&) = delete;

    void down(PresentAction action);
    void up(PresentAction action);
    void applySettings(const PresentSettings& live);
    bool drawActive() const { return draw_.active(); }
    // The window drag starts nothing while the drawing takes the pointer.
    bool suppressWindowDrag() const { return draw_.suppressWindowDrag(); }

    const PresentSettings& settings() const { return live_; }
    PresentDraw& draw() { return draw_; }

private:
    static DrawServices withLive(DrawServices services, const PresentSettings* live);

    PresentSettings live_;
    std::function<bool()> featureActive_;
    PresentDraw draw_;
};

} // namespace varnok
