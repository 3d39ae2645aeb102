#pragma once
// A plain-text editor application: a buffer of lines, a cursor and a selection, driven by the
// standard editing keys (⌘←/⌘→ to the line's ends, ⇧ to select, ⌘A, ⌘C, ⌘X, ⌘V, Delete, Return,
// arrows) and by typed characters.

#include "platform/Events.h"

#include <cstddef>
#include <string>

namespace varnok::platform {

class Pasteboard;

class VirtualEditor {
public:
    explicit VirtualEditor(Pasteboard& pasteboard) : pasteboard_(pasteboard) {}

    // Handles a key down that reached the editor; characters are what the key types.
    void keyDown(const Event& event, const std::string& characters);

    // The whole text, lines joined with "\n".
    const std::string& text() const { return text_; }
    void setText(std::string text, std::size_t cursor);
    // Byte offsets into text(); the selection runs between anchor and cursor.
    std::size_t cursor() const { return cursor_; }
    std::size_t anchor() const { return anchor_; }
    std::string selection() const;
    void select(std::size_t anchor, std::size_t cursor);

private:
    std::size_t lineStart(std::size_t at) const;
    std::size_t lineEnd(std::size_t at) const;
    std::size_t prevChar(std::size_t at) const;
    std::size_t nextChar(std::size_t at) const;
    void moveTo(std::size_t to, bool extend);
    void replaceSelection(const std::string& with);

    Pasteboard& pasteboard_;
    std::string text_;
    std::size_t cursor_ = 0;
    std::size_t anchor_ = 0;
};

} // namespace varnok::platform
