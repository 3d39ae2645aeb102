/*
 * Carries out a picked palette item: run decides on the spot what the item needs and hands slow
 * work to coroutines held in runs. Text goes through paste to the step runner. An open item's
 * targets are sorted into web addresses, paths that exist and paths that don't; the first two go
 * to openAll, which opens the addresses before the paths, one path after another, and the last are
 * returned to the caller. Failures while pasting can no longer reach that caller, so they go to
 * the log.
 */
#include "palette/PaletteRunner.h"

#include "platform/AppID.h"
#include "base/Text.h"
#include "keyboard/Handoffs.h"
#include "launcher/Launcher.h"
#include "launcher/StepRunner.h"
#include "platform/AppDirectory.h"
#include "platform/FileInfo.h"
#include "platform/FileSystem.h"
#include "platform/SystemLog.h"
#include "platform/Workspace.h"

#include <algorithm>
#include <memory>

namespace varnok {

bool PaletteRunner::isURL(std::string_view text) {
    const std::string lowered = toLowerFull(trimSpaces(text));
    return lowered.starts_with("https://") || lowered.starts_with("http://");
}

std::string PaletteRunner::expand(std::string_view path, const std::string& home, const HomeOf& homeOf) {
    std::string p = trimSpaces(path);
    if (p.empty() || p.front() != '~') return p;
    const auto slash = p.find('/');
    const std::string user = p.substr(1, slash == std::string::npos ? std::string::npos : slash - 1);
    const std::string rest = slash == std::string::npos ? std::string() : p.substr(slash);
    if (user.empty()) return home + rest;
    if (!homeOf) return p;
    const auto theirs = homeOf(user);
    return theirs ? *theirs + rest : p;
}

PaletteRunner::PaletteRunner(Services services) : s_(std::move(services)) {}

// Cancels the tasks while every member is still alive; runs, declared last, is then destroyed
// before the services the tasks use.
PaletteRunner::~PaletteRunner() { runs.cancelAll(); }

std::string PaletteRunner::expand(std::string_view path) const {
    platform::FileSystem& files = s_.files;
    // The static form does the work; this one only supplies the home folders, so tests of a path
    // and its later opening expand it alike.
    return expand(path, files.homeFolder().string(), [&files](std::string_view user) -> std::optional<std::string> {
        if (auto home = files.homeFolder(user)) return home->string();
        return std::nullopt;
    });
}

std::vector<std::string> PaletteRunner::run(const PaletteItem& item) {
    switch (item.kind) {
    case PaletteItem::Kind::header: return {};
    case PaletteItem::Kind::macro:
        // The hand-off is asked for at each run and may be null, in which case the macro item does
        // nothing.
        if (item.macro)
            if (handoff::MacroCenter* macros = s_.macros ? s_.macros() : nullptr) macros->run(*item.macro, trigger);
        return {};
    case PaletteItem::Kind::text: runs.start(paste(item.text)); return {};
    case PaletteItem::Kind::open: break;
    }
    std::vector<std::string> urls, existing, missing;
    for (const std::string& target : item.targets) {
        if (isURL(target)) {
            // A text that forms no URL is left out without a word.
            std::string url = trimSpaces(target);
            if (formsURL(url)) urls.push_back(std::move(url));
        } else if (s_.files.exists(expand(target))) {
            // The target is kept as written, for openAll expands it again just before opening.
            existing.push_back(target);
        } else {
            missing.push_back(target);
        }
    }
    // The lists are moved in and taken by value, because the task outlives this call and the item
    // it refers to. When every target is missing, no task starts.
    if (!urls.empty() || !existing.empty()) runs.start(openAll(std::move(urls), std::move(existing), item.newWindow, item.arrange));
    return missing;
}

Task<void> PaletteRunner::paste(std::string text) {
    try {
        std::vector<AfterStep> steps;
        steps.push_back(AfterStep::make(AfterStep::Kind::text, std::nullopt, std::move(text)));
        co_await s_.steps.perform(std::move(steps), true, pasteSettle, false);
    } catch (const std::exception& e) {
        if (s_.log) s_.log->write(std::string("Varnok: パレットの文字を入れられませんでした: ") + e.what());
    }
}

Task<void> PaletteRunner::opened(std::function<void(std::function<void()> done)> open) {
    // The flag is shared with the callback, so an answer that comes after the limit, when this
    // coroutine has ended, still writes to live memory.
    auto answered = std::make_shared<bool>(false);
    open([answered] { *answered = true; });
    // The workspace always answers; the limit only keeps a lost answer from holding the run.
    const std::function<bool()> done = [answered] { return *answered; };
    co_await waitUntil(s_.scheduler, done, openLimit, 0.02);
}

Task<void> PaletteRunner::openAll(std::vector<std::string> urls, std::vector<std::string> paths, bool newWindow,
                                  bool arrange) {
    platform::Workspace& workspace = s_.workspace;
    if (!urls.empty()) {
        const auto browser = s_.apps.applicationPath(chrome);
        // Read before anything opens, since afterwards the focused title may already be that of
        // the new window.
        const std::optional<std::string> before = s_.arranger ? s_.arranger->focusedTitle(chrome) : std::nullopt;
        if (browser && newWindow) {
            platform::OpenOptions options;
            options.activate = true;
            const auto running = workspace.runningApplications();
            // A new instance is asked for only when the browser already runs; otherwise the plain
            // launch carries the arguments.
            options.newInstance = std::any_of(running.begin(), running.end(),
                                              [](const platform::RunningApp& a) { return platform::sameApp(a.bundleID, chrome); });
            options.arguments.push_back(newWindowArgument);
            options.arguments.insert(options.arguments.end(), urls.begin(), urls.end());
            // Capturing by reference holds because this coroutine, with browser and options in its
            // frame, stays suspended until opened has finished.
            const std::function<void(std::function<void()>)> open = [&](std::function<void()> done) {
                workspace.openApplication(*browser, options, [done](const platform::OpenResult&) { done(); });
            };
            co_await opened(open);
        } else if (browser) {
            platform::OpenOptions options;
            options.activate = true;
            const std::function<void(std::function<void()>)> open = [&](std::function<void()> done) {
                workspace.open(urls, *browser, options, [done](const platform::OpenResult&) { done(); });
            };
            co_await opened(open);
        } else {
            // Without the browser each address goes out by itself, and newWindow and arrange have
            // no effect on the web pages.
            for (const std::string& url : urls) workspace.openURL(url);
        }
        if (arrange && browser && s_.arranger) {
            std::optional<std::string> from;
            // Only a new window is waited for as a change from the old title; pages opened without
            // one pass no title to compare with.
            if (newWindow) from = before;
            co_await s_.arranger->waitForChange(chrome, std::move(from));
            s_.arranger->placeBrowser(chrome);
        }
    }
    // Counts the folder windows placed, not the paths, so files in between leave no gap in the
    // cascade: the third folder is offset by 200 both ways.
    int arranged = 0;
    for (const std::string& target : paths) {
        const std::string path = expand(target);
        const bool folder = s_.files.isFolder(path);
        workspace.openURL(Launcher::fileURL(path));
        if (arrange && folder && s_.arranger) {
            const std::string name = s_.fileInfo ? s_.fileInfo->displayName(path) : lastPathComponent(path);
            // The window has to be there before it can be placed, and it is recognised by the
            // folder's displayed name, which may differ from the last part of its path.
            co_await s_.arranger->waitForTitle(finder, std::string(name));
            s_.arranger->place(finder, WindowSpot::topLeft, cascade * arranged, cascade * arranged);
            ++arranged;
        } else {
            try {
                // Paths that get no placing have no window to wait for, so a pause of 0.15 s sets
                // them apart from the next opening.
                co_await sleep(s_.scheduler, afterPath);
            } catch (const Cancelled&) {
                // An interrupted pause only shortens it.
            }
        }
    }
}

} // namespace varnok
