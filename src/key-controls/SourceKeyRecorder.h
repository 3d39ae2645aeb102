#pragma once
// The rule editor's button for a source key: a click starts the capture, which writes the key, its
// side modifiers and the keyboard type through the bindings; a click while listening stops it.

#include "base/Subscription.h"
#include "key-controls/SourceKeyCapture.h"
#include "look/Binding.h"

#include <QAbstractButton>

#include <cstdint>
#include <optional>
#include <string>

namespace varnok {

class SourceKeyRecorder : public QAbstractButton {
public:
    SourceKeyRecorder(const PaneServices& services, platform::EventTaps* taps, const CapsMapping* caps,
                      Binding<std::uint32_t> code, Binding<std::uint64_t> mods,
                      Binding<std::optional<std::int64_t>> keyboard, bool keyOnly, QWidget* parent = nullptr);
    ~SourceKeyRecorder() override;

    SourceKeyCapture& capture() { return capture_; }
    std::string text() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    SourceKeyCapture capture_;
    Binding<std::uint32_t> code_;
    Binding<std::uint64_t> mods_;
    Binding<std::optional<std::int64_t>> keyboard_;
    bool keyOnly_;
    Subscription watch_;
};

// A key text on a small plate, at its natural size.
class KeyText : public QWidget {
public:
    explicit KeyText(std::string text, QWidget* parent = nullptr);
    void setText(std::string text);
    const std::string& text() const { return text_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::string text_;
};

} // namespace varnok
