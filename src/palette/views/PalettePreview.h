#pragma once
// The right-hand column of the palette page: a live sample of the palette's panel, drawn by the
// panel's own list view, with a short explanation and the caller's controls below. The sample owns
// its state for as long as the palette value stays the same: any change of the palette (its name,
// items, order, detail flag) makes a fresh sample, whose selection starts as a freshly opened
// palette's. The sample never shows the detail column, never drags a window and runs nothing: a
// click only selects.

#include "palette/KeyPalette.h"

#include <QScrollArea>

#include <memory>

class QVBoxLayout;

namespace varnok {

class PaletteListView;
class PaletteState;

class PreviewBody : public QWidget {
public:
    static constexpr int height = 360;

    explicit PreviewBody(const KeyPalette& palette, QWidget* parent = nullptr);
    ~PreviewBody() override;

    const KeyPalette& palette() const;
    PaletteState& state() const { return *state_; }
    PaletteListView* view() const { return view_; }

private:
    std::unique_ptr<PaletteState> state_;
    PaletteListView* view_;
};

class PalettePreview : public QScrollArea {
public:
    static constexpr int columnWidth = 372;

    // below: the caller's controls under the sample; the preview takes it.
    explicit PalettePreview(QWidget* below, QWidget* parent = nullptr);

    // Keeps the sample while the value is the same, else makes a fresh one.
    void showPalette(const KeyPalette& palette);
    PreviewBody* body() const { return body_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QVBoxLayout* column_;
    PreviewBody* body_ = nullptr;
};

} // namespace varnok
