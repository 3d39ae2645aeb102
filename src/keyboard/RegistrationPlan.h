#pragma once
// How the rules, the launcher entries, the feature switches, the pause, a recorder and the
// Accessibility permission become system hot keys, the key tap's configuration and the Caps Lock
// mapping. The model and the scenario runner both go through here, so the two cannot drift apart.

#include "keyboard/FeatureSwitch.h"
#include "remap/RemapRule.h"
#include "settings/KeyCombo.h"
#include "settings/LaunchEntry.h"

#include <optional>
#include <set>
#include <string>
#include <unordered_set>
#include <vector>

namespace varnok {

class CapsMapping;
class HotKeyCenter;
class KeyTap;

// The moment's conditions the plan depends on, beside the rules and entries.
struct KeyConditions {
    std::set<Feature> disabled;              // features the user switched off
    bool paused = false;
    PauseScope pauseScope = PauseScope::launcher;
    bool recording = false;                  // a key recorder listens
    bool accessibility = true;
    std::optional<std::string> front;        // the front application's bundle identifier

    static KeyConditions from(const FeatureSwitch& switches, bool paused, bool recording, bool accessibility,
                              std::optional<std::string> front);
};

struct RegistrationPlan {
    // The launcher's hot keys; none takes every hot key away.
    std::optional<std::unordered_set<KeyCombo>> hotKeys;
    // The key tap's configuration.
    std::unordered_set<KeyCombo> tapFn;
    std::unordered_set<KeyCombo> tapAll;
    std::vector<RemapRule> tapRules;
    // fn combinations that cannot work because only the tap sees them and it may not run.
    std::unordered_set<KeyCombo> fnWithoutTap;
    // Whether the launcher's failed combinations are reported afresh (not while its keys are away).
    bool reportsFailures = false;
    // A recorder listens: the Caps Lock mapping stays as it is.
    bool keepsCapsMapping = false;
    bool accessibility = true;

    // Caps Lock becomes F18 only while a running tap reads it back and one of its rules uses it.
    bool capsMapping(bool tapRunning) const;
    // For a forced re-apply after a wake: the same condition over the rules the tap was given.
    static bool capsMapping(bool tapRunning, bool accessibility, const std::vector<RemapRule>& tapRules);
};

RegistrationPlan planRegistration(const std::vector<RemapRule>& rules, const std::vector<LaunchEntry>& entries,
                                  const KeyConditions& conditions);

// What carrying a plan out gave.
struct RegistrationOutcome {
    std::unordered_set<KeyCombo> refused;  // hot keys the system refused
    std::unordered_set<KeyCombo> failed;   // those and the fn keys without a tap
    bool tapRunning = false;
    bool tapNotCreated = false;            // the tap was needed and the system refused it
};

// Registers the hot keys, configures the tap and sets the Caps Lock mapping (when caps is given).
RegistrationOutcome carryOut(const RegistrationPlan& plan, HotKeyCenter& hotKeys, KeyTap& tap, CapsMapping* caps);

} // namespace varnok
