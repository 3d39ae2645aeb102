#include "look/SegmentedChoice.h"

namespace varnok {

SegmentedChoiceBase::SegmentedChoiceBase(QWidget* parent) : QWidget(parent) {
    row_ = new QHBoxLayout(this);
    row_->setContentsMargins(0, 0, 0, 0);
    row_->setSpacing(6);
    row_->setSizeConstraint(QLayout::SetFixedSize);   // its natural size, in any container
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void SegmentedChoiceBase::addFace(const std::string& title, std::function<void()> action) {
    auto* face = new OptionFace(title, false, std::move(action), this);
    row_->addWidget(face, 0, Qt::AlignVCenter);
    faces_.push_back(face);
}

} // namespace varnok
