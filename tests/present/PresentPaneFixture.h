/*
 * Shared base for tests that drive the presentation page as a user would: it builds the page on
 * demand, finds controls by object name, clicks them or types on the desktop, and reads the
 * outcome back from the settings, their file and the controls. Page, model and desktop are one
 * connected set, so a change made through the model can be checked in the page and the other way
 * round.
 */
#pragma once
// The presentation page over a loaded model on the simulated desktop, with the program in front so
// that keys typed on the desktop reach the page's local monitors.

#include "look/ChoiceTiles.h"
#include "look/OptionFace.h"
#include "look/SegmentedChoice.h"
#include "platform/UserDefaults.h"
#include "present/views/PresentPane.h"
#include "present/views/PresentPaneParts.h"
#include "support/ModelOverDesktop.h"
#include "support/OffscreenApplication.h"

#include <QAbstractButton>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace varnok::testing {

class PresentPaneFixture : public ::testing::Test {
protected:
    PresentPaneFixture() {
        ensureApplication();
        model.load();
        m.desktop.workspace.bringToFront(m.desktop.workspace.ownBundleID);
    }
    // Built on the first call, so a test can store a tab or change settings before the page reads
    // them.
    PresentPane& pane() {
        if (!pane_) {
            pane_ = std::make_unique<PresentPane>(
                PresentPane::Services{m.pane(), *m.platform.defaults, m.platform.eventTaps, &m.desktop.sound});
            pane_->resize(900, 1400);
            pane_->show();
        }
        return *pane_;
    }
    // Settings and stored tab survive, since model and defaults stay in place. Pointers that
    // find() returned for the old page dangle afterwards.
    void reopen() {
        pane_.reset();
        pane();
    }
    void settings(const std::function<void(PresentSettings&)>& f) { model.presentSettings.modify(f); }
    const PresentSettings& now() const { return model.presentSettings.get(); }
    std::filesystem::path file() const { return PresentSettings::file(*m.store); }
    // The section's control of that name.
    template <class W = QWidget>
    W* find(const char* name) {
        return pane().section()->findChild<W*>(name);
    }
    // The labels of the selected faces of a segmented choice or tiles.
    static std::vector<std::string> selected(const std::vector<OptionFace*>& faces) {
        std::vector<std::string> out;
        for (OptionFace* f : faces)
            if (f->selected()) out.push_back(f->label());
        return out;
    }
    static std::vector<std::string> labels(const std::vector<OptionFace*>& faces) {
        std::vector<std::string> out;
        for (OptionFace* f : faces) out.push_back(f->label());
        return out;
    }
    std::vector<std::string> segmentsSelected(const char* name) { return selected(find<SegmentedChoiceBase>(name)->faces()); }
    std::vector<std::string> segments(const char* name) { return labels(find<SegmentedChoiceBase>(name)->faces()); }
    // Returns at the first match. A missing label fails the test, so a misspelt one cannot pass as
    // a click without effect.
    void clickSegment(const char* name, const std::string& label) {
        for (OptionFace* f : find<SegmentedChoiceBase>(name)->faces())
            if (f->label() == label) return f->click();
        ADD_FAILURE() << "no segment " << label << " in " << name;
    }
    double bodyOpacity() {
        return pane().sectionBody()->opacity();
    }
    // Held keys go down first and come up last, so key is pressed and released while they are
    // down.
    void type(const std::vector<std::int64_t>& held, std::int64_t key) {
        for (auto k : held) m.desktop.press(k);
        m.desktop.press(key);
        m.desktop.release(key);
        for (auto k : held) m.desktop.release(k);
    }

    ModelOverDesktop m{"varnok-presentpane"};
    // Initialised from m, so m has to stay declared above it.
    AppModel& model = m.make();
    // Declared last and so destroyed first, while the services and the model it works on still
    // exist.
    std::unique_ptr<PresentPane> pane_;
};

} // namespace varnok::testing
