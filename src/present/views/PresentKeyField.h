#pragma once
// The key of one presentation tool: the shared key field over the model's rules whose target is that
// tool. Recording with no key yet appends one press rule for either side; with keys it changes or
// removes only the first. While it listens it holds a recording claim of the model, so starting it
// stops any other control that listens, and its stop gives back only its own claim.

#include "app/PaneServices.h"
#include "keyboard/RecordingClaims.h"
#include "present/PresentAction.h"
#include "remap/RemapRule.h"

#include <QWidget>

#include <optional>

namespace varnok {

namespace platform {
class EventTaps;
}

class KeyRecorderField;

class PresentKeyField : public QWidget {
public:
    PresentKeyField(const PaneServices& services, PresentAction action, platform::EventTaps* taps, QWidget* parent = nullptr);
    ~PresentKeyField() override;

    // The rule the field fills when the tool has no key yet.
    static RemapRule makeNew(PresentAction action);
    KeyRecorderField& field() const { return *field_; }

private:
    RecordingClaims& claims_;
    std::optional<RecordingClaims::Id> claim_;
    KeyRecorderField* field_ = nullptr;
};

} // namespace varnok
