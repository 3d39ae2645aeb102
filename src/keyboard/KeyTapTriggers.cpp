// The key handlers: which rule a key takes, the decisions that wait for time or the next key, and
// what becomes of the source key's own events.

#include "keyboard/KeyTap.h"

#include "platform/KeyCodes.h"

namespace varnok {

namespace {

constexpr std::int64_t kF18 = KeyCode::f18;
constexpr std::int64_t kCapsLock = KeyCode::capsLock;

std::uint64_t sideBitForCode(std::int64_t code) {
    if (code < 0 || code > 0xFFFF) return 0;
    return SideMod::bitForCode(static_cast<std::uint32_t>(code)).value_or(0);
}

std::uint64_t layerBitForCode(std::int64_t code) {
    if (code < 0 || code > 0xFFFF) return 0;
    return SideMod::layerForCode(static_cast<std::uint32_t>(code)).value_or(0);
}

bool implicitFn(std::int64_t code) { return KeyCode::carriesFn(code); }

} // namespace

bool KeyTap::holdsState(std::int64_t code) const {
    for (const auto* p : {&pTapHold_, &pDouble_, &pSim_, &pLong_})
        if (*p && (*p)->code == code) return true;
    return active_.contains(code) || swallowUp_.contains(code) || layerHeld_.contains(code);
}

bool KeyTap::capsHeld() const {
    for (const auto* p : {&pTapHold_, &pDouble_, &pSim_, &pLong_})
        if (*p && (*p)->code == kCapsLock && !(*p)->released) return true;
    return active_.contains(kCapsLock) || swallowUp_.contains(kCapsLock) || layerHeld_.contains(kCapsLock);
}

inline void KeyTap::activate(std::int64_t code, RulePtr rule, bool holdPart, bool passed) {
    active_.set(code, Active{std::move(rule), holdPart, passed});
}

std::optional<KeyTap::Pending>& KeyTap::slot(Slot s) {
    switch (s) {
    case Slot::sim: return pSim_;
    case Slot::tapHold: return pTapHold_;
    case Slot::dbl: return pDouble_;
    case Slot::longPress: break;
    }
    return pLong_;
}

void KeyTap::cancel(std::optional<Pending>& p) {
    if (p) p->work.cancel();
    p.reset();
}

KeyTap::Pending KeyTap::take(std::optional<Pending>& p) {
    p->work.cancel();
    Pending out = std::move(*p);
    p.reset();
    return out;
}

Timer KeyTap::schedule(Slot s, double seconds, std::int64_t, std::uint64_t serial) {
    if (!platform_.scheduler) return {};
    // Small enough to sit inside the std::function, so a decision's timer allocates nothing. It needs
    // no guard: the destructor cancels every decision's timer.
    const std::uint64_t ticket = serial << 2 | static_cast<std::uint64_t>(s);
    return platform_.scheduler->after(seconds, [this, ticket] {
        timerFired(static_cast<Slot>(ticket & 3), ticket >> 2);
        tellWaiting();
    });
}

void KeyTap::timerFired(Slot s, std::uint64_t serial) {
    auto& p = slot(s);
    // A superseded decision is not this timer's to take; serials are never reused.
    if (!p || p->serial != serial) return;
    frontRead_ = false;
    switch (s) {
    case Slot::sim: {
        const Pending pending = take(p);
        replay(pending);
        break;
    }
    case Slot::tapHold:
        if (!p->done) {
            p->done = true;
            startHold(*p);
        }
        break;
    case Slot::longPress:
        if (!p->done) {
            p->done = true;
            const RulePtr rule = p->rule;
            fire(rule->target);
        }
        break;
    case Slot::dbl: {
        const Pending pending = take(p);
        resolveSingle(pending);
        break;
    }
    }
    stopIfSettled();
}

void KeyTap::startDouble(Pending p) {
    supersede(pDouble_, p.code);
    p.serial = ++serial_;
    p.work = schedule(Slot::dbl, tapInterval(), p.code, p.serial);
    pDouble_ = std::move(p);
}

void KeyTap::resolveSingle(const Pending& p) {
    if (p.single) {
        fire(p.single->target);
        if (!p.released) swallowUp_.insert(p.code);
    } else {
        replay(p);
    }
}

void KeyTap::replay(const Pending& p) {
    if (p.raw == kF18 && capsApplied()) {
        // Caps Lock is never typed as F18; a key still held owes nothing to the application.
        if (!p.released) swallowUp_.insert(p.code);
        return;
    }
    postKeyEvent(platform::EventType::keyDown, p.raw, p.flags, p.keyboard);
    if (p.released) {
        postKeyEvent(platform::EventType::keyUp, p.raw, p.flags, p.keyboard);
    } else if (p.raw >= 0 && p.raw < static_cast<std::int64_t>(passedDown_.size())) {
        // The key is still held: its repeats and its own up now belong to the application.
        passedDown_.set(static_cast<std::size_t>(p.raw));
    }
}

// A newer decision takes the slot: the key the old one swallowed still has its up swallowed.
void KeyTap::supersede(std::optional<Pending>& p, std::int64_t code) {
    if (p && p->code != code && !p->released && !active_.contains(p->code)) swallowUp_.insert(p->code);
    cancel(p);
}

// Another key's down (or a layer key's tap) decides what still waits, in the key-down order.
void KeyTap::resolveOthers(std::int64_t code) {
    if (pSim_ && pSim_->code != code) {
        const Pending first = take(pSim_);
        replay(first);
    }
    if (pTapHold_ && pTapHold_->code != code && !pTapHold_->done) {
        pTapHold_->work.cancel();
        pTapHold_->done = true;
        // A hold already in force (modifiers from the down on) has nothing to begin.
        if (!active_.contains(pTapHold_->code)) {
            const Pending p = *pTapHold_;
            startHold(p);
        }
    }
    if (pDouble_ && pDouble_->code != code) {
        const Pending p = take(pDouble_);
        resolveSingle(p);
    }
    if (pLong_ && pLong_->code != code && !pLong_->done) {
        const Pending p = take(pLong_);
        resolveSingle(p);
    }
}

// The decision's rule went away and it cannot wait: it resolves now as its timer would have. A
// replayed key that is still held is released at once and its own up swallowed, as for a rule that
// goes while in force.
void KeyTap::resolveGone(std::optional<Pending>& slotted) {
    Pending p = *slotted;
    const bool tapHold = &slotted == &pTapHold_;
    const bool longPress = &slotted == &pLong_;
    cancel(slotted);
    if (tapHold) {
        if (!p.done) startHold(p);
        if (!active_.contains(p.code) && !p.released) swallowUp_.insert(p.code);
        return;
    }
    if (longPress) {
        if (!p.done) fire(p.rule->target);
        if (!p.released) swallowUp_.insert(p.code);
        return;
    }
    const bool held = !p.released;
    p.released = true;
    if (&slotted == &pDouble_ && p.single) {
        fire(p.single->target);
    } else {
        replay(p);
    }
    if (held) swallowUp_.insert(p.code);
}

void KeyTap::startHold(const Pending& p) {
    if (active_.contains(p.code)) return;
    if (p.orphan) {
        // No rule holds it in force any more: what it begins ends at once.
        begin(p.rule->holdTarget, true);
        end(p.rule->holdTarget, true);
        return;
    }
    activate(p.code, p.rule, true);
    begin(p.rule->holdTarget, true);
}

void KeyTap::aloneTap(std::int64_t code, const RulePtr* single, const RulePtr* dbl) {
    const TimePoint now = platform_.scheduler ? platform_.scheduler->now() : 0;
    // With a scheduler the expiry timer decides "within the tap interval", exactly as the key
    // double's timer does; a second tap at the interval itself comes after it.
    const bool within = lastAloneTap_ && (platform_.scheduler || now - lastAloneTap_->at < tapInterval());
    if (dbl && within && lastAloneTap_->code == code) {
        lastAloneTap_.reset();
        lastAloneExpiry_.cancel();
        const RulePtr rule = *dbl;
        fire(rule->target);
        return;
    }
    const bool hasDouble = dbl != nullptr;
    if (single) {
        const RulePtr rule = *single;
        fire(rule->target);
    }
    lastAloneExpiry_.cancel();
    if (hasDouble) {
        lastAloneTap_ = Moment{code, now};
        if (platform_.scheduler) {
            lastAloneExpiry_ = platform_.scheduler->after(tapInterval(), guard_.wrap([this] { lastAloneTap_.reset(); }));
        }
    } else {
        lastAloneTap_.reset();
    }
}

void KeyTap::layerTap(std::int64_t code, const LayerKey& key, std::int64_t keyboard) {
    // The tap acts as a key down would: what another key waits for is decided first.
    resolveOthers(code);
    std::uint64_t f = key.flags;
    if (implicitFn(code)) f &= ~platform::EventFlags::function;
    const RulePtr* press = rule(code, f, keyboard, bit(RemapTrigger::press));
    const RulePtr* dbl = rule(code, f, keyboard, bit(RemapTrigger::double_));
    if (!dbl) {
        if (press) {
            const RulePtr r = *press;
            fire(r->target);
        } else {
            postKeyEvent(platform::EventType::keyDown, key.raw, key.flags, keyboard);
            postKeyEvent(platform::EventType::keyUp, key.raw, key.flags, keyboard);
        }
        return;
    }
    if (pDouble_ && pDouble_->code == code) {
        const RulePtr r = *dbl;
        cancel(pDouble_);
        fire(r->target);
        return;
    }
    Pending p;
    p.code = code;
    p.raw = key.raw;
    p.flags = key.flags;
    p.keyboard = keyboard;
    p.rule = *dbl;
    if (press) p.single = *press;
    p.released = true;
    startDouble(std::move(p));
}

// ---- modifier keys -------------------------------------------------------------------------

bool KeyTap::modifierChanged(std::int64_t code, platform::Event& event) {
    const std::uint64_t own = sideBitForCode(code);
    if (own == 0) return true;
    const bool down = (event.flags & own) != 0;
    const std::int64_t kb = event.keyboardType;
    const TimePoint now = platform_.scheduler ? platform_.scheduler->now() : 0;

    const RulePtr* lone = rule(code, event.flags | own, kb, bit(RemapTrigger::alone) | bit(RemapTrigger::tapHold));
    const RulePtr* dbl = rule(code, event.flags | own, kb, bit(RemapTrigger::double_));

    if (!lone && !dbl) {
        if (aloneDown_ && aloneDown_->code != code) aloneUsed_ = true;
        if (down) {
            const RulePtr* r = rule(code, event.flags, kb, bit(RemapTrigger::press) | bit(RemapTrigger::hold));
            if (!r) return true;
            const RulePtr held = *r;
            activate(code, held, false);
            begin(held->target, held->trigger == RemapTrigger::hold);
            return false;
        }
        auto it = active_.find(code);
        if (it == active_.end()) {
            // Its down was used by a rule that has gone since.
            return swallowUp_.erase(code) == 0;
        }
        const Active entry = it->second;
        active_.erase(it);
        end(entry.target(), entry.rule->trigger == RemapTrigger::hold);
        return false;
    }

    const RulePtr r = lone ? *lone : *dbl;
    if (down) {
        aloneDown_ = Moment{code, now};
        aloneUsed_ = false;
        if (r->trigger == RemapTrigger::tapHold && r->holdTarget.kind == RemapTargetKind::modifiers)
            activate(code, r, true, true);
        return true;
    }
    if (r->trigger == RemapTrigger::tapHold) active_.erase(code);
    if (aloneDown_ && aloneDown_->code == code) {
        const TimePoint at = aloneDown_->at;
        aloneDown_.reset();
        if (!aloneUsed_ && now - at < aloneWithin) aloneTap(code, lone, dbl);
    }
    return true;
}

// ---- keys ----------------------------------------------------------------------------------

inline bool KeyTap::key(bool down, std::int64_t code, platform::Event& event) {
    const bool trackable = code >= 0 && code < static_cast<std::int64_t>(passedDown_.size());
    if (trackable && passedDown_.test(static_cast<std::size_t>(code))) {
        if (!down) {
            passedDown_.reset(static_cast<std::size_t>(code));
            event.flags |= heldFlags();
            return true;
        }
        if (event.autorepeat) {
            event.flags |= heldFlags();
            return true;
        }
        passedDown_.reset(static_cast<std::size_t>(code));   // a fresh down: that up was missed
    }
    const bool pass = decideKey(down, code, event);
    if (trackable && down && pass) passedDown_.set(static_cast<std::size_t>(code));
    return pass;
}

inline bool KeyTap::decideKey(bool down, std::int64_t code, platform::Event& event) {
    const std::int64_t raw = code;
    bool capsF18 = false;
    // Caps Lock held while its mapping was undone still sends F18; what it owes is owed as Caps Lock.
    if (code == kF18 && (capsApplied() || ((!down || event.autorepeat) && capsHeld()))) {
        code = kCapsLock;
        capsF18 = true;
    }
    if (down && event.autorepeat && !holdsState(code)) {
        // A repeat of a key whose down this tap never took (it went down before the tap or the
        // rule existed) continues at the application; it starts no decision.
        if (capsF18) return false;
        event.flags |= heldFlags();
        return true;
    }
    std::uint64_t work = event.flags;
    if (implicitFn(raw)) work &= ~platform::EventFlags::function;

    std::uint64_t layers = 0;
    for (const auto& [held, k] : layerHeld_) layers |= layerBitForCode(held);

    // Layer keys are held only while a rule uses their layer.
    if (const std::uint64_t layer = layersUsed_ ? layerBitForCode(code) : 0; layer && (layersUsed_ & layer)) {
        if (down) {
            if (!layerHeld_.contains(code)) layerHeld_[code] = LayerKey{raw, event.flags, false};
            return false;
        }
        auto it = layerHeld_.find(code);
        if (it == layerHeld_.end()) {
            // Its down passed before a rule used the layer: the up belongs to the application.
            return swallowUp_.erase(code) == 0;
        }
        const LayerKey k = it->second;
        layerHeld_.erase(it);
        if (!k.used) layerTap(code, k, event.keyboardType);
        return false;
    }
    if (down)
        for (auto& [held, k] : layerHeld_) k.used = true;

    work |= layers;
    if (!active_.contains(code) && drawActive()) {
        constexpr TriggerSet all = bit(RemapTrigger::press) | bit(RemapTrigger::alone) | bit(RemapTrigger::hold) |
                                   bit(RemapTrigger::tapHold) | bit(RemapTrigger::double_) |
                                   bit(RemapTrigger::simultaneous) | bit(RemapTrigger::longPress);
        const RulePtr* r = rule(code, work, event.keyboardType, all);
        if (!r) r = heldRule(code, work, event.keyboardType);
        const bool present = r && (*r)->target.kind == RemapTargetKind::present;
        if (DrawKeyPass::shouldPass(code, heldFlags() | work, present)) return true;
    }
    return down ? keyDown(code, raw, capsF18, event, work) : keyUp(code, capsF18, event);
}

// The tap callback. The key handlers above are inlined into it: a key event pays one call to
// its down or up handler, not a chain of four.
bool KeyTap::handle(platform::Event& event) {
    using platform::EventType;
    if (event.type == EventType::tapDisabledByTimeout || event.type == EventType::tapDisabledByUserInput) {
        if (tap_) tap_->setEnabled(true);
        return true;
    }
    if (event.sourceUserData == mark) return true;
    frontRead_ = false;
    const std::int64_t code = event.keyCode;
    if (draining_) return drainingEvent(code, event);
    switch (event.type) {
    case EventType::leftMouseDown:
    case EventType::rightMouseDown:
    case EventType::otherMouseDown:
        aloneUsed_ = true;
        return true;
    case EventType::keyDown: {
        aloneUsed_ = true;
        const bool pass = key(true, code, event);
        if (stopWhenSettled_) stopIfSettled();
        return pass;
    }
    case EventType::keyUp: {
        const bool pass = key(false, code, event);
        if (draining_) releaseIfDrained();
        if (stopWhenSettled_) stopIfSettled();
        return pass;
    }
    case EventType::flagsChanged: {
        const bool pass = modifierChanged(code, event);
        if (draining_) releaseIfDrained();
        return pass;
    }
    default:
        return true;
    }
}

// Stopped: no rule applies any more; only the ups still owed are taken. Caps Lock through F18 is
// owed under its own code, and still comes as F18 when the mapping was undone meanwhile.
bool KeyTap::drainingEvent(std::int64_t code, platform::Event& event) {
    using platform::EventType;
    const bool capsAsF18 = code == kF18 && (capsApplied() || swallowUp_.contains(kCapsLock));
    const std::int64_t owedCode = capsAsF18 ? kCapsLock : code;
    const bool up = event.type == EventType::keyUp ||
                    (event.type == EventType::flagsChanged && (event.flags & sideBitForCode(code)) == 0);
    if (event.type == EventType::keyDown && event.autorepeat && swallowUp_.contains(owedCode)) return false;
    const bool owed = up && swallowUp_.erase(owedCode) > 0;
    if (owed) releaseIfDrained();
    if (!owed && code >= 0 && code < static_cast<std::int64_t>(passedDown_.size())) {
        if (event.type == EventType::keyDown && !event.autorepeat) passedDown_.set(static_cast<std::size_t>(code));
        if (event.type == EventType::keyUp) passedDown_.reset(static_cast<std::size_t>(code));
    }
    return !owed;
}

bool KeyTap::keyDown(std::int64_t code, std::int64_t raw, bool capsF18, platform::Event& event, std::uint64_t work) {
    const std::int64_t kb = event.keyboardType;
    const bool repeat = event.autorepeat;

    // 1. Already in force.
    if (auto it = active_.find(code); it != active_.end()) {
        if (repeat) {
            const Active entry = it->second;
            const RemapTarget& t = entry.target();
            const auto trigger = entry.rule->trigger;
            if (t.repeats() && (trigger == RemapTrigger::press ||
                                (trigger == RemapTrigger::hold && t.kind != RemapTargetKind::key)))
                fire(t);
        }
        return false;
    }
    // 2. Auto-repeats of a key that is waiting or used up.
    if (repeat) {
        for (auto* p : {&pTapHold_, &pDouble_, &pSim_, &pLong_})
            if (*p && (*p)->code == code) return false;
        if (swallowUp_.contains(code)) return false;
    }
    // 3. A simultaneous pair waiting for its partner.
    if (pSim_) {
        const RemapRule& r = *pSim_->rule;
        const std::int64_t other = pSim_->code == r.fromCode ? r.secondCode : r.fromCode;
        if (pSim_->code != code && r.trigger == RemapTrigger::simultaneous && code == other) {
            // Only the rule and the first key's state are needed: the decision is not moved out whole.
            pSim_->work.cancel();
            const RulePtr rule = std::move(pSim_->rule);
            const std::int64_t firstCode = pSim_->code;
            const bool firstReleased = pSim_->released;
            pSim_.reset();
            swallowUp_.insert(code);
            if (!firstReleased) swallowUp_.insert(firstCode);
            fire(rule->target);
            return false;
        }
        // Another key (or the same key again after its release) comes first: the waiting key was typed.
        const Pending first = take(pSim_);
        replay(first);
    }
    // 4., 5. and 7. Another key turns a tap-or-hold key into a hold at once, resolves a waiting
    // double tap and cuts a long press short.
    if (anyPending()) resolveOthers(code);
    // 6. The second tap of a double.
    if (pDouble_) {
        const RulePtr r = pDouble_->rule;
        cancel(pDouble_);
        swallowUp_.insert(code);
        fire(r->target);
        return false;
    }

    auto pending = [&](const RulePtr& r) {
        Pending p;
        p.code = code;
        p.raw = raw;
        p.flags = event.flags;
        p.keyboard = kb;
        p.rule = r;
        p.serial = ++serial_;
        return p;
    };

    // One pass over the key's rules serves every look-up below.
    const Candidates found = candidates(code, work, kb);
    // 8. The first key of a possible pair.
    if (const RulePtr* sim = found.pair) {
        cancel(pSim_);
        Pending p = pending(*sim);
        p.work = schedule(Slot::sim, simultaneousWindow, code, p.serial);
        pSim_ = std::move(p);
        return false;
    }
    // 9. Several triggers on one key. A trigger has a candidate exactly when its bit is found, so
    // the bits alone tell whether this applies, without a look-up for each.
    constexpr TriggerSet severalSet = bit(RemapTrigger::press) | bit(RemapTrigger::double_) | bit(RemapTrigger::longPress);
    if (std::popcount(found.found & severalSet) >= 2 &&
        !(found.found & (bit(RemapTrigger::hold) | bit(RemapTrigger::tapHold)))) {
        const RulePtr* press = found.among(bit(RemapTrigger::press));
        const RulePtr* dbl = found.among(bit(RemapTrigger::double_));
        const RulePtr* lng = found.among(bit(RemapTrigger::longPress));
        if (lng) {
            supersede(pLong_, code);
            Pending p = pending(*lng);
            if (press) p.single = *press;
            if (dbl) p.dbl = *dbl;
            p.work = schedule(Slot::longPress, (*lng)->longPress, code, p.serial);
            pLong_ = std::move(p);
        } else {
            Pending p = pending(*dbl);
            p.single = *press;
            startDouble(std::move(p));
        }
        return false;
    }
    // 10. The main look-up.
    constexpr TriggerSet mainSet = bit(RemapTrigger::press) | bit(RemapTrigger::hold) | bit(RemapTrigger::tapHold) |
                                   bit(RemapTrigger::double_) | bit(RemapTrigger::longPress);
    if (const RulePtr* main = found.among(mainSet)) {
        const RulePtr& r = *main;
        switch (r->trigger) {
        case RemapTrigger::press:
        case RemapTrigger::hold:
            activate(code, r, false);
            begin(r->target, r->trigger == RemapTrigger::hold);
            return false;
        case RemapTrigger::tapHold: {
            supersede(pTapHold_, code);
            Pending p = pending(r);
            if (r->holdTarget.kind == RemapTargetKind::modifiers) {
                activate(code, r, true);
            } else {
                p.work = schedule(Slot::tapHold, holdAfter, code, p.serial);
            }
            pTapHold_ = std::move(p);
            return false;
        }
        case RemapTrigger::double_:
            startDouble(pending(r));
            return false;
        case RemapTrigger::longPress: {
            supersede(pLong_, code);
            Pending p = pending(r);
            p.work = schedule(Slot::longPress, r->longPress, code, p.serial);
            pLong_ = std::move(p);
            return false;
        }
        default:
            break;
        }
    }
    // 11. Held modifiers satisfy a press rule.
    if (const RulePtr* held = heldRule(code, work, kb)) {
        const RulePtr r = *held;
        activate(code, r, false);
        begin(r->target, false);
        return false;
    }
    // 12. Caps Lock through F18 that nothing takes: its up is owed too, even if the tap stops.
    if (capsF18) {
        swallowUp_.insert(code);
        return false;
    }
    return unclaimed(true, code, event);
}

bool KeyTap::keyUp(std::int64_t code, bool capsF18, platform::Event& event) {
    if (pSim_ && pSim_->code == code) {
        pSim_->released = true;
        return false;
    }
    if (pTapHold_ && pTapHold_->code == code) {
        const Pending p = take(pTapHold_);
        std::optional<Active> removed;
        if (auto it = active_.find(code); it != active_.end()) {
            removed = std::move(it->second);
            active_.erase(it);
        }
        if (!p.done) {
            fire(p.rule->target);
        } else if (removed) {
            end(removed->target(), true);
        }
        return false;
    }
    if (pDouble_ && pDouble_->code == code) {
        pDouble_->released = true;
        return false;
    }
    if (pLong_ && pLong_->code == code) {
        Pending p = take(pLong_);
        p.released = true;
        if (!p.done) {
            if (!p.dbl) {
                resolveSingle(p);
            } else {
                Pending next = p;
                next.rule = p.dbl;
                next.dbl.reset();
                next.done = false;
                startDouble(std::move(next));
            }
        }
        return false;
    }
    if (auto it = active_.find(code); it != active_.end()) {
        const Active entry = std::move(it->second);
        active_.erase(it);
        const auto trigger = entry.rule->trigger;
        end(entry.target(), trigger == RemapTrigger::hold || trigger == RemapTrigger::tapHold);
        return false;
    }
    if (swallowUp_.erase(code)) return false;
    // Every Caps Lock down this tap took is owed above; this one went down before the tap saw it.
    if (capsF18) return true;
    return unclaimed(false, code, event);
}

bool KeyTap::unclaimed(bool down, std::int64_t code, platform::Event& event) {
    const std::uint64_t h = heldFlags();
    const KeyCombo c = combo(code, event.flags | h);
    // An empty set still hashes: most configurations have no launcher keys for the tap.
    if (h != 0) {
        if (allCombos_.empty() || !allCombos_.contains(c)) {
            event.flags |= h;
            return true;
        }
    } else {
        if (!c.hasFn() || fnCombos_.empty() || !fnCombos_.contains(c)) return true;
    }
    // A launcher key's up is owed through swallowUp when its down was handed over; an up whose down
    // went elsewhere (before the tap or the launcher key existed) belongs to the application.
    if (!down) return true;
    swallowUp_.insert(code);
    if (event.autorepeat) return false;
    if (onPress) {
        later(guard_.wrap([this, c] {
            if (onPress) onPress(c);
        }));
    }
    return false;
}

} // namespace varnok
