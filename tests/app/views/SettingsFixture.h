#pragma once
// The settings window over the model on the simulated desktop and the virtual clock, under Qt's
// offscreen platform, with a login item and the other windows' actions recorded.

#include "support/AppModelFixture.h"
#include "platform/virtual/VirtualLoginItem.h"
#include "app/views/settings/SettingsPage.h"
#include "app/views/settings/SettingsView.h"
#include "app/views/settings/SettingsWindow.h"
#include "look/MaterialSymbols.h"
#include "look/OptionFace.h"
#include "look/SegmentedChoice.h"
#include "look/Theme.h"
#include "support/DeleteLaterEachTest.h"

#include <QApplication>

#include <cstdlib>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace varnok::testing {

inline void ensureSettingsApplication() {
    deleteLaterAtEachTestEnd();
    if (!QApplication::instance()) {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
        static int argc = 1;
        static char name[] = "views_tests";
        static char* argv[] = {name, nullptr};
        // Never destroyed: at exit the font cache it would clear is already gone.
        new QApplication(argc, argv);
    }
    static const bool fonts = [] {
        MaterialSymbols::registerFont(std::vector<std::filesystem::path>{MaterialSymbols::builtFontFolder()});
        return true;
    }();
    (void)fonts;
}

using FakeLoginItem = platform::VirtualLoginItem;

class SettingsFixture : public ModelFixture {
protected:
    SettingsFixture() {
        ensureSettingsApplication();
        Theme::force(std::nullopt);
        Theme::setSystemLook(Look::light);
    }
    ~SettingsFixture() override { window.reset(); }

    // The window on a tab, over the model as it stands (made when there is none yet).
    SettingsView& open(SettingsTab tab = SettingsTab::general) {
        if (!model) make();
        SettingsActions actions;
        actions.showOnboarding = [this] { calls.push_back("showOnboarding"); };
        actions.addPauseKey = [this] { calls.push_back("addPauseKey"); };
        actions.chooseFolder = [this](const std::optional<std::filesystem::path>& start) {
            calls.push_back("chooseFolder:" + (start ? start->string() : std::string()));
            return chosenFolder;
        };
        SettingsServices s{*prefs, *model, *store, platform, &login, actions};
        window = std::make_unique<SettingsWindow>(s, tab);
        window->show();
        return window->view();
    }

    template <class Page>
    Page& page(SettingsTab tab) {
        return *static_cast<Page*>(window->view().page(tab));
    }

    static std::vector<std::string> titles(const SegmentedChoiceBase& choice) {
        std::vector<std::string> out;
        for (const OptionFace* f : choice.faces()) out.push_back(f->label());
        return out;
    }
    // The title of the selected face, "" when none is.
    static std::string chosen(const SegmentedChoiceBase& choice) {
        for (const OptionFace* f : choice.faces())
            if (f->selected()) return f->label();
        return "";
    }
    static void choose(const SegmentedChoiceBase& choice, const std::string& title) {
        for (OptionFace* f : choice.faces())
            if (f->label() == title) return f->click();
        ADD_FAILURE() << "no face " << title;
    }

    FakeLoginItem login;
    std::vector<std::string> calls;
    std::optional<std::filesystem::path> chosenFolder;
    std::unique_ptr<SettingsWindow> window;
};

} // namespace varnok::testing
