#pragma once
// The drawing tools' letter keys: a button per tool showing its letter; a click listens for the next
// key, and a letter A to Z pressed without ⌃⌥⌘ becomes the tool's key (a tool that had that letter
// takes the old one). Letters go by key position, the key codes of the ANSI layout. While it listens
// it holds a recording claim of the model (the program's keys are held back and any other control
// that listens stops) and takes every key-down through a local monitor; it stops when it is hidden or
// goes, and gives back only its own claim.

#include "base/Published.h"
#include "keyboard/RecordingClaims.h"
#include "present/PresentSettings.h"

#include <QWidget>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class QAbstractButton;

namespace varnok {

namespace platform {
class EventTaps;
struct Event;
} // namespace platform

class ThemeLabel;

class ToolKeyEditor : public QWidget {
public:
    ToolKeyEditor(Published<PresentSettings>& settings, RecordingClaims& claims, platform::EventTaps* taps,
                  QWidget* parent = nullptr);
    ~ToolKeyEditor() override;

    const std::optional<DrawTool>& listening() const { return listening_; }
    const std::optional<std::string>& hint() const { return hint_; }
    // What the hint line shows, and whether it shows it as a warning.
    std::string hintText() const;
    // What a tool's button shows on its right: its letter, or the prompt while it listens.
    std::string faceText(DrawTool tool) const;
    QAbstractButton* toolButton(DrawTool tool) const;
    // Null while every tool has its own letter.
    QAbstractButton* resetButton() const;

    // The buttons' clicks.
    void click(DrawTool tool);
    void reset();
    // One key-down while listening; always taken.
    void keyDown(const platform::Event& event);
    void stop();
    // Reads the model again.
    void refresh();

protected:
    void hideEvent(QHideEvent* event) override;

private:
    void start(DrawTool tool);

    Published<PresentSettings>& settings_;
    RecordingClaims& claims_;
    platform::EventTaps* taps_;
    std::optional<DrawTool> listening_;
    std::optional<std::uint64_t> monitor_;
    std::optional<RecordingClaims::Id> claim_;
    std::optional<std::string> hint_;
    std::vector<QAbstractButton*> buttons_;
    ThemeLabel* hintLabel_ = nullptr;
    QAbstractButton* reset_ = nullptr;
    Subscription watch_;
};

} // namespace varnok
