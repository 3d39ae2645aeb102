/*
 * Compiles the remap rules into look-up tables by key code, picks the rule for a key event, and
 * starts, drains and removes the session tap. configure fills rules_ and facts_ in step, with
 * nearKeys_ and farKeys_ holding positions in both, and the look-ups return pointers into rules_,
 * which hold only until the next configure. Keys in use live in active_, layerHeld_ and the four
 * pending slots, which outlast a change of rules. When such a key is let go early, swallowUp_
 * records the key up still owed, and the tap stays until that set is empty.
 */
#include "keyboard/KeyTap.h"

#include "platform/KeyCodes.h"

#include "platform/Permissions.h"
#include "platform/UserDefaults.h"
#include "platform/Workspace.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <set>

namespace varnok {

namespace {

KeyTap* sharedTap = nullptr;

// Stands for an unknown front application, and is also passed for rules that do not depend on one.
constexpr std::optional<std::string_view> kNoFront;

// One modifier outweighs scope and keyboard type together: two required bits alone score 8, one
// bit with both extras scores 4 + 2 + 1 = 7.
int score(const RemapRule& r) {
    return 4 * std::popcount(r.requiredMods) + (r.appScope != AppScope::all ? 2 : 0) + (r.keyboardType ? 1 : 0);
}

} // namespace

// ---- companions ------------------------------------------------------------------------------

const std::array<std::int64_t, 20>& DrawKeyPass::fKeys() { return KeyCode::fKeys; }

// A rule of the overlay itself, Caps Lock and the F keys are refused whatever the flags. Control
// or option refuses too, and command passes only with codes 6 and 1; shift and fn are not looked
// at.
bool DrawKeyPass::shouldPass(std::int64_t code, std::uint64_t flags, bool isPresentRule) {
    if (isPresentRule || code == KeyCode::capsLock || KeyCode::isFKey(code)) return false;
    if (flags & (platform::EventFlags::control | platform::EventFlags::option)) return false;
    return (flags & platform::EventFlags::command) == 0 || code == 6 || code == 1;
}

// Counts names, not devices: two keyboards called "A" and one without a name give 1.
int Keyboards::connectedKinds(const std::optional<std::vector<std::string>>& productNames) {
    if (!productNames) return 0;
    std::set<std::string> kinds;
    for (const auto& name : *productNames)
        if (!name.empty()) kinds.insert(name);
    return static_cast<int>(kinds.size());
}

int Keyboards::connectedKinds(const platform::EventTaps& taps) { return connectedKinds(taps.attachedKeyboards()); }

// ---- the tap ---------------------------------------------------------------------------------

KeyTap::KeyTap(const platform::Platform& platform, KeyTapLinks links)
    : platform_(platform), links_(std::move(links)), corner_(platform) {}

KeyTap::~KeyTap() {
    guard_.end();
    for (auto* p : {&pTapHold_, &pDouble_, &pSim_, &pLong_}) cancel(*p);
    lastAloneExpiry_.cancel();
    // Only if it still points here, so destroying an old tap does not unhook one installed after
    // it.
    if (sharedTap == this) sharedTap = nullptr;
}

KeyTap* KeyTap::shared() { return sharedTap; }
void KeyTap::install(KeyTap* tap) { sharedTap = tap; }

KeyCombo KeyTap::combo(std::int64_t code, std::uint64_t f) {
    std::uint32_t mods = 0;
    if (f & platform::EventFlags::shift) mods |= KeyCombo::shift;
    if (f & platform::EventFlags::command) mods |= KeyCombo::command;
    if (f & platform::EventFlags::option) mods |= KeyCombo::option;
    if (f & platform::EventFlags::control) mods |= KeyCombo::control;
    // Keys that carry the fn flag by themselves would otherwise never equal a combination stored
    // without fn.
    if ((f & platform::EventFlags::function) && !KeyCode::carriesFn(code)) mods |= KeyCombo::fn;
    return KeyCombo{static_cast<std::uint32_t>(code), mods};
}

// secondCode is read only for simultaneous rules; for other triggers it has no say.
bool KeyTap::usesCaps(const std::vector<RemapRule>& rules) {
    return std::any_of(rules.begin(), rules.end(), [](const RemapRule& r) {
        return r.enabled && (r.fromCode == KeyCode::capsLock || (r.trigger == RemapTrigger::simultaneous && r.secondCode == KeyCode::capsLock));
    });
}

// The integer is tried only when no double is found. Zero or a negative value falls back to the
// default.
double KeyTap::tapInterval() const {
    if (platform_.defaults) {
        auto v = platform_.defaults->doubleValue(tapIntervalKey);
        if (!v) {
            if (auto i = platform_.defaults->integer(tapIntervalKey)) v = static_cast<double>(*i);
        }
        if (v && *v > 0) return *v;
    }
    return defaultTapInterval;
}

// Rebuilds the tables first, then settles what the old rules had begun, then keeps, creates or
// stops the tap. Active and pending entries hold their own counted references, so clearing rules_
// does not take a rule away from a key still using it.
bool KeyTap::configure(const std::unordered_set<KeyCombo>& fnCombos, const std::unordered_set<KeyCombo>& allCombos,
                       const std::vector<RemapRule>& rules) {
    fnCombos_ = fnCombos;
    allCombos_ = allCombos;

    // A platform without a permissions service counts as trusted.
    const bool trusted = !platform_.permissions || platform_.permissions->accessibilityTrusted();
    rules_.clear();
    facts_.clear();
    for (auto& list : nearKeys_) list.clear();
    farKeys_.clear();
    layersUsed_ = 0;
    if (trusted) {
        for (const auto& r : rules) {
            if (!r.enabled || !r.isValid()) continue;
            // Counts kept rules only, so it differs from the position in the argument once a rule
            // has been skipped. It must index rules_ and facts_ alike.
            const auto index = static_cast<std::uint32_t>(rules_.size());
            rules_.push_back(RulePtr::make(r));
            // A scope with an empty application list counts as no scope, as it does in applies and
            // takenKeys.
            const bool plain = !r.anySide && !r.keyboardType && (r.appScope == AppScope::all || r.apps.empty());
            facts_.push_back(RuleFacts{r.fromCode, r.trigger == RemapTrigger::simultaneous ? r.secondCode : r.fromCode,
                                       r.requiredMods, r.trigger, plain, score(r)});
            keyRules(r.fromCode).push_back(index);
            if (r.trigger == RemapTrigger::simultaneous) keyRules(r.secondCode).push_back(index);
            layersUsed_ |= r.requiredMods & SideMod::layers;
        }
    }

    // Rules are compared by id, not content: an edited rule with the same id lets a running action
    // finish with its old copy, while a disabled one counts as removed.
    std::unordered_set<Uuid> kept;
    for (const auto& r : rules_) kept.insert(r->id);
    auto gone = [&](const RulePtr& r) { return r && !kept.contains(r->id); };

    // A decision waiting on a removed rule still resolves as its timers and keys decide, so the
    // user's key is not lost; without the permission it resolves now, while posting still reaches
    // the application and before the tap stops seeing the key.
    for (auto* p : {&pSim_, &pTapHold_, &pDouble_, &pLong_}) {
        if (!*p || (!gone((*p)->rule) && !gone((*p)->single) && !gone((*p)->dbl))) continue;
        (*p)->orphan = true;
        if (!trusted) resolveGone(*p);
    }

    // What a removed rule began ends now. The key's own up is swallowed when its down was; a
    // modifier's down that reached the application gets its up there too.
    for (auto it = active_.begin(); it != active_.end();) {
        if (!gone(it->second.rule)) {
            ++it;
            continue;
        }
        // Copied and erased before end runs, so heldFlags no longer includes this entry's
        // modifiers while its target is being released.
        const Active entry = it->second;
        const auto code = it->first;
        it = active_.erase(it);
        const auto trigger = entry.rule->trigger;
        end(entry.target(), trigger == RemapTrigger::hold || trigger == RemapTrigger::tapHold || entry.holdPart);
        // A decision still waiting for the key takes its up itself.
        const bool waiting = (pTapHold_ && pTapHold_->code == code) || (pLong_ && pLong_->code == code);
        if (!entry.passed && !waiting) swallowUp_.insert(code);
    }
    for (auto it = layerHeld_.begin(); it != layerHeld_.end();) {
        // A held layer key stays only while some kept rule still requires its layer; a code
        // without a layer yields 0 and goes.
        if (layersUsed_ & SideMod::layerForCode(static_cast<std::uint32_t>(it->first)).value_or(0)) {
            ++it;
            continue;
        }
        swallowUp_.insert(it->first);
        it = layerHeld_.erase(it);
    }

    // Without the permission the tap sees no more ups: none can be owed.
    if (!trusted) swallowUp_.clear();
    stopWhenSettled_ = false;
    if (fnCombos_.empty() && rules_.empty()) {
        // A waiting decision still needs the tap to see its key, so the stop is put off until
        // stopIfSettled finds nothing pending.
        if (tap_ && anyPending()) {
            stopWhenSettled_ = true;
            draining_ = false;
            tap_->setEnabled(true);
            return true;
        }
        stop();
        return true;
    }
    // New work cancels a drain in progress, and the existing tap is reused with a fresh key list.
    draining_ = false;
    if (tap_) {
        tap_->takeKeys(takenKeys());
        tap_->setEnabled(true);
        return true;
    }
    if (!platform_.eventTaps) return false;
    toldWaiting_ = false;   // a new tap holds nothing
    tap_ = platform_.eventTaps->createSessionTap(eventMask, true, false, [this](platform::Event& e) {
        // The tap is told after the event is handled, so it hears of the state this event left
        // behind.
        const bool pass = handle(e);
        tellWaiting();
        return pass;
    });
    // The rules stay loaded after a failure, and the next configure that needs a tap tries to
    // create it again.
    if (!tap_) return false;
    tap_->takeKeys(takenKeys());
    tap_->setEnabled(true);
    return true;
}

std::vector<platform::TakenKey> KeyTap::takenKeys() const {
    using Where = platform::TakenKey::Where;
    std::vector<platform::TakenKey> keys;
    auto everywhere = [&keys](std::int64_t code) { keys.push_back({code, Where::everywhere, {}}); };
    for (const auto& r : rules_) {
        platform::TakenKey k{r->fromCode, Where::everywhere, {}};
        if (r->appScope != AppScope::all && !r->apps.empty()) {
            k.where = r->appScope == AppScope::only ? Where::only : Where::except;
            k.apps = r->apps;
        }
        // Copies k.apps before k is moved below; the other order would give the second key an
        // empty application list.
        if (r->trigger == RemapTrigger::simultaneous) keys.push_back({r->secondCode, k.where, k.apps});
        keys.push_back(std::move(k));
    }
    // Caps Lock comes as F18 while mapped.
    for (const auto& r : rules_)
        if (r->fromCode == KeyCode::capsLock || (r->trigger == RemapTrigger::simultaneous && r->secondCode == KeyCode::capsLock)) {
            everywhere(KeyCode::f18);
            break;
        }
    // Finds the layer keys by testing each code below 512 for a layer bit that some rule requires.
    for (std::int64_t code = 0; code < static_cast<std::int64_t>(kNearKeys); ++code)
        if (layersUsed_ & SideMod::layerForCode(static_cast<std::uint32_t>(code)).value_or(0)) everywhere(code);
    for (const auto& c : fnCombos_) everywhere(c.keyCode);
    return keys;
}

void KeyTap::endAll() {
    // Takes the first entry afresh each round instead of iterating, so nothing end does to the
    // list can leave a stale iterator.
    while (!active_.empty()) {
        auto it = active_.begin();
        const Active entry = it->second;
        const auto code = it->first;
        active_.erase(it);
        const auto trigger = entry.rule->trigger;
        end(entry.target(), trigger == RemapTrigger::hold || trigger == RemapTrigger::tapHold || entry.holdPart);
        if (!entry.passed) swallowUp_.insert(code);
    }
}

// Every owed key up has to be collected before swallowUp_ is tested, since that test decides
// whether the tap goes now or drains. With a remapped key still down, its code is in the set and
// the tap stays until the up arrives.
void KeyTap::stop() {
    endAll();
    for (const auto& [code, key] : layerHeld_) swallowUp_.insert(code);
    layerHeld_.clear();
    for (auto* p : {&pTapHold_, &pDouble_, &pSim_, &pLong_}) {
        // A decision whose key is already up owes nothing; adding its code would swallow the up of
        // a later press.
        if (*p && !(*p)->released) swallowUp_.insert((*p)->code);
        cancel(*p);
    }
    if (swallowUp_.empty()) {
        tap_.reset();
        passedDown_.reset();   // unseen from now on
        draining_ = false;
    } else if (tap_) {
        // Keep listening only for the ups still owed; the tap goes once they have come.
        draining_ = true;
    }
}

void KeyTap::releaseIfDrained() {
    if (!draining_ || !swallowUp_.empty()) return;
    later(guard_.wrap([this] {
        // Checked again because configure may have brought new rules between the posting and this
        // call.
        if (draining_ && swallowUp_.empty() && rules_.empty() && fnCombos_.empty()) {
            tap_.reset();
            passedDown_.reset();
            draining_ = false;
        }
    }));
}

void KeyTap::stopIfSettled() {
    if (!stopWhenSettled_ || anyPending()) return;
    stopWhenSettled_ = false;
    // Not from inside the callback of the tap it removes.
    later(guard_.wrap([this] {
        // By now a new configuration or a new decision may need the tap, so both are tested again.
        if (rules_.empty() && fnCombos_.empty() && !anyPending()) stop();
    }));
}

void KeyTap::noteClickFromWindowDrag() {
    aloneUsed_ = true;
    for (auto& [code, key] : layerHeld_) key.used = true;
}

void KeyTap::tellWaiting() {
    // A held modifier rule changes the keys typed under it, which a modifier that passed cannot hold.
    const bool waiting = anyPending() || heldFlags() != 0;
    // Told of changes only: most key events change nothing, and each would pay the call.
    if (!tap_ || waiting == toldWaiting_) return;
    toldWaiting_ = waiting;
    tap_->holdKeys(waiting);
}

void KeyTap::later(std::function<void()> fn) {
    // Without a scheduler the function is not run at all.
    if (platform_.scheduler) platform_.scheduler->post(std::move(fn));
}

// ---- choosing a rule -------------------------------------------------------------------------

const std::optional<std::string>& KeyTap::front() {
    // A separate flag, because an empty front_ is a valid answer and must not cause a second read
    // within the event.
    if (!frontRead_) {
        frontRead_ = true;
        if (platform_.workspace) {
            front_ = platform_.workspace->frontmostBundleID();
        } else {
            front_.reset();
        }
    }
    return front_;
}

bool KeyTap::applies(const RemapRule& r, std::int64_t keyboard) {
    // Only a scoped rule needs the front application.
    const bool needsFront = r.appScope != AppScope::all && !r.apps.empty();
    if (!needsFront) return r.applies(kNoFront, keyboard);
    const auto& f = front();
    return r.applies(f ? std::optional<std::string_view>(*f) : kNoFront, keyboard);
}

// May add an empty list for a far code, so it serves configure only; look-ups go through
// farRulesFor, which leaves the map as it is. Negative codes go to the map too.
std::vector<std::uint32_t>& KeyTap::keyRules(std::int64_t code) {
    if (code >= 0 && code < static_cast<std::int64_t>(kNearKeys)) return nearKeys_[static_cast<std::size_t>(code)];
    return farKeys_[code];
}

std::span<const std::uint32_t> KeyTap::farRulesFor(std::int64_t code) const {
    auto found = farKeys_.find(code);
    if (found == farKeys_.end()) return {};
    return found->second;
}

KeyTap::Candidates KeyTap::candidates(std::int64_t code, std::uint64_t f, std::int64_t keyboard) {
    Candidates c;
    for (auto index : rulesFor(code)) {
        const RuleFacts& facts = facts_[index];
        const RulePtr& p = rules_[index];
        if (facts.trigger == RemapTrigger::simultaneous) {
            // The first matching pair in list order is kept, whatever its score.
            if (!c.pair && (facts.from == code || facts.second == code) && matches(facts, *p, f, code, keyboard))
                c.pair = &p;
            // A simultaneous rule is listed under both keys but competes in best only under its
            // first.
            if (facts.from != code) continue;
        } else if (facts.from != code) {
            continue;
        }
        const auto t = static_cast<std::size_t>(facts.trigger);
        if (t >= c.best.size() || !matches(facts, *p, f, code, keyboard)) continue;
        const int s = facts.score;
        // The found bit is tested first because score[t] holds no value until then. The strict
        // comparison leaves a tie with the earlier rule.
        if (!(c.found & bit(facts.trigger)) || s > c.score[t]) {
            c.best[t] = &p;
            c.score[t] = s;
            c.found |= bit(facts.trigger);
        }
    }
    return c;
}

// Simultaneous rules count here only under their first key. Starting at -1 lets a rule without
// modifiers, scope or keyboard type, which scores 0, still be chosen.
const KeyTap::RulePtr* KeyTap::rule(std::int64_t code, std::uint64_t f, std::int64_t keyboard, TriggerSet triggers) {
    const RulePtr* best = nullptr;
    int bestScore = -1;
    for (auto index : rulesFor(code)) {
        const RuleFacts& facts = facts_[index];
        if (facts.from != code || !(triggers & bit(facts.trigger))) continue;
        const RulePtr& p = rules_[index];
        if (!matches(facts, *p, f, code, keyboard)) continue;
        if (facts.score > bestScore) {
            best = &p;
            bestScore = facts.score;
        }
    }
    return best;
}

// Matches a key typed while a rule holds modifiers down, which the event's own flags may not show.
// With a hyper key held, a press rule on J requiring ⌃⌥⇧⌘ can be found although J arrives without
// flags. Only anySide press rules that require a modifier are considered.
const KeyTap::RulePtr* KeyTap::heldRule(std::int64_t code, std::uint64_t f, std::int64_t keyboard) {
    const std::uint64_t h = heldFlags();
    if (h == 0) return nullptr;
    // modsMatch may ask for a side, and a modifier held by a rule has none, so it is presented as
    // the left one.
    std::uint64_t sides = 0;
    if (h & platform::EventFlags::control) sides |= SideMod::lctrl;
    if (h & platform::EventFlags::shift) sides |= SideMod::lshift;
    if (h & platform::EventFlags::option) sides |= SideMod::lopt;
    if (h & platform::EventFlags::command) sides |= SideMod::lcmd;
    const std::uint64_t a = f | sides | h;
    // A launcher combination comes before a rule: if the key with the held modifiers is one, no
    // rule is returned.
    if (!allCombos_.empty() && allCombos_.contains(combo(code, a))) return nullptr;
    const RulePtr* best = nullptr;
    int bestScore = -1;
    for (auto index : rulesFor(code)) {
        const RulePtr& p = rules_[index];
        const RemapRule& r = *p;
        if (r.fromCode != code || r.trigger != RemapTrigger::press || !r.anySide || r.requiredMods == 0) continue;
        if (!r.modsMatch(a, code) || !applies(r, keyboard)) continue;
        if (const int s = facts_[index].score; s > bestScore) {
            best = &p;
            bestScore = s;
        }
    }
    return best;
}

} // namespace varnok
