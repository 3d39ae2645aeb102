#pragma once
// The window feature's slice of the model: its settings with their file, the drag's failure to start
// and the other tools that drag windows too. Main thread only.

#include "base/Published.h"
#include "store/ModelFile.h"
#include "store/SliceOwner.h"
#include "window/WindowSettings.h"

#include <string>
#include <vector>

namespace varnok {

class ModelFiles;
class WindowDragControl;
namespace platform { struct Platform; }

class WindowModel {
public:
    class Owner : public virtual SliceOwner {
    public:
        // The window feature is switched on (and not paused): the drag gets the settings only then.
        virtual bool windowFeatureActive() const = 0;

    protected:
        ~Owner() = default;
    };

    static constexpr const char* bttBundleID = "com.hegenberg.BetterTouchTool";

    // Only when the value differs: applied to the window drag and written to its file.
    Published<WindowSettings> windowSettings;
    Published<bool> windowTapFailed;                           // every assignment, no effect

    // The drag in the state the settings and the feature switch ask for.
    void applyWindowSettings();
    // The window actions BetterTouchTool also takes while it runs ("移動", "大きさ").
    std::vector<std::string> bttConflicts() const;
    bool windowFileReady() const { return windowFile_->ready(); }

protected:
    // drag may be null: the drag then fails whenever the settings need it.
    WindowModel(Owner& owner, const platform::Platform& platform, WindowDragControl* drag);
    ~WindowModel() = default;
    WindowModel(const WindowModel&) = delete;
    WindowModel& operator=(const WindowModel&) = delete;

    void registerWindowFile(ModelFiles& files);

    ModelFile<WindowSettings>* windowFile_ = nullptr;

private:
    void windowSettingsChanged();

    Owner& owner_;
    const platform::Platform& platform_;
    WindowDragControl* drag_;
};

} // namespace varnok
