/*
 * Toggles a heading by sending key presses to the front application and passing the line through
 * the pasteboard. transform is pure text work on one line: it strips an existing marker and adds
 * the wanted one. run does everything around it: select, copy, wait for the copy, then paste or
 * delete. The clipboard is held from before the first key press and released on the way out,
 * whether the work ends normally or by an exception.
 */
#include "remap/heading/HeadingToggle.h"

#include "platform/KeyCodes.h"

#include "launcher/StepRunner.h"
#include "platform/Pasteboard.h"
#include "settings/KeyCombo.h"

#include <algorithm>

namespace varnok {

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }
bool isBullet(char c) { return c == '-' || c == '*' || c == '+'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Length of a run of spaces and tabs starting at i.
std::size_t blanksAt(std::string_view s, std::size_t i) {
    std::size_t n = 0;
    while (i + n < s.size() && isBlank(s[i + n])) ++n;
    return n;
}

// Length of a heading marker at the start ("#" × 1…6, then blanks or the end), 0 when none.
std::size_t headingMarker(std::string_view s, int& hashes) {
    // "### a" gives 4 with hashes 3, and "##" alone gives 2. "#a" gives 0, because text directly
    // after the hashes makes it no heading. hashes is written only on a match.
    std::size_t n = 0;
    while (n < s.size() && s[n] == '#') ++n;
    if (n == 0 || n > 6) return 0;
    std::size_t blanks = blanksAt(s, n);
    if (blanks == 0 && n != s.size()) return 0;
    hashes = static_cast<int>(n);
    return n + blanks;
}

// Length of a task, bullet, numbered or quote marker at the start, 0 when none.
std::size_t listMarker(std::string_view s) {
    // A bullet needs a blank after it, so "-5" and "*bold*" stay text. "- [x] done" gives 6, the
    // box included; "- [x]done" gives 2, the bullet alone.
    if (!s.empty() && isBullet(s[0])) {
        std::size_t b = blanksAt(s, 1);
        if (b > 0) {
            std::size_t i = 1 + b;
            if (i + 2 < s.size() && s[i] == '[' && (s[i + 1] == ' ' || s[i + 1] == 'x' || s[i + 1] == 'X') &&
                s[i + 2] == ']') {
                std::size_t after = blanksAt(s, i + 3);
                if (after > 0) return i + 3 + after;
            }
            return i;
        }
    }
    // "12. a" gives 4, while "3.14" gives 0 for want of a blank after the point.
    std::size_t d = 0;
    while (d < s.size() && isDigit(s[d])) ++d;
    if (d > 0 && d < s.size() && (s[d] == '.' || s[d] == ')')) {
        std::size_t b = blanksAt(s, d + 1);
        if (b > 0) return d + 1 + b;
    }
    // Takes one blank at most, and only the outer level of a nested quote: ">> a" loses its first
    // ">".
    if (!s.empty() && s[0] == '>') return (s.size() > 1 && isBlank(s[1])) ? 2 : 1;
    return 0;
}

} // namespace

std::string HeadingToggle::transform(std::string_view line, int level) {
    // At level 2, "  - a" becomes "  ## a", "# a" becomes "## a" and "## a" becomes "a". The
    // indent is set aside first and put back in each case.
    const std::size_t indentLength = blanksAt(line, 0);
    const std::string_view indent = line.substr(0, indentLength);
    std::string_view rest = line.substr(indentLength);
    const std::string marker = std::string(static_cast<std::size_t>(std::clamp(level, 1, 6)), '#') + " ";

    int hashes = 0;
    if (std::size_t n = headingMarker(rest, hashes)) {
        rest.remove_prefix(n);
        if (hashes == level) return std::string(indent) + std::string(rest);
        return std::string(indent) + marker + std::string(rest);
    }
    rest.remove_prefix(listMarker(rest));
    return std::string(indent) + marker + std::string(rest);
}

Task<void> HeadingToggle::run(int level, CancelToken cancel) {
    static constexpr KeyCombo lineEnd{KeyCode::rightArrow, KeyCombo::command};
    static constexpr KeyCombo selectToStart{KeyCode::leftArrow, KeyCombo::command | KeyCombo::shift};
    static constexpr KeyCombo collapseToStart{KeyCode::leftArrow, KeyCombo::command};   // a bare ← with nothing selected steps onto the line before
    static constexpr KeyCombo copy{KeyCode::c, KeyCombo::command};
    static constexpr KeyCombo paste{KeyCode::v, KeyCombo::command};
    static constexpr KeyCombo deleteBackward{KeyCode::deleteKey, 0};

    Scheduler& clock = runner_.scheduler();
    platform::Pasteboard& board = runner_.pasteboard();

    co_await sleep(clock, firstPause, cancel);   // cancelled here: nothing touched yet
    runner_.holdClipboard();
    try {
        // Going to the end first and then selecting back covers the line wherever the cursor stood
        // in it.
        runner_.press(lineEnd, true);
        co_await sleep(clock, keyPause, cancel);
        runner_.press(selectToStart, true);
        co_await sleep(clock, keyPause, cancel);

        // Clearing gives a known change count, so a different one means the copy has arrived. The
        // wait is at most 8 × 0.05 = 0.4 seconds.
        const std::int64_t cleared = board.clearContents();
        runner_.press(copy, true);
        for (int i = 0; i < copyPolls && board.changeCount() == cleared; ++i) co_await sleep(clock, copyPoll, cancel);

        std::optional<std::string> copied;
        if (board.changeCount() != cleared) copied = board.string();

        std::string line;
        // Without a copy, line stays empty and act stays true, so transform yields the marker
        // alone, such as "## ", to be pasted at the line's start.
        bool act = true;
        if (!copied) {
            // Nothing came back: whatever is selected must not be replaced by the bare marker.
            runner_.press(collapseToStart, true);
        } else if (copied->find_first_of("\r\n") != std::string::npos) {
            act = false;   // the selection is not one line
        } else {
            line = *copied;
        }

        if (act) {
            const std::string changed = transform(line, level);
            if (changed != line) {
                // The result is empty when the line held only its own marker, such as "## " at
                // level 2. There is nothing to paste then, so the selection is deleted.
                if (!changed.empty()) {
                    board.clearContents();
                    board.setString(changed);
                    runner_.press(paste, true);
                    // The application takes the paste in its own time; releasing the clipboard too
                    // early could let it paste the user's old contents.
                    co_await sleep(clock, StepRunner::pasteRestoreDelay, cancel);
                } else {
                    runner_.press(deleteBackward, true);
                }
            }
        }
    } catch (...) {
        runner_.releaseClipboard();
        throw;
    }
    runner_.releaseClipboard();
}

} // namespace varnok
