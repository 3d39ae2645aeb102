#pragma once
// A key combination set by pressing it: a click makes the control listen, and the next key press that
// reaches the program becomes the combination. While it listens it holds a recording claim, so the
// launcher's and the rules' keys reach it instead of firing, and it consumes every key press, which
// then types nothing, runs no menu command and presses no sheet button.

#include "keyboard/RecordingClaims.h"
#include "look/Binding.h"
#include "settings/KeyCombo.h"

#include <QAbstractButton>
#include <QWidget>

#include <cstdint>
#include <optional>
#include <string>

namespace varnok {

class ThemeLabel;
namespace platform { class EventTaps; }

class KeyRecorder : public QWidget {
public:
    KeyRecorder(RecordingClaims& claims, platform::EventTaps* taps, Binding<std::optional<KeyCombo>> combo,
                bool requireModifier = true, QWidget* parent = nullptr);
    ~KeyRecorder() override;

    void start();
    void stop();
    bool listening() const { return monitor_ != 0; }
    // The button's text and the hint (empty when none is shown).
    std::string buttonText() const;
    std::string hint() const { return hint_.value_or(""); }
    QAbstractButton* button() const { return button_; }
    // Reads the binding again.
    void refresh();

protected:
    void hideEvent(QHideEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    bool handle(std::int64_t keyCode, std::uint64_t flags);
    // Gives the keys and the claim back without reading the binding, which may be gone.
    void stopListening();

    RecordingClaims& claims_;
    platform::EventTaps* taps_;
    Binding<std::optional<KeyCombo>> combo_;
    bool requireModifier_;
    std::uint64_t monitor_ = 0;
    std::optional<RecordingClaims::Id> claim_;
    std::optional<std::string> hint_;
    QAbstractButton* button_;
    ThemeLabel* hintLabel_;
};

} // namespace varnok
