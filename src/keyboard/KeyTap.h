#pragma once
// The program's one global keyboard tap: it sees every key, modifier change and mouse-button down of
// the session before any application, applies the remap rules with their triggers and timing, and
// takes the launcher keys that system hot keys cannot register (those with fn).
//
// Everything runs on the main thread. The tap decides inside its callback and never waits there:
// decisions that need time are cancellable timers on the scheduler, and calls into other features
// are posted to the main queue.

#include "base/Scheduler.h"
#include "base/WeakGuard.h"
#include "keyboard/Handoffs.h"
#include "keyboard/TargetFiring.h"
#include "platform/Events.h"
#include "platform/Platform.h"
#include "remap/RemapRule.h"
#include "remap/RemapTarget.h"
#include "settings/KeyCombo.h"

#include <algorithm>
#include <array>
#include <bit>
#include <bitset>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace varnok {

// The engine's neighbours inside the keyboard subsystem and the model, each optional.
struct KeyTapLinks {
    handoff::Handoffs handoffs;
    // Caps Lock currently arrives as F18 (the Caps Lock mapping is in force).
    std::function<bool()> capsMappingApplied;
    // The window feature is switched on and not paused.
    std::function<bool()> windowFeatureActive;
    // Plays a step list (marked, settle 0.03 s, no wait for release); done gets the error text of a
    // failure, or nothing.
    using Done = std::function<void(const std::optional<std::string>& error)>;
    std::function<void(const std::vector<AfterStep>& steps, Done done)> runSteps;
    // Toggles the Markdown heading of the given level on the current line.
    std::function<void(std::int64_t level, Done done)> toggleHeading;
    // Posts the pause toggle notification.
    std::function<void()> togglePause;
};

// Which keys pass unmapped while the drawing overlay is on screen.
namespace DrawKeyPass {
// F1 to F20.
const std::array<std::int64_t, 20>& fKeys();
bool shouldPass(std::int64_t code, std::uint64_t flags, bool isPresentRule);
} // namespace DrawKeyPass

namespace Keyboards {
// The number of different product names among the attached keyboards; 0 when unknown.
int connectedKinds(const platform::EventTaps& taps);
int connectedKinds(const std::optional<std::vector<std::string>>& productNames);
} // namespace Keyboards

class KeyTap {
public:
    // The marker in the source-user-data field of every event the program posts on the user's
    // behalf; the program's taps let such events through unmatched.
    static constexpr std::int64_t mark = 0x5641524E4F4B;   // "VARNOK"

    static constexpr std::uint64_t eventMask = 0x2001C0A;
    static constexpr double simultaneousWindow = 0.06;
    static constexpr double holdAfter = 0.25;
    static constexpr double aloneWithin = 1.0;
    static constexpr double defaultTapInterval = 0.45;
    static constexpr const char* tapIntervalKey = "tapInterval";

    KeyTap(const platform::Platform& platform, KeyTapLinks links = {});
    ~KeyTap();
    KeyTap(const KeyTap&) = delete;
    KeyTap& operator=(const KeyTap&) = delete;

    // Production wiring; tests build their own.
    static KeyTap* shared();
    static void install(KeyTap* tap);

    KeyTapLinks& links() { return links_; }

    // The launcher's press handler, called on the main queue for a launcher key the tap takes itself.
    std::function<void(const KeyCombo&)> onPress;

    // False only when the tap was needed but could not be created. Rules that are disabled or
    // incomplete are left out; without the Accessibility permission no rule is kept.
    bool configure(const std::unordered_set<KeyCombo>& fnCombos, const std::unordered_set<KeyCombo>& allCombos,
                   const std::vector<RemapRule>& rules);
    // The keys the rules in force (and the launcher keys with fn) may take, with where they apply.
    std::vector<platform::TakenKey> takenKeys() const;
    // Switches the tap off. Whatever a rule began is ended first, and the keys still held have their
    // later key ups swallowed, so nothing stays down and no application sees an up without its down.
    void stop();
    // A click the window drag swallowed: it spoils lone modifier taps and layer taps.
    void noteClickFromWindowDrag();

    // A rule uses Caps Lock (as its key or as the second key of a simultaneous pair).
    static bool usesCaps(const std::vector<RemapRule>& rules);
    // Generic event flags for KeyCombo modifier bits.
    static std::uint64_t flags(std::uint32_t mods) {
        std::uint64_t f = 0;
        if (mods & KeyCombo::command) f |= platform::EventFlags::command;
        if (mods & KeyCombo::shift) f |= platform::EventFlags::shift;
        if (mods & KeyCombo::option) f |= platform::EventFlags::option;
        if (mods & KeyCombo::control) f |= platform::EventFlags::control;
        if (mods & KeyCombo::fn) f |= platform::EventFlags::function;
        return f;
    }
    // The combination a launcher entry would have for a key code and event flags.
    static KeyCombo combo(std::int64_t code, std::uint64_t flags);

