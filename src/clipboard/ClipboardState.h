#pragma once
// What an open picker holds: the filter's text and the selected entry, over the history. The shown
// list and the current entry are derived at every read, so the picker follows the history as
// copies arrive. Made anew each time the picker opens. Main thread only.

#include "base/Published.h"
#include "base/Uuid.h"
#include "clipboard/ClipItem.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace varnok {

class ClipboardHistory;

class ClipboardState {
public:
    explicit ClipboardState(ClipboardHistory& history) : history(history) {}
    ClipboardState(const ClipboardState&) = delete;
    ClipboardState& operator=(const ClipboardState&) = delete;

    Published<std::string> query{std::string()};
    Published<std::optional<Uuid>> selected{std::nullopt};
    ClipboardHistory& history;

    std::vector<ClipItem> shown() const;
    // The selected entry while it is shown, else the first shown; none when nothing is shown.
    std::optional<ClipItem> current() const;
    // By rows, held at both ends.
    void move(std::int64_t offset);

    // Every word of the query (split at Unicode white space) is contained in the entry's text (a
    // picture's title), blind to case and width, or else once both sides have their hiragana
    // turned to katakana. No words: the list as it is.
    static std::vector<ClipItem> filter(const std::vector<ClipItem>& items, const std::string& query);
};

} // namespace varnok
