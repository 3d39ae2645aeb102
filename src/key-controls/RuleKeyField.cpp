/*
 * Connects a key field to the rules model and to one source-key capture by filling its links with
 * closures. The model is captured by reference and must outlive the links. Start, stop and feed
 * share one Held, which lives until the last copy of those closures is gone.
 */
#include "key-controls/RuleKeyField.h"

#include "remap/RulesModel.h"
#include "key-controls/SourceKeyCapture.h"

#include <memory>

namespace varnok {

namespace {
// The capture and the watch of its end, kept as long as the field's links.
struct Held {
    SourceKeyCapture capture;
    // Declared after capture so that it is destroyed first, before the capture's destructor calls
    // stop.
    Subscription watch;
    Held(const PaneServices& services, platform::EventTaps* taps, const CapsMapping* caps) : capture(services, taps, caps) {}
};
} // namespace

KeyRecorderField::Links ruleFieldLinks(const PaneServices& services, platform::EventTaps* taps, const CapsMapping* caps,
                                       std::function<std::vector<RemapRule>()> keys, std::function<RemapRule()> makeNew) {
    KeyRecorderField::Links links;
    links.keys = std::move(keys);
    links.makeNew = std::move(makeNew);
    RulesModel& model = services.rulesModel();
    links.saveRule = [&model](const RemapRule& r) { model.saveRule(r); };
    links.deleteRule = [&model](const RemapRule& r) { model.deleteRule(r); };
    links.remapWarning = [&model](const RemapRule& r) { return model.remapWarning(r); };
    links.watchRules = [&model](std::function<void()> fn) { return model.rules.observe(std::move(fn)); };
    links.taps = taps;
    auto held = std::make_shared<Held>(services, taps, caps);
    KeyRecorderField::Capture capture;
    capture.start = [held](KeyRecorderField::Capture::Done done, std::function<void()> ended) {
        // The old watch goes first: start stops a capture that is still running, which would
        // otherwise reach the previous ended.
        held->watch = {};
        held->capture.start(false, std::nullopt, [done](const SourceKeyCapture::Result& r) {
            done(r.code, r.mods, r.keyboard);
        });
        // Escape, or another control taking the keys, ends it without a key.
        held->watch = held->capture.listening.observe([weak = std::weak_ptr<Held>(held), ended] {
            // Held owns this callback through watch, so a strong pointer here would keep Held
            // alive forever.
            if (auto h = weak.lock(); h && !h->capture.listening.get()) ended();
        });
    };
    capture.stop = [held] { held->capture.stop(); };
    // The answers are opposite: the capture returns true for an event that goes on, the field
    // expects true for one taken.
    capture.feed = [held](platform::Event& e) { return !held->capture.feed(e); };
    links.capture = std::move(capture);
    return links;
}

} // namespace varnok
