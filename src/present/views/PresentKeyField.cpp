/*
 * Ties the shared key recorder to the rules of one presentation tool through callbacks handed over
 * at construction. Reading, saving and deleting go to the model, while turning recording on or off
 * takes or returns the claim kept in claim_. The callbacks hold references to the rules model and
 * to this widget, so both must exist whenever the field calls them.
 */
#include "present/views/PresentKeyField.h"

#include "key-controls/KeyRecorderField.h"
#include "remap/RulesModel.h"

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

PresentKeyField::PresentKeyField(const PaneServices& services, PresentAction action, platform::EventTaps* taps,
                                 QWidget* parent)
    : QWidget(parent), claims_(services.recordingClaims()) {
    RulesModel& rules = services.rulesModel();
    KeyRecorderField::Links links;
    // Captures a copy of services, because the constructor's reference may not last as long as the
    // field.
    links.keys = [services, action] { return services.presentKeys(action); };
    links.makeNew = [action] { return makeNew(action); };
    links.saveRule = [&rules](const RemapRule& r) { rules.saveRule(r); };
    links.deleteRule = [&rules](const RemapRule& r) { rules.deleteRule(r); };
    links.remapWarning = [&rules](const RemapRule& r) { return rules.remapWarning(r); };
    links.setRecording = [this](bool on) {
        if (on) {
            claim_ = claims_.claim([this] { field_->stop(); });
        } else if (claim_) {
            // claim_ is emptied before the release runs, so a repeated stop finds nothing and
            // cannot release the same claim twice.
            claims_.release(*std::exchange(claim_, std::nullopt));
        }
    };
    links.watchRules = [&rules](std::function<void()> fn) { return rules.rules.observe(std::move(fn)); };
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
