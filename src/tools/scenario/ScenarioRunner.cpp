#include "tools/scenario/ScenarioRunner.h"

#include "base/Numbers.h"
#include "base/Task.h"
#include "base/Text.h"
#include "keyboard/Accessibility.h"
#include "keyboard/RegistrationPlan.h"
#include "platform/KeyCodes.h"
#include "tools/scenario/RuleShorthand.h"
#include "tools/scenario/Transcript.h"

#include <cstdlib>
#include <set>
#include <unistd.h>

namespace varnok::scenario {

namespace {

std::filesystem::path privateFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "varnok-sim-XXXXXX").string();
    if (char* made = ::mkdtemp(pattern.data())) return made;   // mode 0700
    throw std::runtime_error("cannot create a private working folder");
}

} // namespace

ScenarioRunner::ScenarioRunner(std::vector<RemapRule> rules, std::vector<LaunchEntry> entries, ScenarioOptions options)
    : root_(privateFolder()),
      options_(std::move(options)),
      services_(root_),
      desktop_(clock_),
      features_(&services_.defaults, &services_.env, nullptr),
      handoffs_(std::make_unique<handoff::RecordingHandoffs>()),
      steps_([this]() -> const platform::Platform& {
          services_.fill(platform_);
          desktop_.fill(platform_);
          platform_.scheduler = &clock_;
          return platform_;
      }()),
      heading_(steps_),
      caps_(desktop_.tools, &services_.log, &services_.defaults),
      hotKeys_(desktop_.hotKeys),
      rules_(std::move(rules)),
      entries_(std::move(entries)) {
    desktop_.marker = KeyTap::mark;
    desktop_.permissions.set(platform::Permission::accessibility, options_.accessibility);
    if (options_.tapInterval) services_.defaults.set(KeyTap::tapIntervalKey, *options_.tapInterval);
    if (!desktop_.workspace.app(options_.front)) {
        if (options_.front == platform::VirtualDesktop::kEditorBundleID) desktop_.addEditor();
        else desktop_.workspace.install(options_.front, options_.front, "/Applications/" + options_.front + ".app");
    }
    desktop_.workspace.launchNow(options_.front, true);

    KeyTapLinks links;
    // Every hand-off lands in the desktop's journal, in order with the events.
    handoffs_->drawing = options_.drawing;
    handoffs_->sink = [this](const std::string& call) { note("ho:" + call); };
    links.handoffs = handoffs_->all();
    links.capsMappingApplied = [this] { return caps_.applied; };
    links.windowFeatureActive = [this] { return features_.active(Feature::window); };
    links.runSteps = [this](const std::vector<AfterStep>& steps, KeyTapLinks::Done done) {
        steps_.runs.start(steps_.perform(steps, true, 0.03, false), [done](std::exception_ptr error) {
            if (!done) return;
            if (!error) return done(std::nullopt);
            try {
                std::rethrow_exception(error);
            } catch (const std::exception& e) {
                done(std::string(e.what()));
            }
        });
    };
    links.toggleHeading = [this](std::int64_t level, KeyTapLinks::Done done) {
        heading_.runs.start(heading_.run(static_cast<int>(level)), [done](std::exception_ptr error) {
            if (done) done(error ? std::optional<std::string>("cancelled") : std::nullopt);
        });
    };
    links.togglePause = [this] { note("note:" + std::string(FeatureSwitch::togglePause)); };
    tap_ = std::make_unique<KeyTap>(platform_, std::move(links));
    tap_->onPress = [this](const KeyCombo& c) { note("launch:" + comboToken(c.keyCode, c.modifiers)); };
    hotKeys_.onPress = [this](const KeyCombo& c) { note("hotkey:" + comboToken(c.keyCode, c.modifiers)); };
    desktop_.workspace.observeFrontApplication([this](const platform::RunningApp&) { registerHotKeys(); });
    registerHotKeys();
    clock_.runPending();
}

ScenarioRunner::~ScenarioRunner() {
    tap_.reset();
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
}

void ScenarioRunner::note(std::string text) {
    platform::Happening h;
    h.kind = platform::Happening::Kind::note;
    h.time = clock_.now();
    h.text = std::move(text);
    desktop_.journal.push_back(std::move(h));
}

// What the central model does whenever rules, entries, the pause, recording or the permission change.
void ScenarioRunner::registerHotKeys() {
    features_.paused = paused_;
    const auto conditions = KeyConditions::from(features_, paused_, recording_, Accessibility::trusted(desktop_.permissions),
                                                desktop_.workspace.frontmostBundleID());
    const RegistrationOutcome outcome = carryOut(planRegistration(rules_, entries_, conditions), hotKeys_, *tap_, &caps_);
    for (const auto& refused : outcome.refused) note("failed:" + comboToken(refused.keyCode, refused.modifiers));
    if (outcome.tapNotCreated) note("tap:notCreated");
}

