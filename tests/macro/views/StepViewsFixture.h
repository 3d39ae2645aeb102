#pragma once
// A model over the simulated desktop holding one macro, and the step list over its steps as the
// editor binds it: each write of the root is one assignment of the model's macros.

#include "app/AppModel.h"
#include "macro/views/StepCard.h"
#include "macro/views/StepEditorServices.h"
#include "macro/views/StepFields.h"
#include "macro/views/StepListView.h"
#include "support/ModelOverDesktop.h"
#include "support/OffscreenApplication.h"

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollArea>

#include <gtest/gtest.h>

#include <memory>

namespace varnok::testing {

inline MacroStep stepOf(MacroStep::Kind kind, const std::function<void(MacroStep&)>& f = {}) {
    MacroStep s = MacroStep::make(kind);
    if (f) f(s);
    return s;
}

class StepViewsTest : public ::testing::Test {
public:
    StepViewsTest() : StepViewsTest(std::vector<FeatureMaker>{}) {}
    // extra: features laid over the core's recording links.
    explicit StepViewsTest(std::vector<FeatureMaker> extra)
        : app_((ensureApplication(), 0)), d("step-views", std::move(extra)), model(d.make()) {
        model.load();
        services.scheduler = &d.clock;
        services.dialogs = &d.dialogs;
        services.files = d.platform.files;
        services.images = d.platform.images;
        services.home = "/home/a";
        services.machine = "TEST-MAC";
        services.knownMacs = [this] { return knownMacs; };
        services.copySteps = [this](const std::vector<MacroStep>& steps) { copied.push_back(steps); };
    }

    // The macro with these steps as the model's only macro, shown in a fresh list.
    StepListView& show(std::vector<MacroStep> steps, bool readOnly = false) {
        make(std::move(steps), readOnly);
        list->resize(720, 900);
        list->show();
        QApplication::processEvents();
        return *list;
    }
    // The same in a scroll area of that size, as the macro page holds it: only what shows is made.
    StepListView& showScrolled(std::vector<MacroStep> steps, QSize size) {
        make(std::move(steps), false);
        scroll = std::make_unique<QScrollArea>();
        scroll->setWidgetResizable(true);
        scroll->resize(size);
        scroll->setWidget(list.get());
        scroll->show();
        QApplication::processEvents();
        return *list;
    }
    void make(std::vector<MacroStep> steps, bool readOnly) {
        Macro m = Macro::make("月次");
        m.steps = std::move(steps);
        macroID = m.id;
        model.macros.set({m});
        StepListContext c;
        c.pane.emplace(d.core->paneServices());
        c.root = {[this] { return macro().steps; },
                  [this](const std::vector<MacroStep>& v) {
                      ++writes;
                      std::vector<Macro> all = model.macros.get().toVector();
                      for (Macro& x : all)
                          if (x.id == macroID) x.steps = v;
                      model.macros.set(std::move(all));
                  }};
        c.macro = macroID;
        c.readOnly = readOnly;
        c.services = &services;
        list = std::make_unique<StepListView>(std::move(c));
    }
    Macro macro() const {
        for (const Macro& m : model.macros.get())
            if (m.id == macroID) return m;
        return {};
    }
    std::vector<MacroStep> steps() const { return macro().steps; }
    StepCard& card(const Uuid& id) {
        StepCard* c = list->card(id);
        if (!c) throw std::runtime_error("no card");
        return *c;
    }
    template <class W>
    W* field(StepCard& c, const std::string& accessible) {
        for (W* w : c.fields()->findChildren<W*>())
            if (w->accessibleName().toStdString() == accessible) return w;
        return nullptr;
    }

private:
    int app_;

public:
    ModelOverDesktop d;
    AppModel& model;
    StepEditorServices services;
    std::vector<std::string> knownMacs{"TEST-MAC", "Studio"};
    std::vector<std::vector<MacroStep>> copied;
    Uuid macroID;
    int writes = 0;
    // Before the list: the list goes first, out of the area that holds it.
    std::unique_ptr<QScrollArea> scroll;
    std::unique_ptr<StepListView> list;
};

} // namespace varnok::testing
