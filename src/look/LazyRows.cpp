/*
 * Keeps a widget only for the rows near the visible part of a scroll area and reckons with an
 * estimated height for the others. Scrolling, resizing, layout requests and new rows all end in
 * arrange(), which finds the visible band, makes the rows missing in it, places the made ones and
 * sets the total height. The vectors made_, keys_, heights_ and tops_ run parallel, with one entry
 * per row, and setRows() resizes them together. A widget either owns its scroll area's whole
 * content or is nested in a page, and this decides how the visible part is found and who sets its
 * height.
 */
#include "look/LazyRows.h"

#include "look/DiscardLater.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QMoveEvent>
#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>
#include <limits>
#include <unordered_map>

namespace varnok {

namespace {

// Rows made beyond this many are let go again once far out of view.
constexpr std::size_t keepMade = 240;

// Follows the viewport's size, which changes without the rows' widget changing once it is taller.
class ViewportWatch : public QObject {
public:
    ViewportWatch(QObject* parent, std::function<void()> changed) : QObject(parent), changed_(std::move(changed)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Resize) changed_();
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> changed_;
};

} // namespace

// The scroll area takes ownership through setWidget() and deletes the widget it held before, so
// this object must live on the heap.
LazyRows::LazyRows(QScrollArea& scroll) {
    setAutoFillBackground(false);
    scroll.setWidget(this);
    follow(&scroll);
}

LazyRows::LazyRows(QWidget* parent) : QWidget(parent), nested_(true) { setAutoFillBackground(false); }

// Moves the scroll bar connection and the viewport filter to another scroll area, or to none.
// Deleting the old watch also removes its event filter from the old viewport.
void LazyRows::follow(QScrollArea* scroll) {
    if (scroll == scroll_) return;
    if (scroll_) disconnect(scroll_->verticalScrollBar(), nullptr, this, nullptr);
    delete watch_;
    watch_ = nullptr;
    scroll_ = scroll;
    if (!scroll_) return;
    connect(scroll_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { arrange(); });
    connect(scroll_, &QObject::destroyed, this, [this] { scroll_ = nullptr; });
    watch_ = new ViewportWatch(this, [this] { arrange(); });
    scroll_->viewport()->installEventFilter(watch_);
}

void LazyRows::findScroll() {
    if (!nested_) return;
    QScrollArea* found = nullptr;
    // Stops at the nearest scroll area above; one further out is not tried.
    for (QWidget* w = parentWidget(); w && !found; w = w->parentWidget()) found = qobject_cast<QScrollArea*>(w);
    // Only the scroll area whose viewport holds this, not one beside it.
    if (found && !found->viewport()->isAncestorOf(this)) found = nullptr;
    follow(found);
}

bool LazyRows::ownsScroll() const { return scroll_ && !nested_; }

void LazyRows::setMargins(QMargins margins) {
    margins_ = margins;
    arrange();
}

void LazyRows::setSpacing(int spacing) {
    spacing_ = spacing;
    arrange();
}

// Matches the made widgets to the new rows by key, so a row that only changed its index keeps its
// widget, and with it its focus and selection. Rows without a match are dropped, and arrange()
// then makes what the view needs. Without a key function the index serves as the key.
void LazyRows::setRows(Rows rows) {
    // The keys of the rows made: the new rows' key function may already read the new values.
    std::unordered_map<std::string, QWidget*> old;
    for (std::size_t i = 0; i < made_.size(); ++i)
        if (made_[i]) old.emplace(std::move(keys_[i]), made_[i]);
    rows_ = std::move(rows);
    made_.assign(rows_.count, nullptr);
    keys_.assign(rows_.count, std::string());
    heights_.assign(rows_.count, 0);
    tops_.assign(rows_.count, 0);
    if (!old.empty())
        for (std::size_t i = 0; i < rows_.count && !old.empty(); ++i) {
            auto it = old.find(rows_.key ? rows_.key(i) : std::to_string(i));
            if (it == old.end()) continue;
            made_[i] = it->second;
            keys_[i] = it->first;
            old.erase(it);
            if (rows_.update) rows_.update(i, made_[i]);
        }
    // The old rows may hold the control whose click brought this change.
    for (auto& [key, widget] : old) discardLater(widget, this);
    arrange();
}

QWidget* LazyRows::row(std::size_t index) {
    if (index >= made_.size()) return nullptr;
    if (!made_[index]) {
        makeAt(index);
        // The new height shifts the rows below. They are placed when event() receives this
        // request, so several calls in a row do not each lay out the whole column.
        QCoreApplication::postEvent(this, new QEvent(QEvent::LayoutRequest));
    }
    return made_[index];
}

QWidget* LazyRows::madeRow(std::size_t index) const { return index < made_.size() ? made_[index] : nullptr; }

std::size_t LazyRows::madeCount() const {
    return std::size_t(std::count_if(made_.begin(), made_.end(), [](QWidget* w) { return w != nullptr; }));
}

// An index past the end gives the total height, the bottom of the column.
int LazyRows::rowTop(std::size_t index) const { return index < tops_.size() ? tops_[index] : total_; }

QWidget* LazyRows::showRow(std::size_t index) {
    QWidget* w = row(index);
    if (!w) return nullptr;
    // row() only posts its layout request, so the tops must be brought up to date before they are
    // used for scrolling.
    arrange();
    if (!scroll_ || !scroll_->widget()) return w;
    const QPoint middle = mapTo(scroll_->widget(), QPoint(margins_.left(), tops_[index] + heights_[index] / 2));
    // The margin of half the height around the middle covers the whole row: for a height of 40 it
    // is 21 points up and down.
    scroll_->ensureVisible(middle.x(), middle.y(), 0, heights_[index] / 2 + 1);
    return w;
}

// The width is 0 because the surroundings decide it; only the height is asked for.
QSize LazyRows::sizeHint() const { return {0, total_}; }

QSize LazyRows::minimumSizeHint() const { return {0, total_}; }

bool LazyRows::event(QEvent* event) {
    // There is no QLayout here, so Qt delivers a row's changed size hint as this request to the
    // parent.
    if (event->type() == QEvent::LayoutRequest) arrange();
    if (nested_ && (event->type() == QEvent::Show || event->type() == QEvent::ParentChange)) {
        findScroll();
        arrange();
    }
    return QWidget::event(event);
}

void LazyRows::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    arrange();
}

