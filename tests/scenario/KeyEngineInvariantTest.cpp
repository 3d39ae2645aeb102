// Random scripts over a rule set with every kind of decision, changed while keys are down and
// decisions wait: whatever happens, no application is left believing a key or button is down, and
// none gets an up without its down.

#include "tools/scenario/ScenarioRunner.h"

#include <gtest/gtest.h>

#include <random>

namespace varnok::scenario {
namespace {

// Some keys are the source of several rules, such as g with double and press, so the engine has to
// choose between them, partly by waiting.
const char* kRules[] = {
    "a: hold lshift",
    "s: hold click left",
    "kp0: hold click right",
    "d: tapHold c / hold lctrl",
    "f: tapHold v / hold mods opt",
    "g: double b",
    "g: press n",
    "j: simultaneous esc / second k",
    "l: longPress m / long 0.5",
    "t: longPress v / long 0.3",
    "kp5: double e",
    "lcmd: alone esc",
    "rcmd: double tab",
    "rshift: tapHold p / hold mods cmd",
    "j+kana: press left",
    "i+eisu: press l",
    "eisu: double h",
    "ropt: hold mods ctrl",
    "caps: hold mods hyper",
    "caps: tapHold esc / hold mods hyper",
    "caps+lcmd: press esc",
    "h: press present draw",
};

// x, left, lshift and fn start no rule. They mix plain keys into the script, and a real lshift can
// overlap with the one that the rule for a holds.
const char* kKeys[] = {"a", "s", "kp0", "d", "f", "g", "j", "k", "l", "t", "kp5", "x", "i", "left", "kana", "eisu",
                       "lcmd", "rcmd", "rshift", "ropt", "lshift", "fn", "caps", "h"};

// Modifier keys do not repeat when held, so the script must not produce repeats for them.
bool isModifier(const std::string& k) {
    return k == "lcmd" || k == "rcmd" || k == "rshift" || k == "ropt" || k == "lshift" || k == "fn" || k == "caps";
}

TEST(KeyEngineInvariant, NothingIsLeftDownAndNoUpComesAlone) {
    std::string rules;
    for (const char* r : kRules) rules += std::string(r) + "\n";
    const std::size_t ruleCount = std::size(kRules);
    // The seed is fixed, so the same build produces the same scripts and a failing round can be
    // repeated.
    std::mt19937 rng(20261217);
    auto pick = [&](std::size_t n) { return static_cast<std::size_t>(rng() % n); };

    for (int round = 0; round < 300; ++round) {
        ScenarioRunner runner(ScenarioRunner::compactRules(rules));
        std::size_t count = ruleCount;
        // What the script itself holds down. A release is written just for something pressed
        // earlier, so an up without its down in the output cannot stem from the script.
        std::set<std::string> down, buttons;
        bool paused = false, recording = false, permitted = true;
        std::string script;
        for (int step = 0; step < 40; ++step) {
            // Sets the mix of steps: 16 of 40 values press or release a key, 7 let time pass, and
            // 37 to 39 do nothing.
            const std::size_t what = pick(40);
            const std::string k = kKeys[pick(std::size(kKeys))];
            std::string s;
            if (what < 16) {
                s = (down.contains(k) ? "u:" : "d:") + k;
                if (down.contains(k)) down.erase(k);
                else down.insert(k);
            } else if (what < 19) {
                // A repeat makes sense just for a key that is down; otherwise the step stays
                // empty.
                if (down.contains(k) && !isModifier(k)) s = "r:" + k;
            } else if (what < 26) {
                s = "t:" + std::to_string(10 + pick(500));
            } else if (what < 28) {
                const std::string b = pick(2) ? "left" : "right";
                s = (buttons.contains(b) ? "cu:" : "cd:") + b;
                if (buttons.contains(b)) buttons.erase(b);
                else buttons.insert(b);
            } else if (what == 28 && count > 0) {
                // Rules are numbered from 1. The count follows removals and additions, so a chosen
                // number stays within the current list; with none left, removing and replacing are
                // skipped.
                s = "rm:" + std::to_string(1 + pick(count));
                --count;
            } else if (what == 29) {
                s = "rule:+[" + std::string(kRules[pick(ruleCount)]) + "]";
                ++count;
            } else if (what == 30 && count > 0) {
                s = "rule:" + std::to_string(1 + pick(count)) + "=[" + kRules[pick(ruleCount)] + "]";
            } else if (what == 31) {
                // Either kind of pause is ended by the same resume, so one flag is enough.
                s = paused ? "resume" : pick(2) ? "pause:all" : "pause:launcher";
                paused = !paused;
            } else if (what == 32) {
                s = recording ? "rec:off" : "rec:on";
                recording = !recording;
            } else if (what == 33 || what == 34) {
                s = permitted ? "perm:off" : "perm:on";
                permitted = !permitted;
            } else if (what == 35) {
                s = pick(2) ? "tap:disable" : "tap:disable-user";
            } else if (what == 36) {
                s = "c:left";
            }
            if (!s.empty()) script += s + " ";
        }
        const std::string out = runner.run(script).text();
        // A single marker anywhere in the output fails the round. The message carries the script,
        // so it can be run alone.
        for (const char* bad : {"!down:", "!held:", "!up:"})
            ASSERT_EQ(out.find(bad), std::string::npos) << "round " << round << "\n" << script << "\n" << out;
    }
}

} // namespace
} // namespace varnok::scenario
