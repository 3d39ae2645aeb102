/*
 * Fills the key tap's links with closures over the engines behind them. Each closure keeps its
 * engine by reference, so that engine must outlive the links. The step and heading links start a
 * task and report its end through the given callback, while the others answer or post at once.
 */
#include "app/KeyTapLinks.h"

#include "base/NotificationCenter.h"
#include "base/Task.h"
#include "keyboard/CapsMapping.h"
#include "keyboard/FeatureSwitch.h"
#include "remap/heading/HeadingToggle.h"
#include "launcher/StepRunner.h"

namespace varnok {

namespace {

// The failure's own text, for the system log.
std::optional<std::string> failureText(const std::exception_ptr& error) {
    // A null pointer is success; rethrowing it would be an error, so it has to leave first.
    if (!error) return std::nullopt;
    try {
        std::rethrow_exception(error);
    } catch (const Cancelled&) {
        // A cancelled run reports no text, so the callback can't tell it from success.
        return std::nullopt;
    } catch (const std::exception& e) {
        return std::string(e.what());
    } catch (...) {
        return std::string("unknown error");
    }
}

} // namespace

void useStepRunner(KeyTapLinks& links, StepRunner& runner) {
    links.runSteps = [&runner](const std::vector<AfterStep>& steps, KeyTapLinks::Done done) {
        runner.runs.start(runner.perform(steps, true, 0.03, false),
              [done = std::move(done)](std::exception_ptr error) {
                  // The callback may be empty, and calling an empty std::function throws.
                  if (done) done(failureText(error));
              });
    };
}

void useHeadingToggle(KeyTapLinks& links, HeadingToggle& toggle) {
    links.toggleHeading = [&toggle](std::int64_t level, KeyTapLinks::Done done) {
        toggle.runs.start(toggle.run(static_cast<int>(level)), [done = std::move(done)](std::exception_ptr error) {
            if (done) done(failureText(error));
        });
    };
}

void useCapsMapping(KeyTapLinks& links, const CapsMapping& caps) {
    // Reads the field at each call, so a later change is seen.
    links.capsMappingApplied = [&caps] { return caps.applied; };
}

void useFeatureSwitch(KeyTapLinks& links, const FeatureSwitch& switches) {
    links.windowFeatureActive = [&switches] { return switches.active(Feature::window); };
}

void useNotifications(KeyTapLinks& links, NotificationCenter& center) {
    links.togglePause = [&center] { center.post(FeatureSwitch::togglePause); };
}

} // namespace varnok
