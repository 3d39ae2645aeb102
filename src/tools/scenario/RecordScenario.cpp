/*
 * Records a scripted session on the simulated desktop and prints the recorded steps as text.
 * RecordScenario::run starts the recorder on the platform of a ScenarioRunner without rules, lets
 * that runner play the script, and stops the recorder. Stopping hands the steps to a callback, and
 * each then goes through line, which uses comboText for keys.
 */
#include "tools/scenario/RecordScenario.h"

#include "base/Text.h"
#include "macro/MacroRecorder.h"
#include "tools/scenario/ScenarioRunner.h"

#include <optional>

namespace varnok::scenario {

std::string RecordScenario::comboText(const KeyCombo& combo) {
    std::string out;
    const std::pair<std::uint32_t, const char*> mods[] = {
        {KeyCombo::command, "cmd"}, {KeyCombo::shift, "shift"}, {KeyCombo::option, "opt"}, {KeyCombo::control, "ctrl"}};
    // The array fixes the order, so command and shift with the key s give "cmd+shift+s" whatever
    // order the bits have.
    for (const auto& [bit, name] : mods)
        if (combo.modifiers & bit) out += std::string(name) + "+";
    // Several names may share one key code. The longest wins, and among equally long ones the
    // first in the table, so the output is stable. A code without a name is written as "#" and its
    // number.
    std::string key;
    for (const auto& [name, code] : KeyCombo::keyNames())
        if (code == combo.keyCode && (key.empty() || name.size() > key.size())) key = name;
    return out + (key.empty() ? "#" + std::to_string(combo.keyCode) : key);
}

std::string RecordScenario::line(const MacroStep& step) {
    switch (step.kind) {
    case MacroStep::Kind::text: {
        std::string quoted;
        for (char c : step.text) {
            // Quotes and backslashes get a backslash in front, so a quote inside the text cannot
            // be taken for the closing one: a"b becomes "a\"b".
            if (c == '"' || c == '\\') quoted += '\\';
            quoted += c;
        }
        return "text \"" + quoted + "\"";
    }
    case MacroStep::Kind::key: return "key " + (step.key ? comboText(*step.key) : std::string("?"));
    case MacroStep::Kind::wait: return "wait " + formatNumber(step.seconds, 2);
    case MacroStep::Kind::openApp: return "openApp " + step.bundleID.value_or(std::string());
    default: return std::string(caseName(step.kind));
    }
}

int RecordScenario::run(std::ostream& out, std::ostream& err) const {
    ScenarioRunner runner({});
    platform::VirtualDesktop& desktop = runner.desktop();
    // The permission and the refusal flag both have to be set before start, which is when the
    // recorder finds out whether it can listen.
    desktop.permissions.set(platform::Permission::inputMonitoring, true);
    const platform::Platform& p = runner.platform();
    MacroRecorder recorder(MacroRecorder::Services{p.eventTaps, p.workspace, p.permissions, p.screens, p.scheduler, {}});
    if (refuseTap) desktop.refuseTaps = true;
    std::optional<std::string> failure;
    std::vector<MacroStep> steps;
    bool finished = false;
    // The callbacks write into the locals above by reference. A failure has to be reported before
    // start returns, since it is checked once, right after.
    recorder.start(
        [&](std::vector<MacroStep> made) {
            steps = std::move(made);
            finished = true;
        },
        [&](const std::string& message) { failure = message; });
    if (failure) {
        err << *failure << "\n";
        return 1;
    }
    runner.run(script);
    recorder.stop();
    // Without the completion callback there are no steps to print, and that counts as a failure
    // rather than an empty recording.
    if (!finished) return 1;
    for (const MacroStep& s : steps) out << line(s) << "\n";
    return 0;
}

} // namespace varnok::scenario
