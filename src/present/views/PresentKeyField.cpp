#include "present/views/PresentKeyField.h"

#include "key-controls/KeyRecorderField.h"

#include <QHBoxLayout>

#include <utility>

namespace varnok {

RemapRule PresentKeyField::makeNew(PresentAction action) {
    RemapTarget target = RemapTarget::make(RemapTargetKind::present);
    target.present = action;
    RemapRule rule = RemapRule::make(true, RemapRule::unsetCode, 0, RemapTrigger::press, target);
    rule.anySide = true;
    return rule;
}

PresentKeyField::PresentKeyField(AppModel& model, PresentAction action, platform::EventTaps* taps, QWidget* parent)
    : QWidget(parent), model_(model) {
    KeyRecorderField::Links links;
    links.keys = [&model, action] { return model.presentKeys(action); };
    links.makeNew = [action] { return makeNew(action); };
    links.saveRule = [&model](const RemapRule& r) { model.saveRule(r); };
    links.deleteRule = [&model](const RemapRule& r) { model.deleteRule(r); };
    links.remapWarning = [&model](const RemapRule& r) { return model.remapWarning(r); };
    links.setRecording = [this](bool on) {
        if (on) {
            claim_ = model_.recordingClaims.claim([this] { field_->stop(); });
        } else if (claim_) {
            model_.recordingClaims.release(*std::exchange(claim_, std::nullopt));
        }
    };
    links.watchRules = [&model](std::function<void()> fn) { return model.rules.observe(std::move(fn)); };
    links.taps = taps;
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    field_ = new KeyRecorderField(std::move(links), KeyRecorderField::defaultWidth, this);
    row->addWidget(field_);
    row->addStretch(1);
}

PresentKeyField::~PresentKeyField() {
    // The field stops as its children go, after this object's members: it gives the claim back now.
    field_->stop();
}

} // namespace varnok
