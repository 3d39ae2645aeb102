/*
 * Runs a scripted user session against a simulated desktop and a Core built over it, and turns the
 * desktop's journal into tokens. The constructor prepares the desktop before building Core, then
 * installs callbacks that write notes; run parses the script, gives each step to perform, lets go
 * of whatever is still held and reads the journal back. Events, hand-offs and notes share that one
 * journal, so their order is kept. A step that changes the rules, the pause, recording or the
 * permission has to call registerHotKeys afterwards. Presses and releases that do not pair up
 * become extra tokens at the end.
 */
#include "tools/scenario/ScenarioRunner.h"

#include "base/Json.h"
#include "base/Numbers.h"
#include "base/Text.h"
#include "keyboard/Accessibility.h"
#include "keyboard/RegistrationPlan.h"
#include "platform/KeyCodes.h"
#include "tools/scenario/RuleShorthand.h"
#include "tools/scenario/Transcript.h"
#include "window/WindowDrag.h"

#include <cstdlib>
#include <map>
#include <set>
#include <unistd.h>

namespace varnok::scenario {

namespace {

// mkdtemp overwrites the X's in place, so the pattern has to be a writable string of our own; the
// returned pointer is into it and is copied into the path before it goes.
std::filesystem::path privateFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "varnok-sim-XXXXXX").string();
    if (char* made = ::mkdtemp(pattern.data())) return made;   // mode 0700
    throw std::runtime_error("cannot create a private working folder");
}

// What an application was left believing, from the events that reached it: a key or button the
// program pressed and never released ("!down:"), a down of the user's that passed whose up never
// came ("!held:"), an up without its down ("!up:"). Buttons read "left-button" and so on.
std::vector<std::string> unbalanced(const std::vector<platform::Happening>& journal, std::size_t from,
                                    std::multiset<std::string> unseenUps) {
    using platform::EventType;
    // Outstanding presses of one name. marked comes from the latest press and decides between
    // "!down:" and "!held:".
    struct Down {
        int count = 0;
        bool marked = false;
    };
    std::map<std::string, Down> down;
    std::vector<std::string> out;
    // An up first cancels a counted down, then uses up one entry of unseenUps, and only then is
    // reported. Erasing by iterator removes a single entry, so a name listed once excuses one up,
    // not every later one.
    auto press = [&](const std::string& name, bool isDown, bool marked) {
        Down& d = down[name];
        if (isDown) {
            ++d.count;
            d.marked = marked;
        } else if (d.count > 0) {
            --d.count;
        } else if (auto it = unseenUps.find(name); it != unseenUps.end()) {
            unseenUps.erase(it);
        } else {
            out.push_back("!up:" + name);
        }
    };
    for (std::size_t i = from; i < journal.size(); ++i) {
        const auto& h = journal[i];
        if (h.kind != platform::Happening::Kind::input) continue;
        const auto& e = h.record.event;
        const bool marked = h.record.marked;
        switch (e.type) {
        case EventType::keyDown:
            // Events that carry text are left out of the balance, on the up side too. Autorepeats
            // are not new presses: down, repeat, up would otherwise leave a count of 1 and report
            // a key that was released.
            if (e.unicodeText.empty() && !e.autorepeat) press(KeyCode::name(e.keyCode), true, marked);
            break;
        case EventType::keyUp:
            if (e.unicodeText.empty()) press(KeyCode::name(e.keyCode), false, marked);
            break;
        case EventType::flagsChanged:
            // A modifier has no down or up event of its own; whether its side's bit is set in the
            // flags tells which it was. The "-flag" suffix keeps this count apart from keyDown
            // events of the same name, and fn is not tracked.
            if (auto bit = SideMod::bitForCode(static_cast<std::uint32_t>(e.keyCode)); bit && *bit != SideMod::fn)
                press(KeyCode::name(e.keyCode) + "-flag", (e.flags & *bit) != 0, marked);
            break;
        case EventType::leftMouseDown:
        case EventType::rightMouseDown:
        case EventType::otherMouseDown:
        case EventType::leftMouseUp:
        case EventType::rightMouseUp:
        case EventType::otherMouseUp: {
            const bool isDown = e.type == EventType::leftMouseDown || e.type == EventType::rightMouseDown ||
                                e.type == EventType::otherMouseDown;
            press(buttonName(e.mouseButton) + "-button", isDown, marked);
            break;
        }
        default:
            break;
        }
    }
    // What is still counted here was never released. The map yields names in sorted order, so the
    // tokens do not depend on the order of the presses.
    for (const auto& [name, d] : down) {
        if (d.count <= 0) continue;
        std::string shown = name;
        if (shown.ends_with("-flag")) shown.resize(shown.size() - 5);
        out.push_back((d.marked ? "!down:" : "!held:") + shown);
    }
    return out;
}

