#pragma once
// The palette page over the production core on the simulated desktop, under Qt's offscreen platform,
// with the palette and remap features plugged in.

#include "app/AppModel.h"
#include "app/Engines.h"
#include "app/PaneServices.h"
#include "palette/views/PaletteFeature.h"
#include "palette/views/PalettePane.h"
#include "remap/views/RemapFeature.h"
#include "settings/KeyCombo.h"
#include "support/ModelOverDesktop.h"
#include "support/OffscreenApplication.h"

#include <QApplication>
#include <QDialog>

#include <gtest/gtest.h>

#include <memory>

namespace varnok::testing {

inline PaletteItem paletteItem(PaletteItem::Kind kind, std::string title, std::string text = {},
                               std::vector<std::string> targets = {}) {
    return PaletteItem::make(kind, std::move(title), std::move(text), std::move(targets));
}

// A rule that opens the palette with the key and modifiers given.
inline RemapRule paletteRule(const Uuid& palette, std::uint32_t code, std::uint64_t mods = 0) {
    RemapTarget t = RemapTarget::make(RemapTargetKind::palette);
    t.palette = palette;
    RemapRule r = RemapRule::make(true, code, mods, RemapTrigger::press, t);
    r.anySide = mods != 0;
    return r;
}

class PalettePaneFixture : public ::testing::Test, public ModelOverDesktop {
protected:
    PalettePaneFixture()
        : ModelOverDesktop("varnok-palettepane", {PaletteFeature::maker(), RemapFeature::maker()}),
          model((ensureApplication(), make())) {
        KeyName::setLayout(&SimulatedDesktop::services.keyboardLayout);
        model.loadSample({});
        model.rules.set({});
        model.palettes.set({});
    }
    ~PalettePaneFixture() override {
        pane.reset();
        KeyName::setLayout(nullptr);
    }
    PaneServices views() { return {model, engines.prefs, engines.platform}; }

    PalettePane& openPane(int width = 1100, int height = 760) {
        pane = std::make_unique<PalettePane>(views(), [this](const RemapRule& rule, QWidget* window) {
            return core->featureLinks().ruleSheet(model, rule, window);
        });
        pane->resize(width, height);
        pane->show();
        settle();
        return *pane;
    }
    // The posted work of the page (its first sheet, deferred deletions, layouts) done.
    static void settle() {
        for (int i = 0; i < 3; ++i) {
            QApplication::processEvents();
            QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
    template <class T>
    T* openSheet() const {
        return pane && pane->sheet() && pane->sheet()->isVisible() ? dynamic_cast<T*>(pane->sheet()) : nullptr;
    }

    AppModel& model;
    std::unique_ptr<PalettePane> pane;
};

} // namespace varnok::testing
