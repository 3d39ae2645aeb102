#pragma once
// A swatch of one opaque colour; a click opens the colour dialog (no opacity offered), and the
// colour picked there goes to the binding. It shows the binding's colour whenever it is drawn.

#include "look/Binding.h"

#include <QAbstractButton>
#include <QColor>
#include <QColorDialog>
#include <QPointer>

#include <string>

namespace varnok {

class ColorWell : public QAbstractButton {
public:
    static constexpr int wellWidth = 44, wellHeight = 24;

    // label: the tooltip and the accessible name.
    ColorWell(Binding<QColor> color, const std::string& label, QWidget* parent = nullptr);
    ~ColorWell() override;

    QColor color() const { return color_.get(); }
    // What a pick in the dialog does: the colour, made opaque, goes to the binding.
    void choose(const QColor& color);
    // The open dialog, or null.
    QColorDialog* dialog() const { return dialog_; }
    void openDialog();

    QSize sizeHint() const override { return {wellWidth, wellHeight}; }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Binding<QColor> color_;
    QPointer<QColorDialog> dialog_;
};

} // namespace varnok
