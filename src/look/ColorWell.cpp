/*
 * Paints a framed swatch of the bound colour and edits it through a colour dialog that does not
 * block. A click opens the dialog or raises the one already open; accepting it runs choose, which
 * writes to the binding and repaints. The well keeps no colour itself, only a guarded pointer to
 * the dialog.
 */
#include "look/ColorWell.h"

#include "look/Theme.h"
#include "platform/qt/QtHost.h"

#include <QColorDialog>
#include <QPainter>
#include <QPainterPath>

namespace varnok {

ColorWell::ColorWell(Binding<QColor> color, const std::string& label, QWidget* parent)
    : QAbstractButton(parent), color_(std::move(color)) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    const QString text = QString::fromStdString(label);
    setToolTip(text);
    setAccessibleName(text);
    connect(this, &QAbstractButton::clicked, this, [this] { openDialog(); });
}

ColorWell::~ColorWell() {
    // The dialog is a child of the window, not of the well, so it would otherwise stay open after
    // the well is gone.
    if (dialog_) dialog_->deleteLater();
}

void ColorWell::choose(const QColor& color) {
    // An invalid colour leaves the binding untouched.
    if (!color.isValid()) return;
    QColor opaque = color;
    opaque.setAlphaF(1);
    color_.set(opaque);
    update();
}

void ColorWell::openDialog() {
    if (dialog_) {
        platform::QtHost::raise(*dialog_);
        return;
    }
    auto* d = new QColorDialog(color(), window());
    d->setOption(QColorDialog::ShowAlphaChannel, false);
    d->setWindowTitle(accessibleName());
    // Closing deletes the dialog, which clears the QPointer, so the next click makes a new one.
    d->setAttribute(Qt::WA_DeleteOnClose);
    connect(d, &QColorDialog::colorSelected, this, [this](const QColor& c) { choose(c); });
    dialog_ = d;
    d->open();
}

void ColorWell::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled()) p.setOpacity(0.45);
    // The half-point inset centres the one-point pen inside the edge pixels, keeping the line
    // sharp and unclipped.
    const QRectF outer = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath frame;
    frame.addRoundedRect(outer, 5, 5);
    p.fillPath(frame, (isDown() ? Theme::hover : Theme::ground).now());
    p.setPen(QPen(Theme::line.now(), 1));
    p.drawPath(frame);
    QPainterPath swatch;
    const QRectF inner = outer.adjusted(3.5, 3.5, -3.5, -3.5);
    swatch.addRoundedRect(inner, 3, 3);
    p.fillPath(swatch, color());
    // A white or near-ground swatch keeps its edge.
    p.setPen(QPen(Theme::line.now(), 1));
    p.drawPath(swatch);
}

} // namespace varnok
