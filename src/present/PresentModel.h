#pragma once
// The presentation tools' slice of the model: their settings with their file, handed down to the
// running tools. Main thread only.

#include "base/Published.h"
#include "present/PresentSettings.h"
#include "store/ModelFile.h"
#include "store/SliceOwner.h"

namespace varnok {

class ModelFiles;
class PresentControl;

class PresentModel {
public:
    using Owner = SliceOwner;

    // Only when the value differs: made the live copy, applied to the tools, written to its file.
    Published<PresentSettings> presentSettings;

    // The tools switched on: the drawing, the whiteboard, the cursor highlight and the timer.
    int presentOnCount() const;
    bool presentFileReady() const { return presentFile_->ready(); }
    // The tools take the settings held (after a reading that changed nothing).
    void applyPresentSettings();

protected:
    // tools may be null: nothing is handed down.
    PresentModel(Owner& owner, PresentControl* tools);
    ~PresentModel() = default;
    PresentModel(const PresentModel&) = delete;
    PresentModel& operator=(const PresentModel&) = delete;

    void registerPresentFile(ModelFiles& files);

    ModelFile<PresentSettings>* presentFile_ = nullptr;

private:
    void presentSettingsChanged();

    Owner& owner_;
    PresentControl* tools_;
};

} // namespace varnok
