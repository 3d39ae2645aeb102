#include "look/ChoiceTiles.h"

namespace varnok {

ChoiceTilesBase::ChoiceTilesBase(int columns, QWidget* parent) : QWidget(parent), columns_(columns) {
    if (columns < 1) throw std::invalid_argument("ChoiceTiles needs at least one column");
    grid_ = new QGridLayout(this);
    grid_->setContentsMargins(0, 0, 0, 0);
    grid_->setHorizontalSpacing(6);
    grid_->setVerticalSpacing(6);
    // The columns share the width equally, so a short last row keeps the widths above it.
    for (int c = 0; c < columns; ++c) grid_->setColumnStretch(c, 1);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void ChoiceTilesBase::build(int n, const std::function<OptionFace*(int)>& make) {
    for (int i = 0; i < n; ++i) {
        OptionFace* tile = make(i);
        grid_->addWidget(tile, i / columns_, i % columns_);
        tiles_.push_back(tile);
    }
    const int rest = n % columns_;
    if (rest == 0) return;
    for (int c = rest; c < columns_; ++c) {
        auto* filler = new QWidget(this);
        filler->setMaximumHeight(1);
        filler->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        grid_->addWidget(filler, n / columns_, c);
        fillers_.push_back(filler);
    }
}

} // namespace varnok
