/*
 * Applies key events to one UTF-8 string in which the cursor and the anchor are byte offsets,
 * equal when nothing is selected. Every key goes through keyDown, which tries the editing keys
 * first, then the command shortcuts, then typed text. Moves go through moveTo, while typing,
 * deleting, cutting and pasting all end in replaceSelection, so each edit leaves an empty
 * selection behind it.
 */
#include "platform/virtual/VirtualEditor.h"

#include "platform/Pasteboard.h"

#include <algorithm>

namespace varnok::platform {

namespace {
// True for the second and later bytes of a UTF-8 character: in C3 A9 (é) it holds for A9, not for
// C3. Steps over such bytes keep the cursor from splitting a character.
bool continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }
} // namespace

void VirtualEditor::setText(std::string text, std::size_t cursor) {
    text_ = std::move(text);
    cursor_ = anchor_ = std::min(cursor, text_.size());
}

void VirtualEditor::select(std::size_t anchor, std::size_t cursor) {
    anchor_ = std::min(anchor, text_.size());
    cursor_ = std::min(cursor, text_.size());
}

std::string VirtualEditor::selection() const {
    const auto [lo, hi] = std::minmax(anchor_, cursor_);
    return text_.substr(lo, hi - lo);
}

// Gives the offset just after the previous newline, or 0. In "ab\ncd", offset 4 gives 3; offset 2,
// on the newline itself, still belongs to the first line and gives 0.
std::size_t VirtualEditor::lineStart(std::size_t at) const {
    while (at > 0 && text_[at - 1] != '\n') --at;
    return at;
}

std::size_t VirtualEditor::lineEnd(std::size_t at) const {
    while (at < text_.size() && text_[at] != '\n') ++at;
    return at;
}

std::size_t VirtualEditor::prevChar(std::size_t at) const {
    if (at == 0) return 0;
    --at;
    while (at > 0 && continuation(text_[at])) --at;
    return at;
}

std::size_t VirtualEditor::nextChar(std::size_t at) const {
    if (at >= text_.size()) return text_.size();
    ++at;
    while (at < text_.size() && continuation(text_[at])) ++at;
    return at;
}

void VirtualEditor::moveTo(std::size_t to, bool extend) {
    cursor_ = to;
    if (!extend) anchor_ = to;
}

// lo and hi are references to anchor_ and cursor_, so they change with the last assignment and
// must not be read after it. With anchor 5, cursor 2 and "ab", bytes 2 to 4 go and both offsets
// become 4.
void VirtualEditor::replaceSelection(const std::string& with) {
    const auto [lo, hi] = std::minmax(anchor_, cursor_);
    text_.replace(lo, hi - lo, with);
    cursor_ = anchor_ = lo + with.size();
}

void VirtualEditor::keyDown(const Event& e, const std::string& characters) {
    const bool cmd = e.flags & EventFlags::command;
    const bool shift = e.flags & EventFlags::shift;
    const bool ctrl = e.flags & EventFlags::control;
    const bool opt = e.flags & EventFlags::option;
    switch (e.keyCode) {
    case 123:   // left
        // Without shift, an arrow collapses a selection to its near end instead of moving on: from
        // anchor 2 and cursor 5, left gives 2 and right gives 5.
        if (cmd) moveTo(lineStart(cursor_), shift);
        else if (!shift && anchor_ != cursor_) moveTo(std::min(anchor_, cursor_), false);
        else moveTo(prevChar(cursor_), shift);
        return;
    case 124:   // right
        if (cmd) moveTo(lineEnd(cursor_), shift);
        else if (!shift && anchor_ != cursor_) moveTo(std::max(anchor_, cursor_), false);
        else moveTo(nextChar(cursor_), shift);
        return;
    case 51:    // delete
        // With nothing selected, the character before the cursor becomes the selection; at offset
        // 0 it stays empty and nothing is deleted.
        if (anchor_ == cursor_) anchor_ = prevChar(cursor_);
        replaceSelection("");
        return;
    case 36:    // return
    case 76:
        if (!cmd && !ctrl) replaceSelection("\n");
        return;
    default:
        break;
    }
    if (cmd && !ctrl && !opt && e.unicodeText.empty()) {
        switch (e.keyCode) {
        case 0:   // A
            anchor_ = 0;
            cursor_ = text_.size();
            return;
        case 8:   // C: an empty selection leaves the pasteboard alone
        case 7:   // X
            if (anchor_ == cursor_) return;
            pasteboard_.clearContents();
            pasteboard_.setString(selection());
            if (e.keyCode == 7) replaceSelection("");
            return;
        case 9:   // V
            if (auto s = pasteboard_.string()) replaceSelection(*s);
            return;
        default:
            return;
        }
    }
    if (cmd || ctrl) return;
    std::string typed = e.unicodeText.empty() ? characters : e.unicodeText;
    if (typed.empty()) return;
    const auto c = static_cast<unsigned char>(typed[0]);
    if (typed.size() == 1 && (c < 0x20 || c == 0x7F)) return;
    // EF 9C 80 to EF 9F BF is U+F700 to U+F7FF in UTF-8.
    if (c == 0xEF && typed.size() == 3 && static_cast<unsigned char>(typed[1]) >= 0x9C &&
        static_cast<unsigned char>(typed[1]) <= 0x9F)
        return;   // function-key characters type nothing
    replaceSelection(typed);
}

} // namespace varnok::platform
