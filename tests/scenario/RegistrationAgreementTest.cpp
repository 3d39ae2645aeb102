// The model and the scenario runner register keys through one plan: the same rules under the same
// changes of permission, pause, recording and tap leave the Caps Lock mapping in the same state.

#include "support/AppModelFixture.h"
#include "keyboard/RegistrationPlan.h"
#include "tools/scenario/ScenarioRunner.h"

#include <gtest/gtest.h>

#include <sstream>

namespace varnok::testing {
namespace {

using scenario::ScenarioRunner;

// Gives the model the same step words that the runner reads for itself, so one script can drive
// both sides.
class RegistrationAgreement : public ModelFixture {
protected:
    // The model's side of one script step.
    void apply(AppModel& m, const std::string& step) {
        if (step == "perm:off" || step == "perm:on") {
            desktop.permissions.set(platform::Permission::accessibility, step == "perm:on");
            // Changing the virtual desktop's permission is not enough here; the model is also told
            // to register again.
            m.registerHotKeys();
        } else if (step == "pause:all" || step == "pause:launcher") {
            // The scope is set first, so that the pause begins with the scope it is meant to have.
            switches->setPauseScope(step == "pause:all" ? PauseScope::all : PauseScope::launcher);
            m.paused.set(true);
        } else if (step == "resume") {
            m.paused.set(false);
        } else if (step == "rec:on" || step == "rec:off") {
            m.recording.set(step == "rec:on");
        } else if (step == "tap:refuse") {
            // Nothing is registered here: the refusal shows only at the next change, such as the
            // rm:1 that follows it in one script.
            desktop.refuseTaps = true;
        } else if (step == "tap:allow") {
            desktop.refuseTaps = false;
            m.registerHotKeys();
        } else if (step == "rm:1") {
            // Works on a copy and sets it back whole; the list must not be empty.
            auto list = m.rules.get();
            list.erase(list.begin());
            m.rules.set(list);
        } else {
            // FAIL leaves only this function, so the caller's loop still goes on to the next step.
            FAIL() << "no model step for " << step;
        }
    }
};

TEST_F(RegistrationAgreement, CapsLockMappingFollowsTheSamePlan) {
    const char* rules = "caps: hold mods hyper\na: press b";
    const char* scripts[] = {
        "perm:off perm:on",
        "pause:all resume pause:launcher resume",
        "rec:on perm:off rec:off perm:on",
        "pause:all rec:on resume rec:off",
        "tap:refuse rm:1",
        "rm:1 tap:refuse tap:allow",
        "perm:off pause:launcher perm:on resume",
    };
    for (const char* script : scripts) {
        AppModel& m = loaded();
        m.rules.set(ScenarioRunner::compactRules(rules));
        ScenarioRunner runner(ScenarioRunner::compactRules(rules));
        // If the two sides differ before the first step, later comparisons would say nothing.
        ASSERT_EQ(caps->applied, runner.capsMapped()) << script << " at the start";
        std::istringstream steps(script);
        // Steps are split at white space, so one with a space inside its brackets cannot be used
        // in these scripts.
        for (std::string step; steps >> step;) {
            apply(m, step);
            // The runner keeps its state between calls, so single steps add up to the script.
            runner.run(step);
            EXPECT_EQ(caps->applied, runner.capsMapped()) << script << " after " << step;
        }
        // The mapping object belongs to the fixture and serves the next script too, so it is put
        // back first.
        caps->set(false, false);
    }
}

} // namespace
} // namespace varnok::testing
