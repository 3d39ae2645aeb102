// The end of a run of the whole process over the simulated desktop: when the host is handed the
// end, which ends the process at once with nothing taken down, every quit step that reaches outside
// it has been taken. The delayed macros write waits on the virtual clock, which no one moves here.

#include "app/AppModel.h"
#include "app/Core.h"
#include "app/shell/AppProcess.h"
#include "macro/MacrosFile.h"
#include "store/Store.h"
#include "support/SimulatedDesktop.h"

#include <QApplication>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace varnok::testing {
namespace {

class ProcessEndTest : public ::testing::Test, public SimulatedDesktop {
protected:
    ProcessEndTest() : SimulatedDesktop("varnok-end") { ::setenv("QT_QPA_PLATFORM", "offscreen", 0); }

    // What the end found outside the process, taken as it was handed the end.
    struct AtTheEnd {
        int status = -1;
        std::vector<std::string> macrosOnDisk;
        bool capsMapped = true;
    };
    bool mappedBeforeTheQuit = false;

    // Runs the process until `edit` (on the first turn after the start) has made its change and
    // quit; the state outside it as the end comes.
    std::optional<AtTheEnd> runUntilTheEnd(std::function<void(AppModel&)> edit) {
        int argc = 1;
        char name[] = "app_shell_tests";
        char* argv[] = {name, nullptr};
        QApplication app(argc, argv);
        Core* running = nullptr;
        FeatureMaker reach;
        reach.make = [&running](Core& core) {
            running = &core;
            return FeaturePlug{};
        };
        // After the start's own turn: zero timers run in the order they were made.
        QTimer::singleShot(0, &app, [&] {
            QTimer::singleShot(0, &app, [&] {
                if (running) edit(running->model());
                const auto& mapping = desktop.tools.userKeyMapping;
                mappedBeforeTheQuit = mapping && !mapping->empty();
                QCoreApplication::quit();
            });
        });
        std::optional<AtTheEnd> seen;
        const Store store(platform);
        AppProcess::run(platform, desktop.workspace.own().info.pid, ProcessArgs{}, {reach}, [&](int status) {
            AtTheEnd at;
            at.status = status;
            const MacrosLoad there = loadMacros(store, store.localFolder() / "macros.json");
            for (const Macro& m : there.value) at.macrosOnDisk.push_back(m.name);
            const auto& mapping = desktop.tools.userKeyMapping;
            at.capsMapped = mapping && !mapping->empty();
            seen = at;
        });
        return seen;
    }
};

// An edit whose write still waits (the macros are written 0.6 s after the last change) and a Caps
// Lock rule in force: both are settled before the end, the file whole.
TEST_F(ProcessEndTest, AQuitWithAWriteWaitingWritesItAndGivesTheCapsMappingBackBeforeTheEnd) {
    const auto at = runUntilTheEnd([](AppModel& model) {
        model.rules.set({RemapRule::make(true, 57, 0, RemapTrigger::press, RemapTarget::make(RemapTargetKind::key))});
        model.addMacro("書きかけ");
        model.macros.modify([](MacroSeries& list) { list.edit(0).name = "書きかけの続き"; });
    });
    ASSERT_TRUE(at) << "the run ended without handing the end to its host";
    ASSERT_TRUE(mappedBeforeTheQuit);
    EXPECT_EQ(at->status, 0);
    EXPECT_EQ(at->macrosOnDisk, std::vector<std::string>{"書きかけの続き"});
    EXPECT_FALSE(at->capsMapped);
}

} // namespace
} // namespace varnok::testing
