/*
 * Places children from their size hints, using one row-breaking pass for both measuring and
 * placing. sizes() turns the items into plain sizes, rows() groups them by index, and measure()
 * sums the groups up for the height and hint queries. setGeometry() runs the same pass with the
 * same spacing, so the height promised for a width is the height the rows take. The layout owns
 * its items from addItem() until takeAt() hands them back.
 */
#include "look/FlowLayout.h"

#include <QWidget>

#include <algorithm>
#include <cmath>

namespace varnok {

std::vector<FlowLayout::Row> FlowLayout::rows(const std::vector<QSizeF>& sizes, double maxWidth, double spacing) {
    std::vector<Row> out;
    Row current;
    double x = 0, h = 0;
    for (int i = 0; i < int(sizes.size()); ++i) {
        const double w = sizes[i].width();
        if (current.items.empty()) {
            // The first child of a row is taken without a width check, so a child wider than
            // maxWidth cannot leave an empty row. With maxWidth 100 and spacing 2, widths 40, 50
            // and 30 give 40, then 92, then 124, which is too wide: the row closes at 92 and the
            // third child starts the next one at 30.
            x = w;
        } else if (x + spacing + w > maxWidth) {
            current.width = x;
            current.height = h;
            out.push_back(std::move(current));
            current = Row{};
            h = 0;
            x = w;
        } else {
            x += spacing + w;
        }
        current.items.push_back(i);
        h = std::max(h, sizes[i].height());
    }
    // The loop closes a row only when another child follows, so the last one is added here.
    if (!current.items.empty()) {
        current.width = x;
        current.height = h;
        out.push_back(std::move(current));
    }
    return out;
}

QSizeF FlowLayout::measure(const std::vector<QSizeF>& sizes, double maxWidth, double spacing) {
    const auto rs = rows(sizes, maxWidth, spacing);
    if (rs.empty()) return {0, 0};
    double w = 0, h = 0;
    for (const Row& r : rs) {
        w = std::max(w, r.width);
        h += r.height;
    }
    return {w, h + spacing * double(rs.size() - 1)};
}

FlowLayout::FlowLayout(QWidget* parent, double spacing) : QLayout(parent), spacing_(spacing) {
    setContentsMargins(0, 0, 0, 0);
}

// takeAt() shortens the list on each call until it returns null. Deleting a widget's item leaves
// the widget itself to its parent.
FlowLayout::~FlowLayout() {
    while (QLayoutItem* item = takeAt(0)) delete item;
}

void FlowLayout::addItem(QLayoutItem* item) { items_.push_back(item); }

QLayoutItem* FlowLayout::itemAt(int index) const {
    return index >= 0 && index < count() ? items_[std::size_t(index)] : nullptr;
}

QLayoutItem* FlowLayout::takeAt(int index) {
    if (index < 0 || index >= count()) return nullptr;
    QLayoutItem* item = items_[std::size_t(index)];
    items_.erase(items_.begin() + index);
    invalidate();
    return item;
}

std::vector<QSizeF> FlowLayout::sizes() const {
    std::vector<QSizeF> out;
    out.reserve(items_.size());
    // An empty item, such as a hidden widget's, keeps its place as 0 × 0, so that the indices in
    // the rows still match items_.
    for (QLayoutItem* item : items_) out.push_back(item->isEmpty() ? QSizeF(0, 0) : QSizeF(item->sizeHint()));
    return out;
}

int FlowLayout::heightForWidth(int width) const {
    // Rounded up, so that a fractional spacing cannot cut off the last row.
    return int(std::ceil(measure(sizes(), width, spacing_).height()));
}

QSize FlowLayout::sizeHint() const {
    // No width exceeds infinity, so all children fall into one row.
    const QSizeF s = measure(sizes(), unlimited, spacing_);
    return QSize(int(std::ceil(s.width())), int(std::ceil(s.height())));
}

QSize FlowLayout::minimumSize() const {
    // At least the widest child, since nothing is shrunk.
    int w = 0;
    for (QLayoutItem* item : items_) w = std::max(w, item->sizeHint().width());
    return QSize(w, heightForWidth(w));
}

void FlowLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    const auto sz = sizes();
    double top = rect.y();
    for (const Row& row : rows(sz, rect.width(), spacing_)) {
        double x = rect.x();
        for (int i : row.items) {
            const QSizeF s = sz[std::size_t(i)];
            // The running position stays fractional and is rounded only here, so rounding errors
            // do not add up along a row.
            items_[std::size_t(i)]->setGeometry(QRect(int(std::lround(x)), int(std::lround(top)),
                                                      int(std::lround(s.width())), int(std::lround(s.height()))));
            x += s.width() + spacing_;
        }
        top += row.height + spacing_;
    }
}

} // namespace varnok
