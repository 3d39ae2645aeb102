// The interpreter: a macro's steps in order, each kind's run, the shell, AppleScript and the
// questions; the file steps are MacroFileSteps.cpp.
#include "macro/MacroCenter.h"

#include "platform/AppID.h"
#include "base/L10n.h"
#include "base/Text.h"
#include "keyboard/FeatureSwitch.h"
#include "launcher/StepRunner.h"
#include "macro/MacroKinds.h"
#include "platform/Alerts.h"
#include "platform/FileSystem.h"
#include "platform/OwnWindows.h"
#include "platform/Pasteboard.h"
#include "platform/Platform.h"
#include "platform/Processes.h"
#include "platform/ScriptHost.h"
#include "platform/Sound.h"
#include "platform/Workspace.h"
#include "remap/RemapTarget.h"

#include <algorithm>
#include <cmath>
#include <csignal>


namespace varnok {

namespace fs = std::filesystem;

namespace {

// A value a callback hands over later, awaited once; a frame destroyed meanwhile is never resumed.
template <class T>
class Completion {
public:
    // Shared by the awaiting side, which owns it, and the resolvers, which hold it weakly. When
    // the awaiting frame goes, the state goes too and a late callback finds nothing to resume.
    struct State {
        std::optional<T> value;
        std::coroutine_handle<> handle;
    };
    Completion() : s_(std::make_shared<State>()) {}
    Completion(const Completion&) = delete;
    std::function<void(T)> resolver() const {
        return [weak = std::weak_ptr<State>(s_)](T v) {
            auto s = weak.lock();
            // The first value wins. A timeout, a cancel and the real end may each call a resolver,
            // and the later calls do nothing.
            if (!s || s->value) return;
            s->value = std::move(v);
            // The handle is taken out before resuming, because the resumed coroutine may finish
            // and destroy its Completion; the local s keeps the state alive until this returns.
            if (auto h = std::exchange(s->handle, {})) h.resume();
        };
    }
    // True when the callback came before the await; the coroutine then goes on without suspending.
    bool await_ready() const { return s_->value.has_value(); }
    void await_suspend(std::coroutine_handle<> h) { s_->handle = h; }
    T await_resume() { return std::move(*s_->value); }

private:
    std::shared_ptr<State> s_;
};

// Taken over whole when it is UTF-8 already, so a large output is not copied on its way.
std::string decoded(std::string bytes) {
    std::string text = isValidUtf8(bytes) ? std::move(bytes) : toUtf8(toUtf16(bytes));
    // Only one line break is removed: "a\n\n" becomes "a\n".
    if (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
}

// The first line that is not empty, in brackets, to hang on the end of an error message: "\nno
// such file\n" gives "（no such file）", and empty output gives nothing.
std::string firstErrorLine(const std::string& bytes) {
    const std::string text = toUtf8(toUtf16(bytes));
    std::size_t start = 0;
    while (start <= text.size()) {
        const auto eol = text.find('\n', start);
        std::string line = text.substr(start, eol == std::string::npos ? std::string::npos : eol - start);
        if (!line.empty()) return "（" + line + "）";
        if (eol == std::string::npos) break;
        start = eol + 1;
    }
    return {};
}

// The text cut at every line break: CR LF, LF, CR, VT, FF, NEL, U+2028 and U+2029.
std::vector<std::string> lineBreakPieces(const std::string& text) {
    std::vector<std::string> out;
    std::size_t start = 0, i = 0;
    // Ends the piece at i and steps over the break, whose length is in bytes: in "a\r\nb" the cut
    // at 1 with length 2 makes the next piece start at 3.
    const auto cut = [&](std::size_t breakLength) {
        out.push_back(text.substr(start, i - start));
        i += breakLength;
        start = i;
    };
    while (i < text.size()) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        // Reads as 0 past the end, so a break sequence cut short by the end of the text does not
        // match.
        const auto next = [&](std::size_t k) { return i + k < text.size() ? static_cast<unsigned char>(text[i + k]) : 0; };
        if (c == '\r') cut(next(1) == '\n' ? 2 : 1);
        else if (c == '\n' || c == 0x0B || c == 0x0C) cut(1);
        else if (c == 0xC2 && next(1) == 0x85) cut(2);
        else if (c == 0xE2 && next(1) == 0x80 && (next(2) == 0xA8 || next(2) == 0xA9)) cut(3);
        else ++i;
    }
    // Added even when empty, so the result has at least one piece and a text ending in a break has
    // an empty last one.
    out.push_back(text.substr(start));
    return out;
}

// Cut, not rounded, and not below zero: 59.9 gives "59".
std::string wholeSeconds(double s) { return std::to_string(static_cast<long long>(std::max(0.0, std::trunc(s)))); }

// A wait's nanoseconds must fit an unsigned 64-bit count.
double clampedWait(double seconds) {
    // Written as a negation so that NaN also becomes 0; the plain comparison would let it through.
    if (!(seconds > 0)) return 0;
    constexpr double most = 18446744073.709551615;
    return std::min(seconds, most);
}

} // namespace

MacroRunner::MacroRunner(const MacroServices& services, std::function<std::optional<Macro>(const Uuid&)> lookup)
    : s_(services), lookup_(std::move(lookup)) {}

MacroVars::Surroundings MacroRunner::around() const {
    MacroVars::Surroundings a;
    platform::Pasteboard* pb = s_.pasteboard;
    // The pasteboard is read when this function is called, not here, whereas the time below is
    // fixed for the whole expansion.
    a.clipboard = [pb] { return pb ? pb->string().value_or(std::string()) : std::string(); };
    a.machine = s_.machine;
    a.now = s_.scheduler->now();
    a.timeZone = s_.timeZone;
    return a;
}

std::string MacroRunner::x(std::string_view text, const MacroRun& run) const {
    return MacroVars::expand(text, run.vars, around());
}

// Blocks, loops and called macros come back here through runOne with the same MacroRun, so
// variables, missing notes and the cancel token are shared at every depth. A failure inside a
// block first meets the inner step's keepGoing, then that of the step holding the block.
Task<void> MacroRunner::run(const std::vector<MacroStep>& steps, MacroRun& run) {
    for (const MacroStep* step : StepTree::active(steps)) {
        run.cancel.throwIfCancelled();
        if (onStep) onStep(step->id);
        std::exception_ptr failure;
        try {
            co_await runOne(*step, run);
        } catch (...) {
            failure = std::current_exception();
        }
        if (!failure) continue;
        if (!step->keepGoing) std::rethrow_exception(failure);
        try {
            // Thrown again only to sort it by type. A cancel ends the run even where the step says
            // to keep going; other standard exceptions become a note in run.missing and the loop
            // moves on.
            std::rethrow_exception(failure);
        } catch (const MacroCancelled&) {
            throw;
        } catch (const Cancelled&) {
            throw;
        } catch (const std::exception& e) {
            run.missing.push_back("「" + label(step->kind) + "」（" + e.what() + "）");
        }
    }
}

Task<void> MacroRunner::runOne(const MacroStep& step, MacroRun& run) {
    using K = MacroStep::Kind;
    // An if does not name itself as the current step; the steps in its branch do.
    if (step.kind != K::ifMac && step.kind != K::ifThen) run.current = label(step.kind) + ": " + step.summary();
    switch (step.kind) {
    case K::wait: co_await sleep(*s_.scheduler, clampedWait(step.seconds), run.cancel); break;
    case K::ifMac:
        co_await this->run(macsMatch(step.macs, s_.machine) ? step.then : step.otherwise, run);
        break;
    case K::setVar: {
        MacroVariables seen = run.vars;
        // emplace leaves an existing value alone. A text that mentions its own variable therefore
        // sees the old value, or empty text the first time.
        seen.emplace(step.varName, std::string());
        run.vars[step.varName] = MacroVars::expand(step.text, seen, around());
        break;
    }
    case K::editText: {
        auto it = run.vars.find(step.varName);
        // An unset variable is edited as empty text, and is set afterwards.
        const std::string value = it == run.vars.end() ? std::string() : it->second;
        run.vars[step.varName] = MacroVars::edit(value, step.mode, x(step.find, run), x(step.replace, run));
        break;
    }
    case K::clipboard:
        // Modes other than "get" write. Without a pasteboard, "get" stores empty text and a write
        // does nothing.
        if (step.mode == "get") {
            run.vars[step.varName] = s_.pasteboard ? s_.pasteboard->string().value_or(std::string()) : std::string();
        } else if (s_.pasteboard) {
            s_.pasteboard->clearContents();
            s_.pasteboard->setString(x(step.text, run));
        }
        break;
    case K::ask: {
        auto answer = co_await ask(x(step.text, run), run.macroName, run.cancel);
        // Declining is a cancel and not a step failure, so keepGoing does not hold the run open;
        // the same goes for confirm below.
        if (!answer) throw MacroCancelled();
        run.vars[step.varName] = *answer;
        break;
    }
    case K::confirm:
        if (!co_await confirm(x(step.text, run), run.macroName, run.cancel)) throw MacroCancelled();
        break;
    case K::notify:
        if (s_.toast) s_.toast->show(x(step.text, run), run.macroName);
        break;
    case K::callMacro: co_await callMacro(step, run); break;
    case K::shell: {
        // Gives the command text and, apart from it, the environment that carries values; shell()
        // passes both to the process.
        MacroVars::ShellCommand command = MacroVars::shellCommand(step.text, run.vars, around());
        std::string out = co_await shell(std::move(command), shellTimeout, run.cancel);
        // Without a variable name the output is discarded; a failed shell throws above and leaves
        // the variable as it was.
        if (!step.varName.empty()) run.vars[step.varName] = std::move(out);
        break;
    }
    case K::appleScript: {
        // The result is program source, so values are expanded with AppleScript quoting and not as
        // plain text through x().
        const std::string source = MacroVars::expand(step.text, run.vars, MacroVars::Quoting::appleScript, around());
        std::string out = co_await appleScript(source, appleScriptTimeout, run.cancel);
        if (!step.varName.empty()) run.vars[step.varName] = std::move(out);
        break;
    }
    case K::ifThen: {
        co_await this->run(MacroCond::check(step, conditionContext(run)) ? step.then : step.otherwise, run);
        break;
    }
    case K::waitFor: co_await waitFor(step, run); break;
    case K::repeatSteps: co_await repeat(step, run); break;
    case K::fileOp: co_await fileOp(step, run); break;
    default:
        // Opening, keys and text, menus, windows, clicks and the browser act on the desktop.
        if (!desktop) throw MacroStepError(L("「%@」の手順は、このビルドではまだ動かせません", label(step.kind)));
        co_await desktop->run(step, run);
        break;
    }
}

// What a condition looks at, read afresh at each check.
MacroCond::Context MacroRunner::conditionContext(const MacroRun& run) const {
    MacroCond::Context ctx;
    // front stays unset without a workspace, a front application or a bundle ID, and the window
    // title below is then none.
    if (s_.workspace)
        if (auto front = s_.workspace->frontmostApplication(); front && !front->bundleID.empty()) ctx.front = front->bundleID;
    platform::Workspace* ws = s_.workspace;
    ctx.running = [ws](const std::string& id) {
        if (!ws) return false;
        const auto apps = ws->runningApplications();
        return std::any_of(apps.begin(), apps.end(), [&](const platform::RunningApp& a) { return platform::sameApp(a.bundleID, id); });
    };
    // A copy, so the title is asked of the same application that ctx.front names, even if another
    // comes forward during the check.
    const auto front = ctx.front;
    auto title = s_.focusedTitle;
    ctx.windowTitle = [front, title]() -> std::optional<std::string> {
        if (!front || !title) return std::nullopt;
        return title(*front);
    };
    ctx.exists = [](const std::string& p) { return MacroFiles::present(p); };
    ctx.vars = run.vars;
    ctx.now = s_.scheduler->now();
    ctx.around = around();
    ctx.home = s_.home;
    return ctx;
}

Task<void> MacroRunner::waitFor(const MacroStep& step, MacroRun& run) {
    // Waits at least 0.2 s. The condition is tested before the deadline, so it gets a last look
    // after the time is up: with 0 seconds it is checked at once, again after about 0.2 s, and
    // then the step fails.
    const double deadline = s_.scheduler->now() + std::max(step.seconds, 0.2);
    for (;;) {
        if (MacroCond::check(step, conditionContext(run))) co_return;
        if (s_.scheduler->now() >= deadline)
            throw MacroStepError(L("%@ 秒待っても、そろいませんでした（%@）", formatG(step.seconds), MacroCond::summary(step)));
        co_await sleep(*s_.scheduler, 0.2, run.cancel);
    }
}

Task<void> MacroRunner::repeat(const MacroStep& step, MacroRun& run) {
    if (step.mode == "lines") {
        auto it = run.vars.find(step.varName);
        const std::string text = it == run.vars.end() ? std::string() : it->second;
        std::vector<std::string> lines;
        for (std::string& piece : lineBreakPieces(text)) {
            // Blank lines are not stored, so they do not use up the limit. The list is complete
            // before the first pass, and a body that changes the variable does not change the
            // passes.
            if (lines.size() >= static_cast<std::size_t>(repeatLimit)) break;
            piece = trimWhitespace(piece);
            if (!piece.empty()) lines.push_back(std::move(piece));
        }
        for (std::size_t i = 0; i < lines.size(); ++i) {
            // Set anew before each pass and left behind after the last. A nested loop writes the
            // same names.
            run.vars["回目"] = std::to_string(i + 1);
            run.vars["行"] = lines[i];
            co_await this->run(step.then, run);
        }
        co_return;
    }
    // A negative count gives no pass, and one above the limit is cut to it.
    const int passes = std::clamp(step.count, 0, repeatLimit);
    for (int i = 1; i <= passes; ++i) {
        run.vars["回目"] = std::to_string(i);
        co_await this->run(step.then, run);
    }
}

Task<void> MacroRunner::callMacro(const MacroStep& step, MacroRun& run) {
    std::optional<Macro> called = step.macro && lookup_ ? lookup_(*step.macro) : std::nullopt;
    if (!called) {
        // A macro that cannot be found is noted as missing and the caller goes on; it does not
        // fail the step.
        run.missing.push_back(L("マクロ「%@」", MacroNames::name(step.macro)));
        co_return;
    }
    // calling lists the macros in progress, so a macro that calls itself, directly or through
    // others, is stopped here. The size test also bounds plain nesting: with 7 entries one more
    // may be added, with 8 the call fails.
    if (std::find(run.calling.begin(), run.calling.end(), called->id) != run.calling.end() || run.calling.size() > 7)
        throw MacroStepError(L("「%@」を呼び返しています（自分を呼ぶ並びになっています）", called->name));
    run.calling.push_back(called->id);
    std::exception_ptr failure;
    try {
        co_await this->run(called->steps, run);
    } catch (...) {
        failure = std::current_exception();
    }
    // Taken off on failure as well. A caller that keeps going may call the same macro again, and a
    // leftover entry would make that look like a loop.
    if (!run.calling.empty()) run.calling.pop_back();
    if (failure) std::rethrow_exception(failure);
}

Task<std::string> MacroRunner::shell(MacroVars::ShellCommand command, double timeout, CancelToken cancel) {
    platform::ProcessRequest r;
    r.program = MacroFiles::present("/bin/zsh") ? "/bin/zsh" : "/bin/sh";
    r.args = {"-c", command.text};
    std::map<std::string, std::string> env = s_.processes->ownEnvironment();
    // The values are this step's alone: none inherited under their names.
    std::erase_if(env, [](const auto& kv) { return kv.first.starts_with(MacroVars::valueVariablePrefix); });
    for (auto& [name, value] : command.environment) env[name] = std::move(value);
    auto path = env.find("PATH");
    // The two added folders come first, so their tools win over those of the same name further on.
    // Without an inherited PATH the result is "/opt/homebrew/bin:/usr/local/bin:/usr/bin:/bin".
    env["PATH"] = std::string("/opt/homebrew/bin:/usr/local/bin:") + (path == env.end() ? "/usr/bin:/bin" : path->second);
    r.environment = std::move(env);
    r.workingFolder = s_.home;

    // Shared with the timer's callback, which records the timeout and arms the second timer.
    struct Watch {
        bool timedOut = false;
        Timer term, kill;
    };
    auto watch = std::make_shared<Watch>();
    Completion<platform::ProcessEnd> ended;
    platform::Processes* processes = s_.processes;
    const auto id = processes->start(r, ended.resolver());
    Scheduler* sched = s_.scheduler;
    // The whole group gets the terminate signal, and 2 s later the kill; the step then stops
    // waiting for pipes a grandchild may hold.
    watch->term = sched->after(timeout, [watch, processes, id, sched] {
        // A process that is already over is not marked as timed out.
        if (!processes->running(id)) return;
        watch->timedOut = true;
        processes->signal(id, SIGTERM);
        watch->kill = sched->after(2.0, [processes, id] {
            processes->signal(id, SIGKILL);
            processes->abandonPipes(id);
        });
    });
    // A cancel kills at once, without the 2 s grace. It does not resolve the wait itself; that
    // still ends through the process's own end.
    const auto onCancel = cancel.onCancel([processes, id] {
        processes->signal(id, SIGKILL);
        processes->abandonPipes(id);
    });
    platform::ProcessEnd end = co_await ended;
    // Both timers are stopped first, so neither signals this id after its end has been handled.
    watch->term.cancel();
    watch->kill.cancel();
    // Checked before the end is judged, or a process killed by the cancel would be reported as
    // stopped by a signal.
    cancel.throwIfCancelled();
    if (!end.started) throw MacroStepError(end.startError);
    if (end.outputCut)
        throw MacroStepError(L("シェルの出力が大きすぎます（%@ MB まで）",
                               std::to_string(platform::ProcessRequest::defaultOutputLimit / (1024 * 1024))));
    // Stands before the signal test, so a process ended by the timeout's own signal is reported as
    // too slow. One that catches the terminate signal and exits within the 2 s, its pipes not
    // abandoned, is judged by its status instead.
    if (watch->timedOut && (!end.exited || end.abandoned))
        throw MacroStepError(L("シェルが %@ 秒で終わりませんでした", wholeSeconds(timeout)));
    if (!end.exited) throw MacroStepError(L("シェルがシグナル %@ で止まりました", std::to_string(end.signal)));
    if (end.status == 0) co_return decoded(std::move(end.output));
    throw MacroStepError(L("シェルが %@ で終わりました%@", std::to_string(end.status), firstErrorLine(end.errorOutput)));
}

Task<std::string> MacroRunner::appleScript(std::string source, double timeout, CancelToken cancel) {
    if (!s_.scripts) throw MacroStepError(L("この環境では AppleScript を動かせません"));
    // An empty optional means the script was stopped from here, by the time limit or by a cancel;
    // the cancel check after the wait tells the two apart.
    Completion<std::optional<platform::ScriptEnd>> ended;
    auto resolve = ended.resolver();
    platform::ScriptHost* scripts = s_.scripts;
    const auto id = scripts->run(source, [resolve](const platform::ScriptEnd& e) { resolve(e); });
    Timer limit = s_.scheduler->after(timeout, [resolve, scripts, id] {
        // The script is stopped first, because resolve continues the coroutine on the spot.
        scripts->stop(id);
        resolve(std::nullopt);
    });
    const auto onCancel = cancel.onCancel([resolve, scripts, id] {
        scripts->stop(id);
        resolve(std::nullopt);
    });
    std::optional<platform::ScriptEnd> end = co_await ended;
    limit.cancel();
    cancel.throwIfCancelled();
    if (!end) throw MacroStepError(L("AppleScript が %@ 秒で終わりませんでした", wholeSeconds(timeout)));
    if (!end->available) throw MacroStepError(L("この環境では AppleScript を動かせません"));
    if (end->signal) throw MacroStepError(L("AppleScript が止まりました%@", L("（シグナル %@）", std::to_string(end->signal))));
    if (end->ok) co_return decoded(std::move(end->output));
    throw MacroStepError(L("AppleScript が止まりました%@", end->errorLine.empty() ? std::string() : "（" + end->errorLine + "）"));
}

// Returns the index of the button pressed. text is written after the answer, so it must stay valid
// until then; ask() points it at a local in its own waiting frame.
Task<int> MacroRunner::dialog(std::string message, std::string informative, std::vector<std::string> buttons, bool field,
                              std::string* text, CancelToken cancel) {
    if (!s_.alerts) throw MacroStepError(L("たずねる画面を出せませんでした"));
    platform::Workspace* ws = s_.workspace;
    platform::OwnWindows* own = s_.ownWindows;
    // Noted before this program activates itself, since afterwards the front application would be
    // this one.
    std::optional<platform::RunningApp> front = ws ? ws->frontmostApplication() : std::nullopt;
    // A hidden program shows the question alone: shown without coming forward, its windows out of
    // the way until the answer, then hidden again.
    const bool wasHidden = ws && ws->ownHidden();
    std::vector<platform::OwnWindows::Id> orderedOut;
    if (wasHidden) {
        ws->unhideOwnWithoutActivation();
        if (own) orderedOut = own->visibleTitledWindows();
        for (auto id : orderedOut) own->setShown(id, false);
    }
    if (ws) ws->activateOwn();
    platform::AlertRequest request;
    request.message = message;
    request.informative = std::move(informative);
    request.buttons = std::move(buttons);
    request.textField = field;
    request.fieldLabel = message;
    Completion<platform::AlertReply> replied;
    s_.alerts->ask(request, replied.resolver());
    // The empty reply only ends the wait; the cancel check below throws before its button or text
    // is used.
    const auto onCancel = cancel.onCancel([resolve = replied.resolver()] { resolve(platform::AlertReply{}); });
    platform::AlertReply reply = co_await replied;
    if (wasHidden) {
        // Only the windows taken away above come back, in reverse, so the first in the list is
        // shown last. Without OwnWindows the list is empty and own is not touched.
        for (auto it = orderedOut.rbegin(); it != orderedOut.rend(); ++it) own->setShown(*it, true);
        ws->hideOwn();
    }
    // The application in front before is in front again.
    if (ws && front && front->bundleID != s_.ownBundleID) ws->activate(front->pid, platform::ActivateOption::none);
    // Comes after the windows and the front application are restored, so a cancelled run puts the
    // desktop back too.
    cancel.throwIfCancelled();
    if (text) *text = reply.text;
    co_return reply.button;
}

Task<std::optional<std::string>> MacroRunner::ask(std::string prompt, std::string macro, CancelToken cancel) {
    std::string text;
    // Built ahead: g++ 12 cannot take a braced list inside a co_await.
    std::vector<std::string> buttons{"OK", L("キャンセル")};
    std::string message = prompt.empty() ? L("入力してください") : prompt;
    const int button = co_await dialog(std::move(message), L("マクロ「%@」", macro), std::move(buttons), true, &text, cancel);
    // Button 0 is OK, and empty text is then a real answer; another button gives none, which
    // runOne turns into a cancel.
    if (button != 0) co_return std::nullopt;
    co_return text;
}

Task<bool> MacroRunner::confirm(std::string prompt, std::string macro, CancelToken cancel) {
    // The order matters: the index of the first button is what counts as yes below.
    std::vector<std::string> buttons{L("続ける"), L("やめる")};
    std::string message = prompt.empty() ? L("続けますか？") : prompt;
    const int button = co_await dialog(std::move(message), L("マクロ「%@」", macro), std::move(buttons), false, nullptr, cancel);
    co_return button == 0;
}

} // namespace varnok
