#pragma once
// The remap pages' views over the production core on the simulated desktop, under Qt's offscreen
// platform, with the remap feature's open panel plugged in.

#include "app/AppModel.h"
#include "app/Engines.h"
#include "look/UIType.h"
#include "settings/KeyCombo.h"
#include "remap/views/RemapFeature.h"
#include "remap/views/RemapServices.h"
#include "support/ModelOverDesktop.h"
#include "support/OffscreenApplication.h"

#include <QWidget>

#include <gtest/gtest.h>

namespace varnok::testing {

inline RemapRule keyRule(std::uint32_t from, std::uint64_t mods = 0, std::vector<std::string> apps = {},
                         AppScope scope = AppScope::only) {
    RemapRule r = RemapRule::make(true, from, mods, RemapTrigger::press, RemapTarget::make(RemapTargetKind::key));
    if (!apps.empty()) {
        r.appScope = scope;
        r.apps = std::move(apps);
    }
    return r;
}

inline RemapRule textRule(std::uint32_t from, std::vector<std::string> apps = {}, AppScope scope = AppScope::only) {
    RemapRule r = keyRule(from, SideMod::lcmd, std::move(apps), scope);
    r.target = RemapTarget::make(RemapTargetKind::text);
    r.target.text = "hello";
    return r;
}

inline RemapRule headingRule(std::uint32_t code, std::int64_t level, std::uint64_t mods = SideMod::lopt | SideMod::lcmd) {
    RemapTarget t = RemapTarget::make(RemapTargetKind::heading);
    t.amount = level;
    RemapRule r = RemapRule::make(true, code, mods, RemapTrigger::press, t);
    r.anySide = true;
    return r;
}

// The first widget below `root` of a class without its own meta-object (findChild cannot tell it).
template <class T>
T* childOf(QObject* root) {
    for (QWidget* w : root->findChildren<QWidget*>())
        if (auto* t = dynamic_cast<T*>(w)) return t;
    return nullptr;
}

class RemapViewsFixture : public ::testing::Test, public ModelOverDesktop {
protected:
    RemapViewsFixture()
        : ModelOverDesktop("varnok-remapviews", {RemapFeature::maker()}), model((ensureApplication(), make())) {
        KeyName::setLayout(&SimulatedDesktop::services.keyboardLayout);
        model.loadSample({});
        model.rules.set({});
    }
    ~RemapViewsFixture() override { KeyName::setLayout(nullptr); }
    RemapServices views() { return RemapServices::of(model, engines); }
    AppModel& model;
};

} // namespace varnok::testing
