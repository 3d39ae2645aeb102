// varnok-sim: plays a short script against a rules file on the simulated desktop and prints what
// the applications received. See --help.

#include "base/Files.h"
#include "base/Json.h"
#include "clipboard/ClipboardSample.h"
#include "platform/virtual/VirtualImages.h"
#include "base/VirtualClock.h"
#include "keyboard/FeatureSwitch.h"
#include "macro/MacroCenter.h"
#include "macro/MacroURL.h"
#include "macro/MacrosFile.h"
#include "platform/Processes.h"
#include "platform/ScriptHost.h"
#include "platform/virtual/VirtualAlerts.h"
#include "platform/virtual/VirtualPlatform.h"
#include "store/Store.h"
#include "tools/scenario/RuleShorthand.h"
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

std::string slurp(const std::string& path) {
    if (path == "-") return std::string(std::istreambuf_iterator<char>(std::cin), {});
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

int usage(const std::string& why) {
    std::cerr << "varnok-sim: " << why << "\n(see varnok-sim --help)\n";
    return 2;
}

// Runs one macro of a macros file on the simulated desktop and the virtual clock; shell steps run
// for real. Prints the outcome, its message and the run-log line.
int runMacro(const std::string& macrosPath, const std::string& name, const std::vector<platform::AlertReply>& answers) {
    const std::vector<Macro> macros = decodeMacros(slurp(macrosPath));
    const Macro* macro = MacroURL::find(name, macros, true);
    if (!macro) {
        std::cerr << "varnok-sim: no macro named " << name << "\n";
        return 1;
    }
    char pattern[] = "/tmp/varnok-sim-XXXXXX";
    if (!::mkdtemp(pattern)) throw std::runtime_error("no temporary folder");
    const std::filesystem::path root = pattern;
    int status = 0;
    {
        VirtualClock clock;
        platform::VirtualPlatform sim(clock, root);
        platform::PosixProcesses processes(clock);
        platform::VirtualAlerts alerts;
        platform::UnavailableScripts scripts([&clock](std::function<void()> fn) { clock.post(std::move(fn)); });
        for (const auto& a : answers) alerts.replies.push_back(a);
        Store store(sim.platform);
        FeatureSwitch switches(&sim.services.defaults, nullptr, nullptr);
        MacroRunLog log(store, clock, "varnok-sim", [] { return 30; });
        MacroServices s;
        s.scheduler = &clock;
        s.switches = &switches;
        s.permissions = sim.platform.permissions;
        s.sound = sim.platform.sound;
        s.pasteboard = sim.platform.pasteboard;
        s.workspace = sim.platform.workspace;
        s.files = sim.platform.files;
        s.processes = &processes;
        s.scripts = &scripts;
        s.alerts = &alerts;
        s.log = &log;
        s.machine = "varnok-sim";
        s.home = root.string();
        MacroCenter center(s);
        center.setMacros(macros);
        std::optional<std::pair<std::string, std::optional<std::string>>> outcome;
        center.run(*macro, "名前で選ぶ", [&](const std::string& r, const std::optional<std::string>& m) { outcome.emplace(r, m); });
        for (double t = 0; !outcome && t < 86400;) {
            if (processes.count() && processes.waitForEnds(0.02)) continue;
            clock.advance(0.25);
            t += 0.25;
        }
        clock.runPending();
        if (!outcome) {
            std::cout << "unfinished\n";
            status = 1;
        } else {
            std::cout << outcome->first << "\n" << outcome->second.value_or("") << "\n";
            try {
                std::cout << readFile(log.file());
            } catch (const FileError&) {
            }
            status = outcome->first == "ok" ? 0 : 1;
        }
        center.cancelAll();
    }
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
    return status;
}

} // namespace

int main(int argc, char** argv) {
    if (argc >= 2 && std::string(argv[1]) == "--clipboard-sample") {
        if (argc != 4) return usage("--clipboard-sample takes DIR COUNT");
        try {
            const int count = std::stoi(argv[3]);
            if (count < 0) return usage("COUNT must not be negative");
            const double now = std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
            ClipboardSample::write(argv[2], count, now, platform::VirtualImages());
        } catch (const std::invalid_argument&) {
            return usage("COUNT must be a number");
        } catch (const std::exception& e) {
            std::cerr << "varnok-sim: " << e.what() << "\n";
            return 1;
        }
        return 0;
    }
    std::string rulesPath, entriesPath, script, scriptFile, desktopPath, windowPath, macrosPath, macroName;
    std::vector<platform::AlertReply> answers;
    bool haveScript = false, compact = false, timed = false;
    ScenarioOptions options;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto value = [&](const char* what) -> std::string {
            if (i + 1 >= argc) throw std::invalid_argument(std::string("missing value after ") + what);
            return argv[++i];
        };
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
            else if (a == "--window-settings") windowPath = value("--window-settings");
            else if (a == "--macros") macrosPath = value("--macros");
            else if (a == "--run") macroName = value("--run");
            else if (a == "--answer") {
                // BUTTON or BUTTON:TEXT, one per question in order.
                const std::string v = value("--answer");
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
    if (!macrosPath.empty() || !macroName.empty()) {
        if (macrosPath.empty() || macroName.empty()) return usage("--macros and --run go together");
        try {
            return runMacro(macrosPath, macroName, answers);
        } catch (const std::exception& e) {
            std::cerr << "varnok-sim: " << e.what() << "\n";
            return 1;
        }
    }
    if (rulesPath.empty()) return usage("no rules file");
    if (!haveScript) return usage("no script");

    try {
        if (!scriptFile.empty()) script = slurp(scriptFile);
        const std::string rulesText = slurp(rulesPath);
        std::vector<RemapRule> rules = compact ? ScenarioRunner::compactRules(rulesText) : ScenarioRunner::readRules(rulesText);
        std::vector<LaunchEntry> entries;
        if (!entriesPath.empty()) entries = ScenarioRunner::readEntries(slurp(entriesPath));
        if (!desktopPath.empty()) options.desktop = DesktopFile::read(slurp(desktopPath));
        if (!windowPath.empty()) options.windowSettings = WindowSettings::decode(slurp(windowPath));
        ScenarioRunner runner(std::move(rules), std::move(entries), options);
        const ScenarioResult result = runner.run(script);
        std::cout << (timed ? result.timedText() : result.text()) << "\n";
        return 0;
    } catch (const JsonError& e) {
        std::cerr << "varnok-sim: " << e.what() << "\n";
    } catch (const ScriptError& e) {
        std::cerr << "varnok-sim: script: " << e.what() << "\n";
    } catch (const RuleError& e) {
        std::cerr << "varnok-sim: rule: " << e.what() << "\n";
    } catch (const std::exception& e) {
        std::cerr << "varnok-sim: " << e.what() << "\n";
    }
    return 1;
}