    // The tap callback: true passes the event (possibly changed), false drops it.
    bool handle(platform::Event& event);

    // Firing targets.
    void fire(const RemapTarget& target);
    void begin(const RemapTarget& target, bool hold);
    void end(const RemapTarget& target, bool hold);
    void postKey(const KeyCombo& combo, bool down);
    void postClick(ClickButton button, bool down);
    void postAux(std::int64_t keyType);
    void perform(SystemAction action);

    // Inspection for the self-test and tests.
    bool hasTap() const { return tap_ != nullptr; }
    std::size_t ruleCount() const { return rules_.size(); }
    double tapInterval() const;

private:
    // A rule held while it is in force or waited on, so that configuring new rules meanwhile leaves
    // it whole. Counted without atomics: the tap lives on the main thread, and a locked count on
    // every key a rule takes cost more than the decision around it.
    class RulePtr {
    public:
        RulePtr() = default;
        static RulePtr make(const RemapRule& rule) { return RulePtr(new Node{rule, 1}); }
        RulePtr(const RulePtr& o) noexcept : node_(o.node_) {
            if (node_) ++node_->refs;
        }
        RulePtr(RulePtr&& o) noexcept : node_(std::exchange(o.node_, nullptr)) {}
        RulePtr& operator=(RulePtr o) noexcept {
            std::swap(node_, o.node_);
            return *this;
        }
        // Inline: a key event drops several counts, and a call for each costs more than the drop.
        [[gnu::always_inline]] ~RulePtr() { reset(); }
        [[gnu::always_inline]] void reset() noexcept {
            if (node_ && --node_->refs == 0) release(node_);
            node_ = nullptr;
        }
        explicit operator bool() const { return node_ != nullptr; }
        const RemapRule& operator*() const { return node_->rule; }
        const RemapRule* operator->() const { return &node_->rule; }

    private:
        struct Node {
            const RemapRule rule;
            std::uint32_t refs;
        };
        explicit RulePtr(Node* node) : node_(node) {}
        // Out of line: the common drop of one count stays a decrement.
        [[gnu::noinline]] static void release(Node* node) noexcept { delete node; }
        Node* node_ = nullptr;
    };

    struct Active {
        RulePtr rule;
        bool holdPart = false;   // the hold target of a tap-or-hold rule
        bool passed = false;     // the key's own down reached the application (a modifier key)
        const RemapTarget& target() const { return holdPart ? rule->holdTarget : rule->target; }
    };

    // Few keys are in force at once: a flat list that keeps its room avoids allocating per key.
    class ActiveKeys {
    public:
        using Entry = std::pair<std::int64_t, Active>;
        using iterator = std::vector<Entry>::iterator;
        using const_iterator = std::vector<Entry>::const_iterator;
        ActiveKeys() { entries_.reserve(16); }
        iterator begin() { return entries_.begin(); }
        iterator end() { return entries_.end(); }
        const_iterator begin() const { return entries_.begin(); }
        const_iterator end() const { return entries_.end(); }
        bool empty() const { return entries_.empty(); }
        iterator find(std::int64_t code) {
            for (auto it = entries_.begin(); it != entries_.end(); ++it)
                if (it->first == code) return it;
            return entries_.end();
        }
        bool contains(std::int64_t code) const {
            for (const auto& e : entries_)
                if (e.first == code) return true;
            return false;
        }
        iterator erase(iterator it) {
            auto next = entries_.erase(it);
            refresh();
            return next;
        }
        bool erase(std::int64_t code) {
            auto it = find(code);
            if (it == entries_.end()) return false;
            erase(it);
            return true;
        }
        void set(std::int64_t code, Active a) {
            if (auto it = find(code); it != entries_.end()) {
                it->second = std::move(a);
            } else {
                entries_.emplace_back(code, std::move(a));
            }
            refresh();
        }
        void clear() {
            entries_.clear();
            held_ = 0;
        }
        // The event flags of the modifiers the entries hold, asked on nearly every key event.
        std::uint64_t heldFlags() const { return held_; }

    private:
        void refresh() {
            held_ = 0;
            for (const auto& [code, a] : entries_) {
                const RemapTarget& t = a.target();
                if (t.kind == RemapTargetKind::modifiers) held_ |= KeyTap::flags(t.mods);
            }
        }
        std::vector<Entry> entries_;
        std::uint64_t held_ = 0;
    };

