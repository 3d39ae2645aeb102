// varnok-sim: plays a short script against a rules file on the simulated desktop and prints what
// the applications received. See --help.

#include "backup/SettingsBackup.h"
#include "base/Files.h"
#include "base/IsoDate.h"
#include "base/Json.h"
#include "macro/MacroTrash.h"
#include "clipboard/ClipboardSample.h"
#include "platform/virtual/VirtualImages.h"
#include "platform/virtual/VirtualAlerts.h"
#include "tools/scenario/RuleShorthand.h"
#include "tools/scenario/MacroScenario.h"
#include "tools/scenario/RecordScenario.h"
#include "tools/scenario/ScenarioRunner.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>

using namespace varnok;
using namespace varnok::scenario;

namespace {

// Standard input is read to its end, so only one input of a run can usefully be "-". A file that
// can't be opened throws, and the callers turn that into a message and exit status 1.
std::string slurp(const std::string& path) {
    if (path == "-") return std::string(std::istreambuf_iterator<char>(std::cin), {});
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Status 2 marks a wrong command line; failures while doing the work return 1.
int usage(const std::string& why) {
    std::cerr << "varnok-sim: " << why << "\n(see varnok-sim --help)\n";
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    // This mode and --trash, --backup and --record are recognised only as the first argument and
    // return before the general option loop. Further along the line, that loop refuses them as
    // unknown options.
    if (argc >= 2 && std::string(argv[1]) == "--clipboard-sample") {
        if (argc != 4) return usage("--clipboard-sample takes DIR COUNT");
        try {
            const int count = std::stoi(argv[3]);
            if (count < 0) return usage("COUNT must not be negative");
            // Seconds since the epoch as a double, with the fraction kept.
            const double now = std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
            ClipboardSample::write(argv[2], count, now, platform::VirtualImages());
        } catch (const std::invalid_argument&) {
            // std::stoi throws this when it finds no digits. It must be caught ahead of
            // std::exception, its base. A number too large for int throws std::out_of_range
            // instead and ends in the general handler with status 1.
            return usage("COUNT must be a number");
        } catch (const std::exception& e) {
            std::cerr << "varnok-sim: " << e.what() << "\n";
            return 1;
        }
        return 0;
    }
    if (argc >= 2 && std::string(argv[1]) == "--trash") {
        if (argc != 3) return usage("--trash takes FILE");
        try {
            const TrashContent trash = MacroTrash::decode(slurp(argv[2]));
            // One line per macro with tabs between the fields: name, deletion time, machine,
            // number of rules, number of palette items.
            for (const TrashedMacro& e : trash.entries)
                std::cout << e.macro.name << '\t' << isoDate(e.deletedAt) << '\t' << e.machine << '\t' << e.rules.size() << '\t'
                          << e.paletteItems.size() << '\n';
            // Printed even when the count is zero, so the output always ends with this line once
            // the file has been decoded.
            std::cout << "kept aside: " << trash.unread.size() << '\n';
        } catch (const std::exception& e) {
            std::cerr << "varnok-sim: " << e.what() << "\n";
            return 1;
        }
        return 0;
    }
    if (argc >= 2 && std::string(argv[1]) == "--backup") {
        if (argc != 3) return usage("--backup takes FILE");
        try {
            const SettingsBackup::Content c = SettingsBackup::decode(slurp(argv[2]));
            std::cout << c.summary() << '\n' << isoDate(c.madeAt) << '\n' << c.mac << '\n';
        } catch (const std::exception& e) {
            // The message takes the place of the summary on standard output; the exit status tells
            // the two apart.
            std::cout << e.what() << '\n';
            return 1;
        }
        return 0;
    }
    if (argc >= 2 && std::string(argv[1]) == "--record") {
        RecordScenario recording;
        bool haveRecordScript = false;
        for (int i = 2; i < argc; ++i) {
            const std::string a = argv[i];
            // The flag may stand before or after the script. Any other first word is taken as the
            // script, even one that begins with a dash.
            if (a == "--refuse-tap") recording.refuseTap = true;
            else if (!haveRecordScript) {
                recording.script = a;
                haveRecordScript = true;
            } else return usage("--record takes one script");
        }
        // A separate flag, not a test for empty text, so an empty script given on purpose still
        // counts as given.
        if (!haveRecordScript) return usage("--record takes a script");
        try {
            // The scenario's own return value becomes the exit status; the handlers below lead to
            // 1.
            return recording.run(std::cout, std::cerr);
        } catch (const ScriptError& e) {
            std::cerr << "varnok-sim: script: " << e.what() << "\n";
        } catch (const std::exception& e) {
            std::cerr << "varnok-sim: " << e.what() << "\n";
        }
        return 1;
    }
    std::string rulesPath, entriesPath, script, scriptFile, desktopPath, windowPath, macrosPath, macroName, picturePath;
    std::vector<platform::AlertReply> answers;
    bool haveScript = false, compact = false, timed = false;
    ScenarioOptions options;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // Steps the loop's own i forward, so the value isn't read again as an option. When nothing
        // follows, the exception is caught in the loop and becomes a usage message.
        auto value = [&](const char* what) -> std::string {
            if (i + 1 >= argc) throw std::invalid_argument(std::string("missing value after ") + what);
            return argv[++i];
        };
        // Covers the number conversions as well: "--tap-interval abc" makes std::stod throw and
        // ends with status 2, like any other wrong argument.
        try {
            if (a == "--help" || a == "-h") {
                std::cout << ScenarioRunner::help();
                return 0;
            } else if (a == "--launcher") entriesPath = value("--launcher");
            else if (a == "--front") options.front = value("--front");
            else if (a == "--tap-interval") options.tapInterval = std::stod(value("--tap-interval"));
            else if (a == "--no-permission") options.accessibility = false;
            else if (a == "--drawing") options.drawing = true;
            else if (a == "--compact") compact = true;
            else if (a == "--times") timed = true;
            else if (a == "--pasteboard") options.pasteboard = true;
            else if (a == "--editor") options.editor = true;
            else if (a == "--desktop") desktopPath = value("--desktop");
            else if (a == "--picture") picturePath = value("--picture");
            else if (a == "--window-settings") windowPath = value("--window-settings");
            else if (a == "--macros") macrosPath = value("--macros");
            else if (a == "--run") macroName = value("--run");
            else if (a == "--answer") {
                // BUTTON or BUTTON:TEXT, one per question in order.
                const std::string v = value("--answer");
                // Splits at the first colon only: "2:a:b" answers with button 2 and the text
                // "a:b", while "1" answers with button 1 and empty text.
                const auto colon = v.find(':');
                answers.push_back({std::stoi(v.substr(0, colon)), colon == std::string::npos ? "" : v.substr(colon + 1)});
            }
            else if (a == "--script") { script = value("--script"); haveScript = true; }
            else if (a == "--script-file") { scriptFile = value("--script-file"); haveScript = true; }
            else if (a == "-") { scriptFile = a; haveScript = true; }
            else if (!a.empty() && a[0] == '-') return usage("unknown option " + a);
            else if (rulesPath.empty()) rulesPath = a;
            else return usage("more than one rules file");
        } catch (const std::exception& e) {
            return usage(e.what());
        }
    }
    // Either option selects the macro scenario, which needs both. It returns before the checks for
    // rules and a script, so neither is required here.
    if (!macrosPath.empty() || !macroName.empty()) {
        if (macrosPath.empty() || macroName.empty()) return usage("--macros and --run go together");
        try {
            MacroScenario scenario;
            scenario.macros = slurp(macrosPath);
            scenario.name = macroName;
            scenario.answers = answers;
            if (!desktopPath.empty()) scenario.desktop = DesktopFile::read(slurp(desktopPath));
            scenario.picture = picturePath;
            return scenario.run(std::cout);
        } catch (const std::exception& e) {
            std::cerr << "varnok-sim: " << e.what() << "\n";
            return 1;
        }
    }
    if (rulesPath.empty()) return usage("no rules file");
    if (!haveScript) return usage("no script");

    try {
        // A script file replaces text given with --script when both are present.
        if (!scriptFile.empty()) script = slurp(scriptFile);
        const std::string rulesText = slurp(rulesPath);
        // --compact decides how the rules file is read: as the short rule form or as the full
        // rules format.
        std::vector<RemapRule> rules = compact ? ScenarioRunner::compactRules(rulesText) : ScenarioRunner::readRules(rulesText);
        std::vector<LaunchEntry> entries;
        if (!entriesPath.empty()) entries = ScenarioRunner::readEntries(slurp(entriesPath));
        if (!desktopPath.empty()) options.desktop = DesktopFile::read(slurp(desktopPath));
        if (!windowPath.empty()) options.windowSettings = WindowSettings::decode(slurp(windowPath));
        ScenarioRunner runner(std::move(rules), std::move(entries), options);
        const ScenarioResult result = runner.run(script);
        // The text is printed only after the whole script has played, so a script that throws
        // partway leaves no partial transcript from here.
        std::cout << (timed ? result.timedText() : result.text()) << "\n";
        return 0;
    } catch (const JsonError& e) {
        std::cerr << "varnok-sim: " << e.what() << "\n";
    } catch (const ScriptError& e) {
        // ScriptError derives from std::runtime_error, so this handler must stand before the one
        // for std::exception, or the "script:" prefix would be lost.
        std::cerr << "varnok-sim: script: " << e.what() << "\n";
    } catch (const RuleError& e) {
        std::cerr << "varnok-sim: rule: " << e.what() << "\n";
    } catch (const std::exception& e) {
        std::cerr << "varnok-sim: " << e.what() << "\n";
    }
    // Reached only from the handlers above; a run that worked has already returned 0.
    return 1;
}