std::string rectText(const platform::Rect& r) {
    return formatNumber(r.x, 2) + "," + formatNumber(r.y, 2) + "," + formatNumber(r.width, 2) + "," + formatNumber(r.height, 2);
}

} // namespace

// The window drag over the runner's desktop, with panels that only keep what they show.
struct ScenarioRunner::WindowRig {
    // Members are initialised in the order declared, so snaps, preview and outline exist before
    // drag is given them, and they outlive it. The starting frames are stored here so that
    // noteWindows reports only windows that change later.
    WindowRig(ScenarioRunner& r, const WindowSettings& settings)
        : snaps(std::make_shared<SnapMemory>(r.desktop().axWindows)),
          drag(WindowDrag::Services{r.clock_, r.desktop(), r.desktop().permissions, r.desktop().axWindows,
                                    r.desktop().workspace, r.desktop().screens, r.desktop().ownWindows, snaps, preview,
                                    outline, [&r] { r.engines().keyTap.noteClickFromWindowDrag(); },
                                    [&r] { return r.options_.drawing; }, "varnok-sim.window", KeyTap::mark}) {
        if (!drag.configure(settings)) r.note("window:notConfigured");
        for (auto w : r.desktop().axWindows.windows()) frames[w] = r.desktop().axWindows.window(w)->frame;
    }
    std::shared_ptr<SnapMemory> snaps;
    KeptPanel preview;
    KeptPanel outline;
    WindowDrag drag;
    // The state last written to the journal: each window's frame, the preview and the drag's
    // result. noteWindows compares against these and notes only differences.
    std::map<platform::AXElement, platform::Rect> frames;
    std::optional<platform::Rect> shown;
    std::optional<WindowDrag::Result> result;
};

// The initialiser list relies on the declaration order in the class: the folder and the clock must
// exist before virtual_, which is built from both.
ScenarioRunner::ScenarioRunner(std::vector<RemapRule> rules, std::vector<LaunchEntry> entries, ScenarioOptions options)
    : root_(privateFolder()),
      options_(std::move(options)),
      virtual_(clock_, root_),
      rules_(std::move(rules)),
      entries_(std::move(entries)) {
    auto& desktop = virtual_.desktop;
    desktop.marker = KeyTap::mark;
    desktop.permissions.set(platform::Permission::accessibility, options_.accessibility);
    if (options_.desktop) options_.desktop->apply(desktop);
    if (options_.tapInterval) virtual_.services.defaults.set(KeyTap::tapIntervalKey, *options_.tapInterval);
    // Checked after the desktop file is applied, so an application that is already there is kept.
    // The editor needs its own set-up call; any other application is installed under its bundle
    // ID.
    if (!desktop.workspace.app(options_.front)) {
        if (options_.front == platform::VirtualDesktop::kEditorBundleID) desktop.addEditor();
        else desktop.workspace.install(options_.front, options_.front, "/Applications/" + options_.front + ".app");
    }
    // Done before Core exists and before the front observer is added, so the first registration is
    // the explicit call further down.
    desktop.workspace.launchNow(options_.front, true);

    // Every hand-off lands in the desktop's journal, in order with the events.
    handoffs_.drawing = options_.drawing;
    handoffs_.sink = [this](const std::string& call) { note("ho:" + call); };
    Core::Options wiring;
    // The plug uses the Core it is handed and not engines(), because core_ stays null until
    // make_unique has returned.
    wiring.features.push_back({"recorded hand-offs", nullptr, [this](Core& core) {
                                   FeaturePlug plug;
                                   plug.handoffs = handoffs_.all();
                                   // Applications with menus take the menu targets' presses.
                                   if (options_.desktop && !options_.desktop->menus.empty()) {
                                       auto menus = std::make_shared<handoff::FrontMenuPress>(core.engines().menus);
                                       plug.handoffs.menus = menus.get();
                                       // handoffs.menus is a raw pointer; the shared owner keeps
                                       // the object behind it alive after this lambda returns.
                                       plug.owner = menus;
                                   }
                                   return plug;
                               }});
    core_ = std::make_unique<Core>(virtual_.platform, std::move(wiring));

    Engines& e = engines();
    // The model would toggle its pause; the runner only notes that the toggle was asked for.
    pauseToggles_ = e.notifications.addObserver(FeatureSwitch::togglePause, [this](const NotificationCenter::UserInfo&) {
        note("note:" + std::string(FeatureSwitch::togglePause));
    });
    e.keyTap.onPress = [this](const KeyCombo& c) { note("launch:" + comboToken(c.keyCode, c.modifiers)); };
    e.hotKeys.onPress = [this](const KeyCombo& c) { note("hotkey:" + comboToken(c.keyCode, c.modifiers)); };
    // The front application is one of the conditions registration is planned from, so each change
    // of it plans again. This is why the front step in perform has no registerHotKeys call of its
    // own.
    desktop.workspace.observeFrontApplication([this](const platform::RunningApp&) { registerHotKeys(); });
    registerHotKeys();
    if (options_.windowSettings) window_ = std::make_unique<WindowRig>(*this, *options_.windowSettings);
    clock_.runPending();
}

