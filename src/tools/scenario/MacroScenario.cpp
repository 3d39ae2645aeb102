/*
 * Runs one macro from start to outcome inside a simulated platform rooted in a fresh temporary
 * folder, then prints the result and the traces it left on the desktop. MacroScenario::run wires
 * the services together, starts the macro and drives the virtual clock until the completion
 * callback fills in an outcome. While the macro runs, the step callback notes how many
 * window-frame writes exist, and desktopLines later uses those counts to assign each write to a
 * step. The optional picture is drawn from the same simulated desktop before it is torn down, and
 * the folder goes last.
 */
#include "tools/scenario/MacroScenario.h"

#include "base/Files.h"
#include "base/Text.h"
#include "base/VirtualClock.h"
#include "keyboard/FeatureSwitch.h"
#include "launcher/StepRunner.h"
#include "macro/MacroCenter.h"
#include "macro/MacroDesktop.h"
#include "macro/MacroURL.h"
#include "macro/MacrosFile.h"
#include "platform/ScriptHost.h"
#include "platform/virtual/VirtualAlerts.h"
#include "platform/posix/PosixProcesses.h"
#include "platform/virtual/VirtualImages.h"
#include "platform/virtual/VirtualPlatform.h"
#include "store/Store.h"
#include "window/MenuSelect.h"
#include "window/Snap.h"
#include "window/WindowActions.h"
#include "window/WindowArranger.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <unistd.h>

