#pragma once
// What the application's own windows (the settings, the onboarding, the main window's notice and
// permission guide) read and change of the model: its own cells under the model's names, and the few
// operations only the whole model carries out, without the whole model's header.

#include "base/Published.h"
#include "store/Notice.h"

#include <array>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace varnok {

class AppModel;
class Scheduler;
struct LaunchEntry;
struct RemapRule;
struct WindowSettings;
enum class SharedPlace;
enum class SyncMode;

struct AppCells {
    static constexpr std::array<double, 5> tapIntervals{0.3, 0.4, 0.45, 0.5, 0.6};

    // The cells of this model; converts where a window is handed the model.
    AppCells(AppModel& model);   // NOLINT: a window handed the model takes its cells

    Published<bool>& paused;
    Published<std::optional<Notice>>& notice;
    Published<std::optional<std::string>>& loadError;
    Published<SyncMode>& syncMode;
    Published<bool>& axTrusted;
    Published<bool>& askSyncChoice;
    Published<double>& tapInterval;
    Published<SharedPlace>& currentPlace;
    Published<std::vector<RemapRule>>& rules;
    Published<WindowSettings>& windowSettings;
    Published<std::vector<LaunchEntry>>& entries;
    Published<bool>& showOnboarding;

    Scheduler& scheduler() const { return *scheduler_; }
    bool needsAccessibility() const { return needsAccessibility_(); }
    int rulesOn() const { return rulesOn_(); }
    void refreshKM() const { refreshKM_(); }
    void setPlace(SharedPlace place, const std::optional<std::filesystem::path>& folder) const { setPlace_(place, folder); }
    void switchMode(SyncMode mode, bool keepLocal) const { switchMode_(mode, keepLocal); }
    void cancelPlaceChoice() const { cancelPlaceChoice_(); }

private:
    Scheduler* scheduler_;
    std::function<bool()> needsAccessibility_;
    std::function<int()> rulesOn_;
    std::function<void()> refreshKM_;
    std::function<void(SharedPlace, const std::optional<std::filesystem::path>&)> setPlace_;
    std::function<void(SyncMode, bool)> switchMode_;
    std::function<void()> cancelPlaceChoice_;
};

} // namespace varnok
