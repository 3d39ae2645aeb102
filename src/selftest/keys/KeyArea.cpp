/*
 * Plays the table of live key cases into the test window and judges each by comparing what
 * KeyInput recorded with what the case expects. run walks the table in order; runCase picks the
 * expectation that fits the desktop and gives check a body that places the pointer and types the
 * script through play. check clears the shared record, runs that body, waits for input and writes
 * the verdict to the runner's counts, report lines and window state. Once runner_.aborted is set,
 * later cases return without typing. From the second round on, a verdict is written only when it
 * is a failure.
 */
#include "selftest/keys/KeyArea.h"

#include "platform/Environment.h"
#include "platform/KeyCodes.h"
#include "platform/Pasteboard.h"
#include "platform/Workspace.h"
#include "selftest/KeyInput.h"
#include "selftest/Fixture.h"
#include "selftest/Runner.h"
#include "settings/KeyCombo.h"

#include <charconv>
#include <cmath>
#include <set>

namespace varnok::SelfTest {

namespace {

std::string joined(const std::vector<std::string>& list) {
    std::string s;
    for (const std::string& x : list) s += (s.empty() ? "" : " ") + x;
    return s;
}

// The flags a modifier key's own press carries: its family and its side.
std::uint64_t modifierFlags(std::int64_t code) {
    using namespace platform::EventFlags;
    switch (code) {
    case 56: return shift | leftShift;
    case 60: return shift | rightShift;
    case 59: return control | leftControl;
    case 62: return control | rightControl;
    case 58: return option | leftOption;
    case 61: return option | rightOption;
    case 55: return command | leftCommand;
    case 54: return command | rightCommand;
    // fn has no left or right, so its family flag stands alone.
    case 63: return function;
    // Zero also tells play that the code is an ordinary key, so a modifier added to the scripts
    // needs a nonzero entry here.
    default: return 0;
    }
}

// A case's script as its words: the letter before the colon and what follows it.
std::vector<std::pair<char, std::string_view>> scriptWords(std::string_view script) {
    // The views point into the script's own characters, so that text must outlive the result.
    std::vector<std::pair<char, std::string_view>> out;
    while (!script.empty()) {
        const std::size_t space = script.find(' ');
        const std::string_view word = script.substr(0, space);
        script = space == std::string_view::npos ? std::string_view{} : script.substr(space + 1);
        // Doubled spaces give empty words, which are dropped here together with words that have no
        // colon in second place or nothing after it.
        if (word.size() >= 3 && word[1] == ':') out.emplace_back(word[0], word.substr(2));
    }
    return out;
}

// Reads the leading digits: "12x" gives 12, and text without digits or too large for the type
// leaves 0.
std::int64_t number(std::string_view s) {
    std::int64_t n = 0;
    std::from_chars(s.data(), s.data() + s.size(), n);
    return n;
}

} // namespace

PointerMove pointerMove(platform::Point before, platform::Point after) {
    const double dx = after.x - before.x;
    // Only the horizontal move counts. A move of 19.4 passes and is reported as 19; a move of 21
    // is a full point off and fails.
    return {std::fabs(dx - 20) < 1, static_cast<long>(std::trunc(dx))};
}

KeyArea::KeyArea(Runner& runner, KeyInput& input, KeyAreaLinks links)
    : runner_(runner), input_(input), links_(std::move(links)) {}

bool KeyArea::inFront() const {
    // Without a workspace there is nothing to ask, so the window counts as in front; a workspace
    // that names no front application counts as not in front.
    if (!links_.workspace) return true;
    const auto front = links_.workspace->frontmostApplication();
    return front && front->bundleID == links_.ownBundleID;
}

bool KeyArea::pointerInside() {
    const auto frame = links_.windowFrame ? links_.windowFrame() : std::nullopt;
    if (!frame) return false;
    platform::EventPost& post = input_.post();
    post.warpPointer({frame->x + frame->width / 2, frame->y + frame->height / 2});
    // The position is read back because the desktop decides where the pointer really lands.
    const platform::Point p = post.pointerLocation();
    // Leaves a margin of 20 points on each side: a window at x 100 and 300 wide accepts x from 120
    // up to, but not including, 380. A window 40 points or less in either direction has no inside
    // and fails.
    const platform::Rect inset{frame->x + 20, frame->y + 20, frame->width - 40, frame->height - 40};
    if (!(inset.width > 0 && inset.height > 0 && p.x >= inset.x && p.x < inset.x + inset.width && p.y >= inset.y &&
          p.y < inset.y + inset.height))
        return false;
    // The pointer can only stand where a screen is.
    if (!links_.screens) return true;
    for (const platform::Display& d : links_.screens->displays())
        if (p.x >= d.frame.x && p.x < d.frame.x + d.frame.width && p.y >= d.frame.y && p.y < d.frame.y + d.frame.height)
            return true;
    return false;
}

Task<void> KeyArea::play(const KeyCase& c) {
    // The modifiers down at the current word. Both this and the keyboard type carry over from word
    // to word until the script changes them.
    std::set<std::int64_t> modifiers;
    std::optional<std::int64_t> keyboard;
    auto held = [&modifiers] {
        std::uint64_t f = 0;
        // Flags are joined from each held key, so with both shifts down, releasing the left one
        // still leaves the shift family flag from the right.
        for (std::int64_t m : modifiers) f |= modifierFlags(m);
        return f;
    };
    for (const auto& word : scriptWords(c.script)) {
        const char kind = word.first;
        const std::string_view arg = word.second;
        if (kind == 't') {
            // The script gives milliseconds: t:250 waits 0.25 seconds.
            co_await runner_.wait(double(number(arg)) / 1000.0);
            continue;
        }
        if (kind == 'k') {
            keyboard = number(arg);
            continue;
        }
        if (kind == 'm') continue;   // the live run starts the pointer in the window
        const auto code = KeyCode::forName(arg);
        if (!code) continue;
        // A modifier written with p is not held: it falls through and is tapped like an ordinary
        // key.
        if (modifierFlags(*code) && kind != 'p') {
            if (kind == 'd') modifiers.insert(*code);
            else modifiers.erase(*code);
            // The set is changed before the event goes out, so a modifier's press carries its own
            // flags and its release no longer does.
            input_.modifier(*code, held());
            continue;
        }
        // The keyboard marks the arrows and their like with fn whether or not fn is down.
        const std::uint64_t flags =
            held() | (KeyCombo::implicitFnKeys().contains(std::uint32_t(*code)) ? platform::EventFlags::function : 0);
        if (kind == 'p') co_await input_.tap(*code, flags, keyboard);
        else input_.key(*code, kind == 'd', flags, keyboard);
    }
}

Task<void> KeyArea::check(const std::string& title, std::vector<std::string> expect, double wait,
                          std::function<Task<void>()> body) {
    if (runner_.aborted) co_return;
    const std::string round = std::to_string(runner_.round);
    // Asked before each case, because keys typed with another application in front would land
    // there.
    if (!inFront()) {
        runner_.aborted = true;
        runner_.lines.push_back("中止: テストのウインドウが前から外れました（" + round + "周目 " + title + "）");
        ++runner_.failed;
        runner_.state.add(false, "中止しました（" + round + "周目 " + title + "）",
                          "テストのウインドウが前から外れました。キーボードとマウスに触らずに、もう一度流してください");
        co_return;
    }
    runner_.state.current.set(title);
    runner_.state.step.set(*runner_.state.step + 1);
    // The value must be a whole number equal to the running step, which keeps counting across
    // rounds: "12" matches step 12, "12x" matches nothing.
    if (const auto at = runner_.env().get("VARNOK_SELFTEST_ABORT_AT")) {
        int n = 0;
        auto [end, ec] = std::from_chars(at->data(), at->data() + at->size(), n);
        if (ec == std::errc() && end == at->data() + at->size() && n == *runner_.state.step) runner_.userAbort();
    }
    // What earlier cases left must go before the body types, or it would be judged as part of this
    // one.
    input_.seen.clear();
    input_.pressed.clear();
    if (body) co_await body();

    // Filters the record anew at each call. Pointer moves are left out because placing the pointer
    // can cause them and expectations list only the rest.
    auto actual = [this] {
        std::vector<std::string> out;
        for (const std::string& s : input_.seen)
            if (!s.starts_with("move")) out.push_back(s);
        return out;
    };
    bool delayed = false;
    for (std::int64_t code : input_.pressed) delayed = delayed || delayedCodes().contains(code);
    // A pressed key from delayedCodes() gets the whole wait, so input that matches early cannot
    // end the case before a late event shows.
    if (delayed) {
        co_await runner_.wait(wait);
    } else if (wait > 0) {
        // Counts the requested waits, not the clock, so the real time can be somewhat longer than
        // wait.
        double elapsed = 0;
        while (true) {
            if (actual() == expect) {
                // A match must stay quiet for 0.1 seconds before it ends the wait, so that a
                // surplus event right behind it is still caught. The unfiltered record is counted,
                // so a pointer move breaks the quiet too. An empty expectation matches at once and
                // needs just this pause.
                const std::size_t count = input_.seen.size();
                co_await runner_.wait(0.1);
                if (input_.seen.size() == count) break;
                if (elapsed + 0.1 >= wait) break;
                elapsed += 0.1;
            } else {
                co_await runner_.wait(0.02);
                if (elapsed + 0.02 >= wait) break;
                elapsed += 0.02;
            }
        }
    }
    const std::vector<std::string> got = actual();
    const bool ok = got == expect;
    const std::string detail = "期待: " + joined(expect) + "　実際: " + joined(got);
    const std::string lines = "\n    期待: " + joined(expect) + "\n    実際: " + joined(got);
    // The first round writes passes and failures alike; later rounds add failures alone, marked
    // with their round, so passed does not grow with the number of rounds.
    if (runner_.round < 2) {
        if (ok) ++runner_.passed;
        else ++runner_.failed;
        runner_.state.add(ok, title, ok ? std::nullopt : std::optional(detail));
        runner_.lines.push_back((ok ? "OK " : "NG ") + title + lines);
    } else if (!ok) {
        ++runner_.failed;
        runner_.state.add(false, round + "周目 " + title, detail);
        runner_.lines.push_back("NG " + round + "周目 " + title + lines);
    }
}

// Why the desktop cannot type a case as its script says; none when it can.
std::optional<std::string> KeyArea::unplayable(const KeyCase& c) const {
    const platform::EventPost& post = input_.post();
    // The first obstacle in script order becomes the reason. A key name that KeyCode does not know
    // is no obstacle, since play skips that word.
    for (const auto& word : scriptWords(c.script)) {
        const char kind = word.first;
        const std::string_view arg = word.second;
        if (kind == 'k' && !post.postsKeyboardType())
            return std::string(c.title) + "（このデスクトップのキーはキーボードの種類を持たないので、確かめません）";
        if (kind != 'p' && kind != 'd' && kind != 'u') continue;
        if (const auto code = KeyCode::forName(arg); code && !post.canPressKey(*code))
            return std::string(c.title) + "（このデスクトップのキーボードに " + std::string(arg == "eisu" ? "英数" : arg) +
                   " のキーがないので、確かめません）";
    }
    return std::nullopt;
}

Task<void> KeyArea::runCase(const KeyCase& c) {
    if (const auto why = unplayable(c)) {
        // After an abort the reason is dropped, so neither the step nor the report moves on.
        if (!runner_.aborted) notApplicable(*why);
        co_return;
    }
    // The plainer expectation needs both a row that has one and a desktop that does not post whole
    // events.
    const bool plain = !c.plainExpect.empty() && !input_.post().postsWholeEvents();
    // Where text arrives as a paste, the case checks the text, not only that a paste key came.
    struct PasteNote {
        KeyInput& input;
        // Runs however the case ends, an exception included, so the next case does not inherit the
        // paste note.
        ~PasteNote() { input.pastedText = nullptr; }
    } pasteNote{input_};
    if (plain && c.notesPaste && links_.pasteboard)
        input_.pastedText = [board = links_.pasteboard] { return board->string(); };
    // The body is a coroutine that reads its captures from the closure. check holds the closure by
    // value and is awaited here, so closure and case stay alive until the typing is done.
    co_await check(c.title, plain ? c.plainExpect : c.expect, c.wait, [this, &c]() -> Task<void> {
        if (c.pointer == KeyCase::Pointer::insideOrNothing) {
            if (!pointerInside()) {
                runner_.lines.push_back("（ポインタがウインドウの外なので、クリックは送りません）");
                // Ends the body, not the case: check still compares what arrived with the
                // expectation.
                co_return;
            }
        }
        if (c.pointer == KeyCase::Pointer::centered && input_.post().canMovePointer()) pointerInside();
        co_await play(c);
    });
}

// Still a step of the round; written once, in the first.
void KeyArea::notApplicable(const std::string& text) {
    // Advances in each round, played or not, so the progress figures stay in line with the fixed
    // steps per round.
    runner_.state.step.set(*runner_.state.step + 1);
    if (runner_.round < 2) runner_.notApplicable(text);
}

void KeyArea::recordPointer(const PointerMove& move) {
    // The measurement does not go through check, so it counts its own step.
    runner_.state.step.set(*runner_.state.step + 1);
    const std::string n = std::to_string(move.n) + "px";
    if (runner_.round < 2) {
        if (move.ok) ++runner_.passed;
        else ++runner_.failed;
        runner_.lines.push_back(move.ok ? "OK マウスの移動の量: " + n : "NG マウスの移動の量: " + n + "（期待 20）");
        runner_.state.add(move.ok, "マウスの移動の量: " + n, move.ok ? std::nullopt : std::optional<std::string>("期待 20px"));
    } else if (!move.ok) {
        const std::string r = std::to_string(runner_.round);
        ++runner_.failed;
        runner_.lines.push_back("NG " + r + "周目 マウスの移動の量: " + n + "（期待 20）");
        runner_.state.add(false, r + "周目 マウスの移動の量: " + n, "期待 20px");
    }
}

Task<void> KeyArea::run() {
    const std::vector<KeyCase>& cases = keyCases();
    platform::EventPost& post = input_.post();
    const bool movable = post.canMovePointer();
    if (runner_.round < 2 && !links_.desktop.empty()) runner_.lines.push_back("記録 キーのデスクトップ: " + links_.desktop);
    // The indexes fix the order of the table: 0 to 17 here, 18 with the pointer measured around
    // it, 19 to 42, 43 inside the pasteboard guard, then 44 and 45. Moving a row means changing
    // these bounds.
    for (std::size_t i = 0; i < 18; ++i) {
        if (cases[i].pointer == KeyCase::Pointer::insideOrNothing && !movable) {
            if (!runner_.aborted) notApplicable("ポインタを動かせないデスクトップなので、クリックは確かめません");
            continue;
        }
        co_await runCase(cases[i]);
    }
    if (movable) pointerInside();
    // Must be read after the pointer is centred and before the case plays, or the centring itself
    // would be measured as part of the move.
    const platform::Point before = post.pointerLocation();
    co_await runCase(cases[18]);
    // The case was not typed to its end in a valid window, so there is no move to judge.
    if (runner_.aborted) co_return;
    if (movable) {
        recordPointer(pointerMove(before, post.pointerLocation()));
    } else {
        notApplicable("ポインタを動かせないデスクトップなので、移動の量は確かめません");
    }
    for (std::size_t i = 19; i < 43; ++i) co_await runCase(cases[i]);

    const bool guard = runner_.round < 2 && links_.pasteboard;
    std::vector<platform::PasteboardItem> saved;
    if (guard) {
        // Everything the user had copied, every type of every item, comes back after the paste.
        saved = links_.pasteboard->items();
        // Clearing comes after items() has been read; the marker then stands in for the user's
        // content while the case pastes.
        links_.pasteboard->clearContents();
        links_.pasteboard->setString(pasteMarker);
    }
    co_await runCase(cases[43]);
    if (guard) {
        // Gives the program half a second to put the marker back after its paste.
        co_await runner_.wait(0.5);
        const auto now = links_.pasteboard->string();
        runner_.record("キーと文字を続けて: 貼り付けのあと、クリップボードを元の中身に戻す", now == std::optional<std::string>(pasteMarker),
                       "実際: " + now.value_or("（空）"));
        // Done whether or not the check passed. If nothing was saved, the pasteboard is left
        // empty.
        links_.pasteboard->clearContents();
        if (!saved.empty()) links_.pasteboard->writeItems(saved);
    }
    co_await runCase(cases[44]);
    co_await runCase(cases[45]);
}

} // namespace varnok::SelfTest