    // The keys whose next up the tap takes: few at once, kept flat so that a key allocates nothing.
    class KeySet {
    public:
        KeySet() { codes_.reserve(16); }
        bool contains(std::int64_t code) const { return std::find(codes_.begin(), codes_.end(), code) != codes_.end(); }
        void insert(std::int64_t code) {
            if (!contains(code)) codes_.push_back(code);
        }
        std::size_t erase(std::int64_t code) {
            auto it = std::find(codes_.begin(), codes_.end(), code);
            if (it == codes_.end()) return 0;
            *it = codes_.back();
            codes_.pop_back();
            return 1;
        }
        bool empty() const { return codes_.empty(); }
        void clear() { codes_.clear(); }

    private:
        std::vector<std::int64_t> codes_;
    };

    struct Pending {
        std::int64_t code = 0;
        std::int64_t raw = 0;
        std::uint64_t flags = 0;
        std::int64_t keyboard = 40;
        RulePtr rule;
        RulePtr single;
        RulePtr dbl;
        bool released = false;
        bool done = false;
        bool orphan = false;   // its rule went away: it resolves as before, but begins no hold
        Timer work;
        std::uint64_t serial = 0;
    };

    struct LayerKey {
        std::int64_t raw = 0;
        std::uint64_t flags = 0;
        bool used = false;
    };

    struct Moment {
        std::int64_t code = 0;
        TimePoint at = 0;
    };

    enum class Slot { sim, tapHold, dbl, longPress };

    // Rule look-up.
    using TriggerSet = std::uint32_t;
    static constexpr TriggerSet bit(RemapTrigger t) { return TriggerSet{1} << static_cast<unsigned>(t); }
    const RulePtr* rule(std::int64_t code, std::uint64_t flags, std::int64_t keyboard, TriggerSet triggers);
    // The best rule of each trigger for one key and its flags, from one pass over the key's rules.
    struct Candidates {
        // Only the triggers in `found` have an entry: filling the rest would cost every key event
        // more than the look-up itself.
        std::array<const RulePtr*, 8> best;
        std::array<int, 8> score;
        TriggerSet found = 0;   // the triggers that have a rule
        // The first simultaneous rule, in list order, that takes the key as either of its two.
        const RulePtr* pair = nullptr;
        // The best among the triggers; at equal scores the earlier rule, as rule() chooses.
        [[gnu::always_inline]] const RulePtr* among(TriggerSet triggers) const {
            TriggerSet have = found & triggers;
            if (!have) return nullptr;
            const RulePtr* out = nullptr;
            int outScore = -1;
            for (; have; have &= have - 1) {
                const auto t = static_cast<std::size_t>(std::countr_zero(have));
                // The rules sit in one vector in list order: the lower address is the earlier rule.
                if (score[t] > outScore || (score[t] == outScore && best[t] < out)) {
                    out = best[t];
                    outScore = score[t];
                }
            }
            return out;
        }
    };
    Candidates candidates(std::int64_t code, std::uint64_t flags, std::int64_t keyboard);
    std::span<const std::uint32_t> rulesFor(std::int64_t code) const {
        if (code >= 0 && code < static_cast<std::int64_t>(kNearKeys)) return nearKeys_[static_cast<std::size_t>(code)];
        return farRulesFor(code);
    }
    std::span<const std::uint32_t> farRulesFor(std::int64_t code) const;
    const RulePtr* heldRule(std::int64_t code, std::uint64_t flags, std::int64_t keyboard);
    std::uint64_t heldFlags() const { return active_.heldFlags(); }
    bool applies(const RemapRule& rule, std::int64_t keyboard);
    const std::optional<std::string>& front();

    // Handlers. The first two are inlined into the tap callback, their one caller.
    [[gnu::always_inline]] bool key(bool down, std::int64_t code, platform::Event& event);
    [[gnu::always_inline]] bool decideKey(bool down, std::int64_t code, platform::Event& event);
    [[gnu::noinline]] bool drainingEvent(std::int64_t code, platform::Event& event);
    bool keyDown(std::int64_t code, std::int64_t raw, bool capsF18, platform::Event& event, std::uint64_t work);
    bool keyUp(std::int64_t code, bool capsF18, platform::Event& event);
    bool modifierChanged(std::int64_t code, platform::Event& event);
    bool unclaimed(bool down, std::int64_t code, platform::Event& event);