// The teardown order matters: the window rig refers to the engines and the subscription to their
// notification center, so both go before Core. The folder is removed after Core, and the
// error_code form keeps a failed removal from throwing out of the destructor.
ScenarioRunner::~ScenarioRunner() {
    window_.reset();
    pauseToggles_ = {};
    core_.reset();
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
}

// Stamps the text with virtual time and appends it to the desktop's journal, where run finds it
// between the events around it.
void ScenarioRunner::note(std::string text) {
    platform::Happening h;
    h.kind = platform::Happening::Kind::note;
    h.time = clock_.now();
    h.text = std::move(text);
    desktop().journal.push_back(std::move(h));
}

// What the central model does whenever rules, entries, the pause, recording or the permission change.
void ScenarioRunner::registerHotKeys() {
    Engines& e = engines();
    // Written first, because KeyConditions::from reads the switches as well as paused_.
    e.switches.paused = paused_;
    const auto conditions = KeyConditions::from(e.switches, paused_, recording_, Accessibility::trusted(desktop().permissions),
                                                desktop().workspace.frontmostBundleID());
    // The plan is made anew from all current rules and entries on each call, not patched.
    // Combinations that were refused and a tap that could not be created are noted, so a scenario
    // can expect them.
    const RegistrationOutcome outcome = carryOut(planRegistration(rules_, entries_, conditions), e.hotKeys, e.keyTap, &e.caps);
    for (const auto& refused : outcome.refused) note("failed:" + comboToken(refused.keyCode, refused.modifiers));
    if (outcome.tapNotCreated) note("tap:notCreated");
}

