/*
 * Draws a named icon as a single piece of text, centered in a square. The widget looks up its font
 * and text in refresh() and keeps them for painting, so whatever changes the name, the fill or the
 * installed fonts has to go through there. The static paint() looks both up on each call and keeps
 * nothing.
 */
#include "look/MIcon.h"

#include "base/L10n.h"
#include "look/MaterialSymbols.h"

#include <QGuiApplication>
#include <QPainter>

#include <cmath>

namespace varnok {

namespace {

// Qt refuses a pixel size of 0 or less, so tiny sizes are raised to 1.
QFont bulletFont(double size) {
    QFont f;   // the system font
    f.setPixelSize(std::max(1, qRound(size)));
    return f;
}

struct Glyph {
    QFont font;
    QString text;
};

// The font and the text are chosen together, since the glyph's code means nothing in the system
// font.
Glyph glyphFor(const std::string& name, double size, bool fill, double weight) {
    if (auto f = MaterialSymbols::font(size, fill, weight)) return {*f, MaterialSymbols::glyphText(name)};
    return {bulletFont(size), QString::fromStdString(L("•"))};
}

// Rounded up so that a fractional size is not clipped: 18.5 takes a widget of 19.
int side(double size) { return std::max(1, static_cast<int>(std::ceil(size))); }

} // namespace

MIcon::MIcon(std::string name, double size, bool fill, double weight, QWidget* parent)
    : QWidget(parent), name_(std::move(name)), size_(size), fill_(fill), weight_(weight) {
    setFixedSize(side(size_), side(size_));
    setAttribute(Qt::WA_TranslucentBackground);
    // A font registered after the icon was made is picked up.
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        QObject::connect(app, &QGuiApplication::fontDatabaseChanged, this, [this] { refresh(); });
    refresh();
}

void MIcon::setName(std::string name) {
    if (name == name_) return;
    name_ = std::move(name);
    refresh();
}

void MIcon::setFill(bool fill) {
    if (fill == fill_) return;
    fill_ = fill;
    refresh();
}

void MIcon::setColor(std::optional<QColor> color) {
    // The colour affects neither font nor text, so a repaint is enough.
    color_ = std::move(color);
    update();
}

QSize MIcon::sizeHint() const { return {side(size_), side(size_)}; }

// Sets iconFont_ and text_ as a pair; an empty iconFont_ is also what drawsBullet() reports and
// what makes paintEvent() take the system font.
void MIcon::refresh() {
    iconFont_ = MaterialSymbols::font(size_, fill_, weight_);
    text_ = iconFont_ ? MaterialSymbols::glyphText(name_) : QString::fromStdString(L("•"));
    setAccessibleName(QString::fromStdString(name_));
    update();
}

void MIcon::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(iconFont_ ? *iconFont_ : bulletFont(size_));
    painter.setPen(color_.value_or(palette().color(foregroundRole())));
    // Centers the true size in the rounded-up widget: 18.5 in 19 leaves 0.25 on each side.
    const QRectF square((width() - size_) / 2.0, (height() - size_) / 2.0, size_, size_);
    painter.drawText(square, Qt::AlignCenter, text_);
}

void MIcon::paint(QPainter& painter, const QRectF& rect, const std::string& name, double size, bool fill,
                  double weight, const QColor& color) {
    const Glyph glyph = glyphFor(name, size, fill, weight);
    // The painter belongs to the caller, so its font and pen are put back afterwards.
    painter.save();
    painter.setFont(glyph.font);
    painter.setPen(color);
    const QRectF square(rect.center().x() - size / 2.0, rect.center().y() - size / 2.0, size, size);
    painter.drawText(square, Qt::AlignCenter, glyph.text);
    painter.restore();
}

} // namespace varnok