    // Decisions.
    void aloneTap(std::int64_t code, const RulePtr* single, const RulePtr* dbl);
    void layerTap(std::int64_t code, const LayerKey& key, std::int64_t keyboard);
    void startDouble(Pending p);
    void resolveSingle(const Pending& p);
    void replay(const Pending& p);
    void startHold(const Pending& p);
    void resolveOthers(std::int64_t code);
    void supersede(std::optional<Pending>& p, std::int64_t code);
    void resolveGone(std::optional<Pending>& p);
    Timer schedule(Slot slot, double seconds, std::int64_t code, std::uint64_t serial);
    void timerFired(Slot slot, std::uint64_t serial);
    std::optional<Pending>& slot(Slot s);
    void cancel(std::optional<Pending>& p);
    // The decision, moved out of its slot with its timer cancelled.
    static Pending take(std::optional<Pending>& p);
    void activate(std::int64_t code, RulePtr rule, bool holdPart, bool passed = false);
    bool holdsState(std::int64_t code) const;
    // Caps Lock is down in a state of this tap: in force, waiting for a decision, or owing its up.
    bool capsHeld() const;
    bool capsApplied() const { return links_.capsMappingApplied && links_.capsMappingApplied(); }
    bool drawActive() const { return links_.handoffs.present && links_.handoffs.present->drawActive(); }
    void endAll();
    void releaseIfDrained();
    bool anyPending() const { return pTapHold_ || pDouble_ || pSim_ || pLong_; }
    void tellWaiting();
    void stopIfSettled();

    // Posting.
    void postMarked(platform::Event event, platform::PostLocation location = platform::PostLocation::session);
    // A marked key event with no text, posted at the session.
    void postKeyEvent(platform::EventType type, std::int64_t code, std::uint64_t flags, std::int64_t keyboard = 40);
    void sendCombo(const KeyCombo& combo);
    void typeText(const std::string& text);
    void later(std::function<void()> fn);

    platform::Platform platform_;   // a bundle of pointers: copied, so a temporary bundle is fine
    KeyTapLinks links_;
    SystemCorner corner_;
    WeakGuard guard_;

    std::unordered_set<KeyCombo> fnCombos_;
    std::unordered_set<KeyCombo> allCombos_;
    std::vector<RulePtr> rules_;
    // What the look-ups ask of each rule, beside the rules: most keys are decided from these alone,
    // without following a rule's pointer.
    struct RuleFacts {
        std::int64_t from = 0;
        std::int64_t second = 0;
        std::uint64_t required = 0;
        RemapTrigger trigger{};
        // No side-aware modifiers, application scope or keyboard type: the required bits decide.
        bool plain = false;
        // The weight when several match: its modifiers, then an application scope, then a keyboard type.
        int score = 0;
    };
    std::vector<RuleFacts> facts_;
    bool matches(const RuleFacts& facts, const RemapRule& rule, std::uint64_t flags, std::int64_t code,
                 std::int64_t keyboard) {
        if (facts.plain) return (facts.required & flags) == facts.required;
        return rule.modsMatch(flags, code) && applies(rule, keyboard);
    }
    // Rule positions by source key, in list order; a simultaneous rule is under both of its keys.
    // Codes below kNearKeys are a flat table, the rest a map.
    static constexpr std::size_t kNearKeys = 512;
    std::array<std::vector<std::uint32_t>, kNearKeys> nearKeys_;
    std::unordered_map<std::int64_t, std::vector<std::uint32_t>> farKeys_;
    std::vector<std::uint32_t>& keyRules(std::int64_t code);
    std::uint64_t layersUsed_ = 0;
    std::unique_ptr<platform::EventTap> tap_;
    bool toldWaiting_ = false;   // what the tap was last told by holdKeys
    bool draining_ = false;   // stopped, but still owed the key ups of keys that were in use
    bool stopWhenSettled_ = false;   // nothing to do, once the decisions still waiting have resolved

    ActiveKeys active_;
    KeySet swallowUp_;
    std::optional<Moment> aloneDown_;
    bool aloneUsed_ = false;
    std::optional<Moment> lastAloneTap_;
    Timer lastAloneExpiry_;   // clears lastAloneTap_ once the tap interval has passed
    std::optional<Pending> pTapHold_;
    std::optional<Pending> pDouble_;
    std::optional<Pending> pSim_;
    std::optional<Pending> pLong_;
    std::map<std::int64_t, LayerKey> layerHeld_;
    std::uint64_t serial_ = 0;
    // Keys whose down went to the application as it was: their repeats and up follow it there,
    // whatever the rules have become meanwhile.
    std::bitset<512> passedDown_;

    // The one key event every posted key goes out in: building and destroying an event with its two
    // strings per key costs more than the decision. An event posted while one is out (the poster
    // calling back in) gets its own.
    platform::Event keyEvent_;
    bool keyEventOut_ = false;

    // The front application, read at most once per event.
    bool frontRead_ = false;
    std::optional<std::string> front_;
};

} // namespace varnok
