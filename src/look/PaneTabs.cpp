/*
 * Draws a row of text tabs and keeps no selection of its own: what is current is worked out from
 * the binding each time it is asked for. A click writes the binding and then refreshes the strip;
 * a change made elsewhere shows in full only after refresh(). The buttons share the strip's
 * hovered id, and painting and size both start from labelRect(), so the two stay in step.
 */
#include "look/PaneTabs.h"

#include "look/Theme.h"
#include "look/UIType.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

namespace varnok {

namespace {
constexpr int kBadgeGap = 4;
constexpr int kUnderline = 3;
// From the label's bottom to the underline's lower edge; the bar takes the last 3 of these 9
// pixels.
constexpr int kUnderlineDrop = 9;
constexpr int kHoverSide = 8;
constexpr int kHoverRise = 5;
} // namespace

PaneTabs::PaneTabs(std::vector<PaneTab> tabs, Binding<std::string> selection, QWidget* parent)
    : QWidget(parent), tabs_(std::move(tabs)), selection_(std::move(selection)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    // Each button already reaches 8 beyond its label on both sides, so a gap of 24 - 16 = 8 leaves
    // 24 between labels.
    row->setSpacing(spacing - 2 * grow);
    rebuild();
}

std::string PaneTabs::current() const {
    const std::string chosen = selection_.get ? selection_.get() : std::string();
    for (const auto& t : tabs_)
        if (t.id == chosen) return t.id;
    // An id that no tab has, perhaps one dropped by setTabs(), falls back to the first tab while
    // the binding keeps its value.
    return tabs_.empty() ? std::string() : tabs_.front().id;
}

void PaneTabs::setTabs(std::vector<PaneTab> tabs) {
    tabs_ = std::move(tabs);
    rebuild();
}

void PaneTabs::rebuild() {
    // Deleting a button also takes it out of the layout, so only the list is left to clear.
    for (Tab* b : buttons_) delete b;
    buttons_.clear();
    auto* row = static_cast<QHBoxLayout*>(layout());
    for (const auto& t : tabs_) {
        auto* b = new Tab(*this, t);
        row->addWidget(b, 0, Qt::AlignVCenter);
        buttons_.push_back(b);
    }
    refresh();
}

void PaneTabs::refresh() {
    for (Tab* b : buttons_) {
        // A click toggles a checkable button by itself; this puts the state back in line with the
        // binding, so clicking the current tab leaves it checked.
        b->setChecked(b->isCurrent());
        b->setAccessibleName(QString::fromStdString(b->accessibleText()));
        b->update();
    }
}

PaneTabs::Tab* PaneTabs::tab(const std::string& id) const {
    for (Tab* b : buttons_)
        if (b->info().id == id) return b;
    return nullptr;
}

PaneTabs::Tab::Tab(PaneTabs& strip, PaneTab tab) : QAbstractButton(&strip), strip_(strip), tab_(std::move(tab)) {
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setText(QString::fromStdString(tab_.title));
    connect(this, &QAbstractButton::clicked, this, [this] {
        // The binding is written first because refresh() reads it back to find the current tab.
        if (strip_.selection_.set) strip_.selection_.set(tab_.id);
        strip_.refresh();
    });
}

bool PaneTabs::Tab::isCurrent() const { return strip_.current() == tab_.id; }

int PaneTabs::Tab::titleWidth() const {
    // The bold width, so that a tab keeps its width when it becomes current.
    return QFontMetrics(UIType::bodyBold()).horizontalAdvance(QString::fromStdString(tab_.title));
}

int PaneTabs::Tab::badgeWidth() const {
    // Counts a badge that is not shown as well, so showing or hiding it moves no neighbour.
    if (!tab_.badge) return 0;
    return kBadgeGap + QFontMetrics(UIType::note()).horizontalAdvance(QString::fromStdString(*tab_.badge));
}

QRect PaneTabs::Tab::labelRect() const {
    const int h = QFontMetrics(UIType::bodyBold()).height();
    return {grow, grow, titleWidth() + badgeWidth(), h};
}

QSize PaneTabs::Tab::sizeHint() const {
    const QRect label = labelRect();
    // The underline hangs below the label, a little past the grown area.
    return {label.width() + 2 * grow, label.height() + grow + std::max(grow, kUnderlineDrop)};
}

std::string PaneTabs::Tab::accessibleText() const {
    if (tab_.badge && tab_.badgeShown) return tab_.title + "（" + *tab_.badge + "）";
    return tab_.title;
}

void PaneTabs::Tab::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRect label = labelRect();
    const bool current = isCurrent();
    // The current tab gets no hover box, even under the pointer.
    if (!current && strip_.hovered_ == tab_.id) {
        QPainterPath box;
        box.addRoundedRect(QRectF(label).adjusted(-kHoverSide, -kHoverRise, kHoverSide, kHoverRise), Theme::radius,
                           Theme::radius);
        p.fillPath(box, Theme::surface.now());
    }
    const QRect titleBox(label.left(), label.top(), titleWidth(), label.height());
    p.setFont(current ? UIType::bodyBold() : UIType::body());
    p.setPen(current ? Theme::ink.now() : Theme::sub.now());
    p.drawText(titleBox, Qt::AlignCenter, QString::fromStdString(tab_.title));
    if (tab_.badge && tab_.badgeShown) {
        p.setFont(UIType::note());
        p.setPen(Theme::sub.now());
        // QRect's right() is the last pixel inside, hence the + 1; the gap is taken off the width
        // because badgeWidth() includes it.
        const QRect badge(titleBox.right() + 1 + kBadgeGap, label.top(), badgeWidth() - kBadgeGap, label.height());
        p.drawText(badge, Qt::AlignLeft | Qt::AlignVCenter, QString::fromStdString(*tab_.badge));
    }
    // For a label 20 high at top 8, the bar fills rows 34 to 36, the last of the 37 that
    // sizeHint() asks for.
    if (current)
        p.fillRect(QRect(label.left(), label.bottom() + 1 + kUnderlineDrop - kUnderline, label.width(), kUnderline),
                   Theme::accent.now());
}

void PaneTabs::Tab::enterEvent(QEnterEvent* event) {
    strip_.hovered_ = tab_.id;
    // All buttons repaint, since the tab hovered before may still show its box.
    for (Tab* b : strip_.buttons_) b->update();
    QAbstractButton::enterEvent(event);
}

void PaneTabs::Tab::leaveEvent(QEvent* event) {
    // A quick move onto the neighbour has set it already: only this tab's own mark goes.
    if (strip_.hovered_ == tab_.id) strip_.hovered_.reset();
    for (Tab* b : strip_.buttons_) b->update();
    QAbstractButton::leaveEvent(event);
}

} // namespace varnok
