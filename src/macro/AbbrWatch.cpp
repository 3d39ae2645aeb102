/*
 * Follows typed keys in a short buffer and, when an abbreviation is recognised there, removes the
 * typed text and runs the paired macro. The tap's callback passes events to handle, which gives
 * key presses to the stateless feed and stores the buffer it returns. A hit starts two delayed
 * steps: erase posts marked keys, which callback passes over, and then run_ is called. A tap is
 * made only once configure has supplied pairs and the permission is there; heal may be called
 * again until both hold.
 */
#include "macro/AbbrWatch.h"

#include "base/Text.h"
#include "keyboard/Accessibility.h"
#include "keyboard/KeyTap.h"
#include "platform/Events.h"
#include "platform/KeyCodes.h"
#include "platform/KeyboardLayout.h"

#include <algorithm>

namespace varnok {

using platform::Event;
using platform::EventType;

namespace {

bool ascii(std::string_view s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Most of what people type is ASCII, where a character is a byte; the rest goes by grapheme.
std::string lastCharacters(std::string text, std::size_t n) {
    // No more than n bytes means no more than n characters, whatever the script.
    if (text.size() <= n) return text;
    if (ascii(text)) return text.substr(text.size() - n);
    return graphemeSuffix(text, n);
}

std::size_t characters(std::string_view text) { return ascii(text) ? text.size() : graphemeCount(text); }

std::string withoutLast(std::string_view text) {
    if (text.empty()) return {};
    if (ascii(text)) return std::string(text.substr(0, text.size() - 1));
    const std::size_t n = graphemeCount(text);
    return graphemePrefix(text, n ? n - 1 : 0);
}

bool clears(std::int64_t code, bool ascii) {
    switch (code) {
    case 36: case 48: case 53: case 76:                        // return, tab, escape, keypad enter
    case 115: case 116: case 117: case 119: case 121:          // home, page up, forward delete, end, page down
    case 123: case 124: case 125: case 126:                    // the arrows
        return true;
    case 49: return !ascii;                                     // space ends a word only in an input mode
    default: return false;
    }
}

// Typed control characters clear the buffer, so typing cannot put the dirty byte into it.
bool hasControl(std::string_view chars) {
    return std::any_of(chars.begin(), chars.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; });
}

} // namespace

AbbrWatch::AbbrWatch(Services services, Scheduler& scheduler, const PauseState& pause, Run run)
    : s_(services), scheduler_(scheduler), pause_(pause), run_(std::move(run)) {}

AbbrWatch::~AbbrWatch() {
    // Ended first, so that a delayed erase or run still waiting in the scheduler cannot reach a
    // destroyed object.
    guard_.end();
    stop();
}

AbbrWatch::Fed AbbrWatch::feed(std::string_view buffer, std::int64_t code, bool command, std::string_view chars,
                               bool asciiInput, const Abbrs& abbrs) {
    if (command) return {};
    // In an input mode a backspace changes unconfirmed text in ways the buffer cannot follow. The
    // mark then stands before later characters and makes the whole-buffer comparison below fail.
    if (code == KeyCode::deleteKey) return {asciiInput ? withoutLast(buffer) : std::string(dirty), {}};
    if (clears(code, asciiInput) || chars.empty() || hasControl(chars)) return {};

    std::string joined;
    joined.reserve(buffer.size() + chars.size());
    joined.append(buffer).append(chars);
    joined = lastCharacters(std::move(joined), bufferLimit);

    // An input mode needs the whole buffer to equal the abbreviation, because erase answers with
    // one Escape that drops all unconfirmed text. With "mail" as abbreviation, "mymail" is
    // therefore no hit here, though it is one in ASCII input.
    if (!asciiInput) {
        for (const auto& [abbr, id] : abbrs)
            if (abbr == joined) return {{}, joined};
        return {std::move(joined), {}};
    }
    // The longest abbreviation ending the text wins, whatever the order of the list: with "ml" and
    // "eml", typing "eml" hits "eml". On equal length the earlier one stays.
    const std::string* best = nullptr;
    std::size_t bestLength = 0;
    for (const auto& [abbr, id] : abbrs) {
        if (abbr.empty() || !joined.ends_with(abbr)) continue;
        const std::size_t length = characters(abbr);
        if (!best || length > bestLength) {
            best = &abbr;
            bestLength = length;
        }
    }
    if (!best) return {std::move(joined), {}};
    return {{}, *best};
}

bool AbbrWatch::asciiInput() const { return s_.layout ? s_.layout->asciiCapable() : true; }

void AbbrWatch::configure(Abbrs pairs) {
    // A stable sort keeps equal abbreviations in the order given, so the lookup in handle finds
    // the first of two duplicates.
    std::stable_sort(pairs.begin(), pairs.end(),
                     [](const auto& a, const auto& b) { return characters(a.first) > characters(b.first); });
    abbrs_ = std::move(pairs);
    if (abbrs_.empty()) return stop();
    heal();
}

void AbbrWatch::heal() {
    if (abbrs_.empty()) return;
    if (tap_) {
        tap_->setEnabled(true);
        return;
    }
    if (!s_.taps || !s_.permissions || !Accessibility::trusted(*s_.permissions)) return;
    const std::uint64_t mask = platform::eventMaskBit(EventType::keyDown) |
                               platform::eventMaskBit(EventType::leftMouseDown) |
                               platform::eventMaskBit(EventType::rightMouseDown);
    // The token is tested before callback is entered; once the guard has ended, the event just
    // passes on.
    tap_ = s_.taps->createSessionTap(mask, false, true, [this, alive = guard_.token()](Event& e) {
        return !alive || callback(e);
    });
    if (tap_) tap_->setEnabled(true);
}

void AbbrWatch::stop() {
    if (tap_) tap_->setEnabled(false);
    tap_.reset();
    buffer_.clear();
}

bool AbbrWatch::callback(Event& event) {
    // The system reports with these events that it has switched the tap off; without enabling it
    // here no more keys would arrive.
    if (event.type == EventType::tapDisabledByTimeout || event.type == EventType::tapDisabledByUserInput) {
        if (tap_) tap_->setEnabled(true);
        return true;
    }
    if (event.sourceUserData == KeyTap::mark) return true;
    handle(event);
    return true;
}

void AbbrWatch::handle(const Event& event) {
    // A mouse click may move the caret, so what was typed before no longer stands in front of it.
    if (event.type != EventType::keyDown) {
        buffer_.clear();
        return;
    }
    const bool ascii = asciiInput();
    // Characters typed under one kind of input source are not continued under the other, as the
    // two match and erase by different rules.
    if (ascii != lastASCII_) {
        buffer_.clear();
        lastASCII_ = ascii;
    }
    const bool command = event.flags & (platform::EventFlags::command | platform::EventFlags::control);
    Fed fed = feed(buffer_, event.keyCode, command, event.unicodeText, ascii, abbrs_);
    buffer_ = std::move(fed.buffer);
    if (!fed.hit) return;
    const auto pair = std::find_if(abbrs_.begin(), abbrs_.end(), [&](const auto& p) { return p.first == *fed.hit; });
    if (pair == abbrs_.end()) return;
    // Paused: the abbreviation stays typed and nothing runs.
    if (pause_.paused) return;
    buffer_.clear();
    // Copied, since configure may replace abbrs_ before the delayed steps run.
    const std::string abbr = pair->first;
    const Uuid id = pair->second;
    // The tap only listens, so the last typed key still travels to its application; the wait lets
    // it land before it is erased. The macro runs 0.05 + 0.1 = 0.15 seconds after the hit at the
    // earliest.
    scheduler_.after(eraseDelay, guard_.wrap([this, abbr, id, ascii] {
        erase(abbr, ascii);
        scheduler_.after(runDelay, guard_.wrap([this, abbr, id] {
            if (run_) run_(id, "略語 " + abbr);
        }));
    }));
}

void AbbrWatch::erase(const std::string& abbr, bool asciiInput) {
    if (!s_.post) return;
    const auto press = [this](platform::SourceState state, std::int64_t code) {
        for (bool down : {true, false}) {
            Event e = s_.post->keyEvent(state, code, down);
            e.sourceUserData = KeyTap::mark;
            s_.post->post(e, platform::PostLocation::hid);
        }
    };
    if (asciiInput) {
        // One backspace for each character, not byte: ";mail" takes five presses, each a key down
        // and a key up.
        for (std::size_t i = characters(abbr); i > 0; --i) press(platform::SourceState::hidSystem, KeyCode::deleteKey);
    } else {
        // One Escape drops the input mode's unconfirmed text, however long it is.
        press(platform::SourceState::combinedSession, KeyCode::escape);
    }
}

} // namespace varnok
