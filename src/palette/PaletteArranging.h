/*
 * Adapts the shared window arranger to the interface through which the palette runner places
 * windows. Each call is passed straight on with the same arguments, and no state is kept between
 * calls.
 */
#pragma once
// The runner's arranging, by the window arranger that the macro steps use too.

#include "palette/PaletteRunner.h"
#include "window/WindowArranger.h"

namespace varnok {

class PaletteArranging final : public PaletteRunner::Arranger {
public:
    explicit PaletteArranging(const WindowArranger& arranger) : arranger_(arranger) {}

    std::optional<std::string> focusedTitle(const std::string& bundleID) const override {
        return arranger_.focusedTitle(bundleID);
    }
    // Hands back the arranger's own task instead of awaiting it in a second coroutine; the strings
    // are moved along, so the task does not depend on this call's parameters.
    Task<void> waitForChange(std::string bundleID, std::optional<std::string> from) const override {
        return arranger_.waitForChange(std::move(bundleID), std::move(from));
    }
    Task<void> waitForTitle(std::string bundleID, std::string title) const override {
        return arranger_.waitForTitle(std::move(bundleID), std::move(title));
    }
    void placeBrowser(const std::string& bundleID) const override { arranger_.placeBrowser(bundleID); }
    void place(const std::string& bundleID, WindowSpot spot, int dx, int dy) const override {
        arranger_.place(bundleID, spot, dx, dy);
    }

private:
    // Held by reference, not owned: the arranger must outlive this object.
    const WindowArranger& arranger_;
};

} // namespace varnok