// Carries out one step, lets pending work run and then notes window changes, so whatever the step
// set off is in the journal before the next one starts. ScriptError for a bad rule position or an
// absent editor is thrown from here, with earlier steps already done.
void ScenarioRunner::perform(const Step& s) {
    using K = Step::Kind;
    // Meaningful for the mouse kinds only; for others code holds a key, a scroll amount or a
    // keyboard type, and this value goes unused.
    auto button = static_cast<platform::MouseButton>(s.code);
    switch (s.kind) {
    case K::press: desktop().press(s.code); break;
    case K::release: desktop().release(s.code); break;
    case K::tap:
        desktop().press(s.code);
        // Pending work from the press runs before the release arrives; click does the same between
        // its two halves.
        settle();
        desktop().release(s.code);
        break;
    case K::repeat: desktop().autoRepeat(s.code); break;
    // Scripts count in milliseconds and the clock in seconds: t:450 advances it by 0.45.
    case K::wait: clock_.advance(s.number / 1000.0); break;
    case K::click:
        desktop().mouseDown(button);
        settle();
        desktop().mouseUp(button);
        break;
    case K::mouseDown:
        // Remembered so that run can release a button the script leaves down. A click releases its
        // own and is not entered.
        buttonsHeld_.insert(button);
        desktop().mouseDown(button);
        break;
    case K::mouseUp:
        buttonsHeld_.erase(button);
        desktop().mouseUp(button);
        break;
    case K::move: desktop().moveMouse({s.number, s.y}); break;
    case K::scroll: desktop().scroll(static_cast<std::int32_t>(s.code), s.flag); break;
    case K::keyboardType: desktop().keyboardType = s.code; break;
    case K::front:
        if (!desktop().workspace.app(s.text)) desktop().workspace.install(s.text, s.text, "/Applications/" + s.text + ".app");
        desktop().workspace.launchNow(s.text, true);
        break;
    case K::setRule:
        // Positions start at 1 and parseScript has refused anything lower, so only the upper end
        // is checked. With three rules, 3 edits rules_[2] and 4 throws.
        if (s.index > rules_.size()) throw ScriptError("no rule " + std::to_string(s.index) + " in step '" + s.source + "'");
        {
            // Parsed into a local first, so a RuleError leaves the existing rule as it was.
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
        // The scope has to be in place before registerHotKeys, which reads the switches to build
        // its conditions.
        engines().switches.setPauseScopeInMemory(s.flag ? PauseScope::all : PauseScope::launcher);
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
    case K::permissionOff:
        // Collected while the permission is still there. Each key goes in under both names
        // unbalanced may look up, the plain one and the "-flag" one; Caps Lock also as F18, the
        // key it arrives as when mapped. An example is a key whose down was swallowed: its up now
        // reaches the application and would otherwise read "!up:".
        for (std::int64_t code : desktop().keysDown()) {
            unseenUps_.insert(KeyCode::name(code));
            unseenUps_.insert(KeyCode::name(code) + "-flag");
            if (code == KeyCode::capsLock) unseenUps_.insert(KeyCode::name(KeyCode::f18));
        }
        // The name must be spelled as unbalanced spells it, or the up is not recognised.
        for (auto b : buttonsHeld_) unseenUps_.insert(buttonName(static_cast<std::int64_t>(b)) + "-button");
        [[fallthrough]];
    case K::permissionOn:
        desktop().permissions.set(platform::Permission::accessibility, s.kind == K::permissionOn);
        registerHotKeys();
        break;
    case K::tapRefuse: desktop().refuseTaps = true; break;
    case K::secureOn: desktop().secureInput = true; break;
    case K::secureOff: desktop().secureInput = false; break;
    case K::tapAllow:
        desktop().refuseTaps = false;
        // Registering again gives the tap a new chance to be created now that refusals are off.
        registerHotKeys();
        break;
    case K::tapDisable:
        for (std::size_t i = 0; i < desktop().tapCount(); ++i) desktop().disableTap(i, s.flag);
        break;
    case K::editorText:
    case K::editorSelect: {
        auto* editor = desktop().editor();
        if (!editor) throw ScriptError("no simulated editor for step '" + s.source + "'");
        if (s.kind == K::editorText) {
            editor->setText(s.text, s.text.size());
        } else {
            const std::string& text = editor->text();
            // Script positions count graphemes while the editor is given byte offsets. In "本文 ここ",
            // where each kanji takes 3 bytes, sel:1,2 becomes select(3, 6).
            const auto at = [&](double n) { return graphemePrefix(text, static_cast<std::size_t>(n)).size(); };
            editor->select(at(s.number), at(s.y));
        }
        break;
    }
    case K::pasteboard: {
        desktop().pasteboard.clearContents();
        platform::PasteboardItem item;
        item.set(platform::PasteboardType::string, s.text);
        desktop().pasteboard.writeItems({item});
        break;
    }
    }
    settle();
    noteWindows();
}

void ScenarioRunner::noteWindows() {
    if (!window_) return;
    auto& ax = desktop().axWindows;
    for (auto w : ax.windows()) {
        const auto now = ax.window(w);
        // A window not seen before gets an empty rectangle here, so its first real frame counts as
        // a change and is noted.
        auto& seen = window_->frames[w];
        if (now->frame == seen) continue;
        seen = now->frame;
        note("frame:" + now->title + "=" + rectText(now->frame));
    }
    if (window_->preview.shown() != window_->shown) {
        window_->shown = window_->preview.shown();
        note("preview:" + (window_->shown ? rectText(*window_->shown) : std::string("none")));
    }
    // An equal result is not noted twice in a row. A reset to none is stored without a note, so
    // the same result after a reset is noted again.
    if (window_->drag.lastResult != window_->result) {
        window_->result = window_->drag.lastResult;
        if (window_->result) note((window_->result->ok ? "result:" : "refused:") + window_->result->text);
    }
}

// The whole script is parsed before the first step, so a malformed step throws with the desktop
// untouched. A runner can play several scripts; rules, pause and desktop carry over from one to
// the next.
ScenarioResult ScenarioRunner::run(std::string_view script) {
    unseenUps_.clear();
    const std::vector<Step> steps = parseScript(script);
    // Entries before this index come from set-up or an earlier run and stay out of this result.
    const std::size_t from = desktop().journal.size();
    const TimePoint started = clock_.now();
    const auto front = desktop().workspace.frontmostApplication();
    Transcript transcript(front ? front->bundleID : std::string{});

    for (const Step& s : steps) perform(s);
    // A script ends with every physical key up and every pending timer run.
    const auto held = desktop().keysDown();
    for (auto it = held.rbegin(); it != held.rend(); ++it) {
        desktop().release(*it);
        settle();
    }
    // The set is moved into a temporary that lives as long as the loop. The clear() afterwards is
    // needed because a moved-from set has no guaranteed contents.
    for (auto b : std::set<platform::MouseButton>(std::move(buttonsHeld_))) {
        desktop().mouseUp(b);
        settle();
    }
    buttonsHeld_.clear();
    // The limit keeps work that reschedules itself forever from hanging the run.
    clock_.runUntilIdle(options_.idleLimit);

    ScenarioResult result;
    for (std::size_t i = from; i < desktop().journal.size(); ++i) {
        transcript.add(desktop().journal[i], result.tokens);
        // One happening may add no token or several. Growing times to the same length gives each
        // new token this happening's time: with 3 tokens before and 5 after, two entries are
        // filled in.
        result.times.resize(result.tokens.size(), (desktop().journal[i].time - started) * 1000.0);
    }

    // The closing tokens describe the final state and belong to no event, so they all carry the
    // end time.
    const double end = (clock_.now() - started) * 1000.0;
    for (std::string& t : unbalanced(desktop().journal, from, std::move(unseenUps_))) {
        result.tokens.push_back(std::move(t));
        result.times.push_back(end);
    }
    if (options_.pasteboard) {
        result.tokens.push_back(token("pb", desktop().pasteboard.string().value_or("")));
        result.times.push_back(end);
    }
    if (options_.editor && desktop().editor()) {
        result.tokens.push_back(token("ed", desktop().editor()->text()));
        result.times.push_back(end);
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
        // Tokens without a recorded time count as 0.
        const double ms = i < times.size() ? times[i] : 0;
        // A script may wait longer than a long long of milliseconds holds.
        const auto whole = truncatedInteger<long long>(ms + 0.5);
        // Adding 0.5 before truncation rounds to the nearest millisecond: 449.6 becomes 450.1 and
        // then 450. A value too large for the integer is printed from the double.
        out += (out.empty() ? "" : " ") + tokens[i] + "@" + (whole ? std::to_string(*whole) : formatNumber(std::round(ms), 0));
    }
    return out;
}

std::vector<RemapRule> ScenarioRunner::compactRules(std::string_view text) {
    std::vector<RemapRule> out;
    std::size_t start = 0;
    // start may equal the size, as after a final newline; that gives an empty line, which is
    // skipped. end + 1 then passes the size and ends the loop.
    while (start <= text.size()) {
        auto end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
        while (!line.empty() && (line.back() == ' ' || line.back() == '\t' || line.back() == '\r')) line.remove_suffix(1);
        // Tested after trimming, so an indented "#" also starts a comment. A RuleError from one
        // line abandons the whole text.
        if (!line.empty() && line.front() != '#') out.push_back(parseRule(line));
        start = end + 1;
    }
    return out;
}

std::vector<RemapRule> ScenarioRunner::readRules(std::string_view json) { return decodeRulesDocument(json); }

std::vector<LaunchEntry> ScenarioRunner::readEntries(std::string_view json) {
    return decodeJson<std::vector<LaunchEntry>>(json);
}

// Each call has a runner, desktop and working folder of its own, so nothing carries over between
// calls. No launcher entries are registered.
std::string ScenarioRunner::play(std::string_view rules, std::string_view script, ScenarioOptions options) {
    ScenarioRunner runner(compactRules(rules), {}, std::move(options));
    return runner.run(script).text();
}

} // namespace varnok::scenario