void LazyRows::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    // Inside a page, what lies above may grow and bring rows into view; a scroll area's own widget
    // moves with the scroll bar, which is followed already.
    if (nested_) arrange();
}

// Makes, measures and shows one row at the top last computed for it. The caller must see to it
// that arrange() runs afterwards, since the measured height may differ from the estimate that the
// later tops rest on.
QWidget* LazyRows::makeAt(std::size_t index) {
    QWidget* w = rows_.make(index);
    w->setParent(this);
    made_[index] = w;
    keys_[index] = rows_.key ? rows_.key(index) : std::to_string(index);
    heights_[index] = measure(w);
    // The estimate is taken from a row while it is the only one made and then stays, so unmade
    // rows do not change height with each row measured. At least 1, since with 0 and no spacing
    // all unmade rows would share one top and fall into the band together.
    if (estimate_ <= 0 || madeCount() == 1) estimate_ = std::max(1, heights_[index]);
    const int width = std::max(0, this->width() - margins_.left() - margins_.right());
    w->setGeometry(margins_.left(), tops_[index], width, heights_[index]);
    w->show();
    return w;
}

// Rows whose height depends on their width are asked for the width inside the margins. The result
// is kept within the row's own minimum and maximum, so a fixed height wins over the hint.
int LazyRows::measure(QWidget* row) const {
    const int width = std::max(0, this->width() - margins_.left() - margins_.right());
    int h = row->hasHeightForWidth() && width > 0 ? row->heightForWidth(width) : row->sizeHint().height();
    h = std::max(h, row->minimumSizeHint().height());
    return std::clamp(h, row->minimumHeight(), row->maximumHeight());
}

int LazyRows::heightAt(std::size_t index) const { return made_[index] ? heights_[index] : estimate_; }