void ScenarioRunner::perform(const Step& s) {
    using K = Step::Kind;
    auto button = static_cast<platform::MouseButton>(s.code);
    switch (s.kind) {
    case K::press: desktop_.press(s.code); break;
    case K::release: desktop_.release(s.code); break;
    case K::tap:
        desktop_.press(s.code);
        settle();
        desktop_.release(s.code);
        break;
    case K::repeat: desktop_.autoRepeat(s.code); break;
    case K::wait: clock_.advance(s.number / 1000.0); break;
    case K::click:
        desktop_.mouseDown(button);
        settle();
        desktop_.mouseUp(button);
        break;
    case K::mouseDown: desktop_.mouseDown(button); break;
    case K::mouseUp: desktop_.mouseUp(button); break;
    case K::move: desktop_.moveMouse({s.number, s.y}); break;
    case K::scroll: desktop_.scroll(static_cast<std::int32_t>(s.code), s.flag); break;
    case K::keyboardType: desktop_.keyboardType = s.code; break;
    case K::front:
        if (!desktop_.workspace.app(s.text)) desktop_.workspace.install(s.text, s.text, "/Applications/" + s.text + ".app");
        desktop_.workspace.launchNow(s.text, true);
        break;
    case K::setRule:
        if (s.index > rules_.size()) throw ScriptError("no rule " + std::to_string(s.index) + " in step '" + s.source + "'");
        {
            RemapRule r = parseRule(s.text);
            r.id = rules_[s.index - 1].id;   // the same rule, edited
            rules_[s.index - 1] = r;
        }
        registerHotKeys();
        break;
    case K::addRule:
        rules_.push_back(parseRule(s.text));
        registerHotKeys();
        break;
    case K::removeRule:
        if (s.index > rules_.size()) throw ScriptError("no rule " + std::to_string(s.index) + " in step '" + s.source + "'");
        rules_.erase(rules_.begin() + static_cast<std::ptrdiff_t>(s.index - 1));
        registerHotKeys();
        break;
    case K::pause:
        features_.setPauseScopeInMemory(s.flag ? PauseScope::all : PauseScope::launcher);
        paused_ = true;
        registerHotKeys();
        break;
    case K::resume:
        paused_ = false;
        registerHotKeys();
        break;
    case K::recordStart:
    case K::recordStop:
        recording_ = s.kind == K::recordStart;
        registerHotKeys();
        break;
    case K::permissionOn:
    case K::permissionOff:
        desktop_.permissions.set(platform::Permission::accessibility, s.kind == K::permissionOn);
        registerHotKeys();
        break;
    case K::tapRefuse: desktop_.refuseTaps = true; break;
    case K::tapAllow:
        desktop_.refuseTaps = false;
        registerHotKeys();
        break;
    case K::tapDisable:
        for (std::size_t i = 0; i < desktop_.tapCount(); ++i) desktop_.disableTap(i, s.flag);
        break;
    }
    settle();
}

ScenarioResult ScenarioRunner::run(std::string_view script) {
    const std::vector<Step> steps = parseScript(script);
    const std::size_t from = desktop_.journal.size();
    const TimePoint started = clock_.now();
    const auto front = desktop_.workspace.frontmostApplication();
    Transcript transcript(front ? front->bundleID : std::string{});

    for (const Step& s : steps) perform(s);
    // A script ends with every physical key up and every pending timer run.
    const auto held = desktop_.keysDown();
    for (auto it = held.rbegin(); it != held.rend(); ++it) {
        desktop_.release(*it);
        settle();
    }
    clock_.runUntilIdle(options_.idleLimit);

    ScenarioResult result;
    for (std::size_t i = from; i < desktop_.journal.size(); ++i) {
        transcript.add(desktop_.journal[i], result.tokens);
        result.times.resize(result.tokens.size(), (desktop_.journal[i].time - started) * 1000.0);
    }

    // Whatever the program pressed must have been released again (by itself or by the key's own up).
    std::set<std::int64_t> down;
    for (std::size_t i = from; i < desktop_.journal.size(); ++i) {
        const auto& h = desktop_.journal[i];
        if (h.kind != platform::Happening::Kind::input || !h.record.event.unicodeText.empty()) continue;
        const auto& e = h.record.event;
        if (e.type == platform::EventType::keyDown && h.record.marked) down.insert(e.keyCode);
        if (e.type == platform::EventType::keyUp) down.erase(e.keyCode);
    }
    for (std::int64_t code : down) {
        result.tokens.push_back("!down:" + KeyCode::name(code));
        result.times.push_back((clock_.now() - started) * 1000.0);
    }
    return result;
}

std::string ScenarioResult::text() const {
    std::string out;
    for (const auto& t : tokens) out += (out.empty() ? "" : " ") + t;
    return out;
}

std::string ScenarioResult::timedText() const {
    std::string out;
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        const double ms = i < times.size() ? times[i] : 0;
        // A script may wait longer than a long long of milliseconds holds.
        const auto whole = truncatedInteger<long long>(ms + 0.5);
        out += (out.empty() ? "" : " ") + tokens[i] + "@" + (whole ? std::to_string(*whole) : formatNumber(std::round(ms), 0));
    }
    return out;
}

std::vector<RemapRule> ScenarioRunner::compactRules(std::string_view text) {
    std::vector<RemapRule> out;
    std::size_t start = 0;
    while (start <= text.size()) {
        auto end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
        while (!line.empty() && (line.back() == ' ' || line.back() == '\t' || line.back() == '\r')) line.remove_suffix(1);
        if (!line.empty() && line.front() != '#') out.push_back(parseRule(line));
        start = end + 1;
    }
    return out;
}

std::vector<RemapRule> ScenarioRunner::readRules(std::string_view json) { return decodeRulesDocument(json); }

std::vector<LaunchEntry> ScenarioRunner::readEntries(std::string_view json) {
    return decodeJson<std::vector<LaunchEntry>>(json);
}

std::string ScenarioRunner::play(std::string_view rules, std::string_view script, ScenarioOptions options) {
    ScenarioRunner runner(compactRules(rules), {}, std::move(options));
    return runner.run(script).text();
}

} // namespace varnok::scenario