namespace varnok::scenario {

namespace {

// What the desktop steps did: each window's frame after each step that moved it ("frame TITLE
// x,y,w,h"), the menu presses ("press APP: A > B") and the clicks ("click x,y", "×2" for a double).
std::vector<std::string> desktopLines(const platform::VirtualDesktop& d, const std::vector<std::size_t>& steps) {
    // The entries of steps are write counts taken at step boundaries, so each neighbouring pair is
    // a half-open range of writes. With {0, 2, 3}, writes 0 and 1 belong to the first step and
    // write 2 to the second. The output is grouped by kind, with frames first, then menu presses,
    // then clicks, and so does not show how the kinds interleaved.
    std::vector<std::string> out;
    auto num = [](double v) { return formatNumber(v, 1); };
    const auto writes = d.axWindows.frameWrites();
    // Comparing k + 1 rather than size() - 1 keeps an empty list from wrapping round to a huge
    // unsigned bound.
    for (std::size_t k = 0; k + 1 < steps.size(); ++k) {
        std::vector<platform::AXElement> moved;
        std::map<platform::AXElement, platform::Rect> last;
        for (std::size_t i = steps[k]; i < steps[k + 1] && i < writes.size(); ++i) {
            // A window written several times in one step yields one line with its last frame.
            // Erasing it before adding it again orders the windows by their final write: writes to
            // A, B, A list B and then A.
            std::erase(moved, writes[i].window);
            moved.push_back(writes[i].window);
            last[writes[i].window] = writes[i].after;
        }
        for (auto w : moved) {
            // The title is looked up now, after the run, so a window that can no longer be found
            // is shown as "?".
            const auto window = d.axWindows.window(w);
            const auto& f = last[w];
            out.push_back("frame " + (window ? window->title : std::string("?")) + " " + num(f.x) + "," + num(f.y) + "," +
                          num(f.width) + "," + num(f.height));
        }
    }
    for (const auto& p : d.axWindows.menuPresses()) {
        std::string line = "press " + p.bundleID + ":";
        for (std::size_t i = 0; i < p.path.size(); ++i) line += (i ? " > " : " ") + p.path[i];
        out.push_back(line);
    }
    // A double click arrives as two button-down events with click states 1 and 2. The first adds
    // "click 10,20" and the second extends that same line to "click 10,20 ×2". This works because
    // clicks are added last, so the final line is the click being extended.
    for (const auto& [e, where] : d.posted)
        if (e.type == platform::EventType::leftMouseDown && e.clickState == 1)
            out.push_back("click " + num(e.location.x) + "," + num(e.location.y));
        else if (e.type == platform::EventType::leftMouseDown && !out.empty())
            out.back() += " ×" + std::to_string(e.clickState);
    return out;
}

// The main display's picture with a red cross at every click.
void writePicture(const platform::VirtualDesktop& d, const std::string& path) {
    const auto main = d.screens.mainDisplay();
    if (!main) throw std::runtime_error("no display to draw");
    auto p = d.capture.picture(main->id, false);
    if (!p) throw std::runtime_error("no display to draw");
    for (const auto& [e, where] : d.posted) {
        if (e.type != platform::EventType::leftMouseDown) continue;
        // Event locations are global points, while the picture counts pixels from the display's
        // own corner. With a frame starting at x 100 and a scale of 2, a click at x 110 lands on
        // pixel column 20.
        const auto cx = static_cast<std::int64_t>((e.location.x - main->frame.x) * main->scale);
        const auto cy = static_cast<std::int64_t>((e.location.y - main->frame.y) * main->scale);
        // Each cross has two bars 25 pixels long and 3 thick. Every pixel is tested against the
        // picture's bounds, so a click near an edge or on another display is clipped instead of
        // writing outside the buffer.
        for (std::int64_t t = -12; t <= 12; ++t)
            for (std::int64_t k = -1; k <= 1; ++k)
                for (auto [x, y] : {std::pair(cx + t, cy + k), std::pair(cx + k, cy + t)})
                    if (x >= 0 && y >= 0 && x < p->width && y < p->height) {
                        // Rows are stored one after another with four bytes a pixel, hence the
                        // factor 4.
                        auto px = p->rgba.begin() + (y * p->width + x) * 4;
                        px[0] = 255, px[1] = 0, px[2] = 0, px[3] = 255;
                    }
    }
    std::ofstream out(path, std::ios::binary);
    out << platform::VirtualImages::png(*p);
    // The stream keeps its failure state, so this one check also catches a file that could not be
    // opened.
    if (!out) throw std::runtime_error("cannot write " + path);
}

} // namespace

int MacroScenario::run(std::ostream& out) const {
    const std::optional<DesktopFile>& desk = desktop;
    // Decoding and lookup come before the temporary folder is made, so an unknown name returns
    // without leaving anything to remove.
    const std::vector<Macro> macros = decodeMacros(this->macros);
    const Macro* macro = MacroURL::find(name, macros, true);
    if (!macro) {
        out << "no macro named " << name << "\n";
        return 1;
    }
    // mkdtemp replaces the X characters in place, which is why this is a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/varnok-sim-XXXXXX";
    if (!::mkdtemp(pattern)) throw std::runtime_error("no temporary folder");
    const std::filesystem::path root = pattern;
    int status = 0;
    {
        // The inner block makes every service release its hold on the folder before remove_all
        // runs. Inside it the order of declaration matters: later objects keep pointers and
        // references to earlier ones, and destruction runs in reverse, so the clock goes last.
        VirtualClock clock;
        platform::VirtualPlatform sim(clock, root);
        if (desk) desk->apply(sim.desktop, root, &sim.services.apps);
        platform::PosixProcesses& processes = sim.processes;
        platform::VirtualAlerts alerts;
        platform::UnavailableScripts scripts([&clock](std::function<void()> fn) { clock.post(std::move(fn)); });
        for (const auto& a : answers) alerts.replies.push_back(a);
        Store store(sim.platform);
        FeatureSwitch switches(&sim.services.defaults, nullptr, nullptr);
        MacroRunLog log(store, clock, "varnok-sim", [] { return 30; });
        MacroServices s = MacroServices::over(sim.platform);
        s.switches = &switches;
        s.scripts = &scripts;
        s.alerts = &alerts;
        s.log = &log;
        s.machine = "varnok-sim";
        s.home = root.string();
        StepRunner steps(sim.platform);
        s.steps = &steps;
        MenuSelect menus(sim.desktop.axWindows, sim.desktop.workspace, clock, &sim.desktop.sound, &sim.services.log,
                         std::string(platform::kOwnBundleID));
        SnapMemory snaps(sim.desktop.axWindows);
        // The arranger's callback captures actions by reference, so actions and snaps have to be
        // declared before the arranger to outlive it.
        WindowActions actions(MacroWindowOp(sim.platform), snaps);
        WindowArranger arranger(sim.desktop.axWindows, sim.desktop.workspace, sim.desktop.screens, clock,
                                [&actions](WindowAction a, std::optional<platform::AXElement> w, bool cycle) {
                                    actions.perform(a, w, cycle);
                                });
        s.focusedTitle = [&arranger](const std::string& id) { return arranger.focusedTitle(id); };
        MacroCenter center(s);
        MacroDesktopServices ds = MacroDesktopServices::over(sim.platform);
        ds.steps = &steps;
        ds.menus = &menus;
        ds.arranger = &arranger;
        ds.home = root.string();
        ds.ownBundleID = std::string(platform::kOwnBundleID);
        ds.ownPid = sim.desktop.workspace.own().info.pid;
        ds.dataFolder = [&store] { return store.folder(); };
        MacroDesktop desktopSteps(ds, center.runner());
        // The runner and the desktop steps refer to each other, so this link can only be made once
        // both exist, and it has to be in place before the macro starts.
        center.runner().desktop = &desktopSteps;
        // The starting count leaves out any frame writes made while the desktop was being set up.
        std::vector<std::size_t> stepWrites{sim.desktop.axWindows.frameWrites().size()};
        center.runner().onStep = [&](const std::optional<Uuid>&) { stepWrites.push_back(sim.desktop.axWindows.frameWrites().size()); };
        center.setMacros(macros);
        // Stays empty until the completion callback runs. The loop below tests it before its first
        // pass, so a run that completes inside center.run needs no clock time.
        std::optional<std::pair<std::string, std::optional<std::string>>> outcome;
        center.run(*macro, "名前で選ぶ", [&](const std::string& r, const std::optional<std::string>& m) { outcome.emplace(r, m); });
        // Two kinds of time meet here: real child processes are waited for in real time,
        // everything else in virtual time. When a wait reports true, the loop comes round again
        // without moving the clock; otherwise the clock moves a quarter of a second. The limit is
        // 86400 virtual seconds, at most 345600 advances, so a macro that waits for something that
        // never comes ends as "unfinished".
        for (double t = 0; !outcome && t < 86400;) {
            if (processes.count() && processes.waitForEnds(0.02)) continue;
            clock.advance(0.25);
            t += 0.25;
        }
        // Work queued at the moment of completion still gets its turn before the log and the
        // desktop are read.
        clock.runPending();
        if (!outcome) {
            out << "unfinished\n";
            status = 1;
        } else {
            // A missing message still prints an empty line, which keeps the line positions fixed
            // for whoever reads the output.
            out << outcome->first << "\n" << outcome->second.value_or("") << "\n";
            // A run may have left no log file to read; that only drops the log line and does not
            // change the exit status.
            try {
                out << readFile(log.file());
            } catch (const FileError&) {
            }
            status = outcome->first == "ok" ? 0 : 1;
        }
        // Closes the last range, so writes made after the final step callback are counted too. If
        // there were none, the range is empty and prints nothing.
        stepWrites.push_back(sim.desktop.axWindows.frameWrites().size());
        for (const std::string& line : desktopLines(sim.desktop, stepWrites)) out << line << "\n";
        if (!picture.empty()) writePicture(sim.desktop, picture);
        // An unfinished run still holds a callback that refers to outcome, so runs are cancelled
        // while the locals they use are alive.
        center.cancelAll();
    }
    std::error_code ec;
    // The error_code overload does not throw, so a failed clean-up cannot replace the macro's own
    // status.
    std::filesystem::remove_all(root, ec);
    return status;
}


} // namespace varnok::scenario
