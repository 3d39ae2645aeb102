/*
 * Holds the option faces in one row of fixed size until wrapRows moves them, for good, into a flow
 * layout whose height depends on its width. Faces added afterwards go to whichever layout is
 * current.
 */
#include "look/SegmentedChoice.h"

#include "look/FlowLayout.h"

#include <QBoxLayout>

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
    if (flow_) flow_->addWidget(face);
    else row_->addWidget(face, 0, Qt::AlignVCenter);
    // The order of adding is the index by which SegmentedChoice::refresh pairs faces with options.
    faces_.push_back(face);
}

void SegmentedChoiceBase::wrapRows() {
    if (flow_) return;
    // The faces stay children of the choice when their row goes.
    delete row_;
    row_ = nullptr;
    flow_ = new FlowLayout(this, 6);
    for (OptionFace* face : faces_) flow_->addWidget(face);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    updateGeometry();
}

} // namespace varnok
