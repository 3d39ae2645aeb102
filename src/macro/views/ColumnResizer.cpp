/*
 * Draws a thin divider and lets a wider, invisible grip over it change a bound width by mouse or
 * through accessibility. The grip is a sibling of the line, so the line places it again on each
 * move or resize and watches its mouse events through an event filter. A press stores the
 * pointer's position, the first real move stores the starting width, and the release clears that
 * width. Drags and steps both write through the binding and then announce the new value to
 * accessibility.
 */
#include "macro/views/ColumnResizer.h"

#include "base/L10n.h"
#include "look/Theme.h"
#include "macro/MacroPaneRules.h"

#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QAccessibleWidget>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace varnok {

namespace {

// Presents the divider as a slider. It keeps no value of its own: width and range are read from
// the ColumnResizer at each query.
class ResizerAccessible : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    explicit ResizerAccessible(ColumnResizer* r) : QAccessibleWidget(r, QAccessible::Slider), r_(r) {}
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name) return QString::fromStdString(L("一覧の幅"));
        if (t == QAccessible::Value) return QString::number(std::trunc(r_->width()), 'f', 0);
        return QAccessibleWidget::text(t);
    }
    // Qt finds the value interface only through this cast. Without it the slider would have no
    // readable range or value.
    void* interface_cast(QAccessible::InterfaceType t) override {
        if (t == QAccessible::ValueInterface) return static_cast<QAccessibleValueInterface*>(this);
        return QAccessibleWidget::interface_cast(t);
    }
    QVariant currentValue() const override { return std::trunc(r_->width()); }
    void setCurrentValue(const QVariant&) override {}   // adjusted only by its steps
    QVariant maximumValue() const override { return r_->high(); }
    QVariant minimumValue() const override { return r_->low(); }
    QVariant minimumStepSize() const override { return MacroPaneRules::accessStep; }
    QStringList actionNames() const override { return {increaseAction(), decreaseAction()}; }
    void doAction(const QString& name) override {
        if (name == increaseAction()) r_->increment();
        else if (name == decreaseAction()) r_->decrement();
    }

private:
    ColumnResizer* r_;
};

// Qt asks the installed factories about objects of many classes. Null for the others leaves them
// to the next factory.
QAccessibleInterface* resizerFactory(const QString&, QObject* object) {
    if (auto* r = dynamic_cast<ColumnResizer*>(object)) return new ResizerAccessible(r);
    return nullptr;
}

} // namespace

ColumnResizer::ColumnResizer(Binding<double> width, double low, double high, QWidget* parent)
    : QWidget(parent), width_(std::move(width)), low_(low), high_(high), grip_(new QWidget(parent)) {
    // A static initializer runs once per process, so further resizers do not install the factory
    // again.
    static const bool installed = [] {
        QAccessible::installFactory(resizerFactory);
        return true;
    }();
    (void)installed;
    setFixedWidth(1);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    // The grip's own cursor: a grip that goes away under the pointer never leaves a cursor behind.
    grip_->setCursor(Qt::SizeHorCursor);
    grip_->setAttribute(Qt::WA_NoSystemBackground);
    grip_->installEventFilter(this);
    grip_->setAccessibleName(QString::fromStdString(L("一覧の幅")));
}

// The grip belongs to the parent widget, not to the line, so it would stay behind if the line
// alone were deleted. deleteLater() also lets an event the grip is still handling finish.
ColumnResizer::~ColumnResizer() {
    if (grip_) grip_->deleteLater();
}

double ColumnResizer::clamp(double value, double low, double high) { return MacroPaneRules::clamp(value, low, high); }

// The translation counts from the press, not from the last move, so the starting width is kept for
// the whole drag. From 240, translations of 30 and then 50 ask for 240 + 30 and 240 + 50; reading
// the current width each time would add them up.
void ColumnResizer::dragChanged(double translation) {
    if (!start_) start_ = width_.get();
    width_.set(MacroPaneRules::dragWidth(*start_, translation, low_, high_));
    changed();
}

void ColumnResizer::dragEnded() { start_.reset(); }

void ColumnResizer::increment() {
    width_.set(MacroPaneRules::stepUp(width_.get(), low_, high_));
    changed();
}

void ColumnResizer::decrement() {
    width_.set(MacroPaneRules::stepDown(width_.get(), low_, high_));
    changed();
}

// Sends the same truncated number that the accessible value reports, so 240.7 is announced as 240.
void ColumnResizer::changed() {
    QAccessibleValueChangeEvent event(this, std::trunc(width_.get()));
    QAccessible::updateAccessibility(&event);
}

void ColumnResizer::paintEvent(QPaintEvent*) { QPainter(this).fillRect(rect(), Theme::line.now()); }

void ColumnResizer::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    placeGrip();
}

void ColumnResizer::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeGrip();
}

void ColumnResizer::placeGrip() {
    if (!grip_ || grip_->parentWidget() != parentWidget()) return;
    // The line's own width, not the bound one that width() gives here.
    grip_->setGeometry(x() + QWidget::width() / 2 - gripWidth / 2, y(), gripWidth, height());
    // Siblings added later would otherwise lie over the grip and take its mouse events.
    grip_->raise();
    grip_->show();
}

bool ColumnResizer::eventFilter(QObject* watched, QEvent* event) {
    if (watched != grip_) return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* e = static_cast<QMouseEvent*>(event);
        if (e->button() != Qt::LeftButton) break;
        // Global coordinates, because the grip moves along with the line during the drag and its
        // local ones would shift under the pointer.
        pressX_ = e->globalPosition().x();
        start_.reset();
        return true;
    }
    case QEvent::MouseMove: {
        auto* e = static_cast<QMouseEvent*>(event);
        if (!(e->buttons() & Qt::LeftButton)) break;
        // Once start_ is set, translations under 1 pass too, so dragging back to the press point
        // restores the starting width.
        const double dx = e->globalPosition().x() - pressX_;
        // At least a point before it counts as a drag.
        if (!start_ && std::abs(dx) < 1) return true;
        dragChanged(dx);
        return true;
    }
    case QEvent::MouseButtonRelease: dragEnded(); return true;
    default: break;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace varnok