void LazyRows::arrange() {
    if (arranging_) {
        // Making, showing or resizing rows below can lead back here through events. Such a call
        // only asks the outer one for another round, so the vectors are not worked on by two calls
        // at once.
        again_ = true;
        return;
    }
    arranging_ = true;
    std::size_t first = 0, last = 0;
    do {
        again_ = false;
        for (std::size_t i = 0; i < made_.size(); ++i)
            if (made_[i]) heights_[i] = measure(made_[i]);
        // An ancestor may have moved it out of the scroll area it followed, or into one.
        if (nested_ && (!scroll_ || !scroll_->viewport()->isAncestorOf(this))) findScroll();
        // Without a scroll area and while hidden the band stays 0 to 0, which makes no rows.
        int bandTop = 0, bandBottom = 0;
        if (scroll_) {
            // A scroll area's own widget is scrolled by moving it up, so the view begins at -y().
            // A nested one maps the viewport's corner into its own coordinates.
            const int viewTop = ownsScroll() ? std::max(0, -y()) : mapFrom(scroll_->viewport(), QPoint(0, 0)).y();
            const int viewHeight = std::max(1, scroll_->viewport()->height());
            // One screen above and one below the view: a view at 1000 with a height of 400 gives
            // the band 600 to 1800.
            bandTop = viewTop - viewHeight;
            bandBottom = viewTop + 2 * viewHeight;
        } else if (isVisible()) {
            // Nothing scrolls it: every row is in view.
            bandTop = std::numeric_limits<int>::min() / 2;
            bandBottom = std::numeric_limits<int>::max() / 2;
        }
        // Rows made on the way change the tops after them: measure again until the band is full.
        for (int pass = 0; pass < 8; ++pass) {
            int y = margins_.top();
            for (std::size_t i = 0; i < made_.size(); ++i) {
                if (i > 0) y += spacing_;
                tops_[i] = y;
                y += heightAt(i);
            }
            total_ = y + margins_.bottom();
            // The row before the first top beyond bandTop is the one that reaches into the band.
            // With rows of 40, no spacing and no margins, the band 600 to 1800 gives first 15 and
            // last 45, so rows 15 to 44 are made.
            first = std::size_t(std::upper_bound(tops_.begin(), tops_.end(), bandTop) - tops_.begin());
            if (first > 0) --first;
            last = std::size_t(std::lower_bound(tops_.begin(), tops_.end(), bandBottom) - tops_.begin());
            bool madeAny = false;
            for (std::size_t i = first; i < last && i < made_.size(); ++i)
                if (!made_[i]) {
                    makeAt(i);
                    madeAny = true;
                }
            if (!madeAny) break;
        }
        const int width = std::max(0, this->width() - margins_.left() - margins_.right());
        for (std::size_t i = 0; i < made_.size(); ++i)
            if (QWidget* w = made_[i]) {
                const QRect r(margins_.left(), tops_[i], width, heights_[i]);
                if (w->geometry() != r) w->setGeometry(r);
                if (w->isHidden()) w->show();
            }
        // The minimum height carries the total to a surrounding layout or scroll area, which gives
        // a nested column its room.
        if (minimumHeight() != total_) {
            setMinimumHeight(total_);
            updateGeometry();
        }
        if (ownsScroll()) {
            // At least the viewport's height, so that a short list still fills the view.
            const int wanted = std::max(total_, scroll_->viewport()->height());
            if (scroll_->widgetResizable() && height() != wanted) resize(this->width(), wanted);
        }
    } while (again_);
    letGoFarRows(first, last);
    arranging_ = false;
}

void LazyRows::letGoFarRows(std::size_t first, std::size_t last) {
    std::size_t made = madeCount();
    if (made <= keepMade) return;
    QWidget* focus = QApplication::focusWidget();
    for (std::size_t i = 0; i < made_.size() && made > keepMade; ++i) {
        QWidget* w = made_[i];
        // Rows within 40 of the band stay: for first 100 and last 130 these are 60 to 169. The 40
        // is added to i because first - 40 would wrap around for an unsigned first below 40.
        if (!w || (i + 40 >= first && i < last + 40)) continue;
        // A row holding the keyboard focus, or lying under the mouse, stays however far away it
        // is, so that input in progress is not lost.
        if (focus && (w == focus || w->isAncestorOf(focus))) continue;
        if (w->underMouse()) continue;
        // An empty entry makes heightAt() use the estimate again, and the row is made anew once it
        // comes back into the band.
        made_[i] = nullptr;
        keys_[i].clear();
        discardLater(w, this);
        --made;
    }
}

} // namespace varnok
