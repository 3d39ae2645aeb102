#include "look/ChoiceTiles.h"

#include <QGridLayout>
#include <QResizeEvent>

#include <algorithm>
#include <vector>

namespace varnok {

ChoiceTilesBase::ChoiceTilesBase(int columns, QWidget* parent) : QWidget(parent), columns_(columns) {
    if (columns < 1) throw std::invalid_argument("ChoiceTiles needs at least one column");
    grid_ = new QGridLayout(this);
    grid_->setContentsMargins(0, 0, 0, 0);
    grid_->setHorizontalSpacing(6);
    grid_->setVerticalSpacing(6);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void ChoiceTilesBase::build(int n, const std::function<OptionFace*(int)>& make) {
    for (int i = 0; i < n; ++i) tiles_.push_back(make(i));
    arrange(columns_);
}

void ChoiceTilesBase::arrange(int columns) {
    if (columns == shown_) return;
    shown_ = columns;
    for (OptionFace* tile : tiles_) grid_->removeWidget(tile);
    for (QWidget* filler : fillers_) {
        grid_->removeWidget(filler);
        delete filler;
    }
    fillers_.clear();
    const int n = int(tiles_.size());
    for (int i = 0; i < n; ++i) grid_->addWidget(tiles_[std::size_t(i)], i / columns, i % columns);
    // The columns share the width equally, so a short last row keeps the widths above it.
    for (int c = 0; c < std::max(columns_, grid_->columnCount()); ++c) grid_->setColumnStretch(c, c < columns ? 1 : 0);
    const int rest = n % columns;
    if (rest != 0)
        for (int c = rest; c < columns; ++c) {
            auto* filler = new QWidget(this);
            filler->setMaximumHeight(1);
            filler->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
            grid_->addWidget(filler, n / columns, c);
            fillers_.push_back(filler);
        }
    updateGeometry();
}

int ChoiceTilesBase::fitting(int width) const {
    const int spacing = grid_->horizontalSpacing();
    // A column is as wide as the widest tile it holds; the grid gives each column at least that.
    for (int c = columns_; c > 1; --c) {
        std::vector<int> column(std::size_t(c), 0);
        for (std::size_t i = 0; i < tiles_.size(); ++i)
            column[i % std::size_t(c)] = std::max(column[i % std::size_t(c)], tiles_[i]->minimumSizeHint().width());
        int needed = (c - 1) * spacing;
        for (int w : column) needed += w;
        if (needed <= width) return c;
    }
    return 1;
}

QSize ChoiceTilesBase::minimumSizeHint() const {
    // Down to one column: the tiles never make their container wider than one tile.
    int widest = 0;
    for (const OptionFace* tile : tiles_) widest = std::max(widest, tile->minimumSizeHint().width());
    return {widest, QWidget::minimumSizeHint().height()};
}

void ChoiceTilesBase::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    arrange(fitting(event->size().width()));
}

} // namespace varnok
