#pragma once
// How the recent-runs list words a run: the icon, tone and text of its outcome, and its time in
// this Mac's zone. Pure; the list's view paints them.

#include <string>

namespace varnok::MacroRunWords {

enum class Tone { good, warn, sub, stop };

struct Label {
    std::string icon;
    Tone tone = Tone::stop;
    std::string text;
    bool operator==(const Label&) const = default;
};

// "ok", "missing", "refused", "cancelled"; any other word is a stop.
Label label(const std::string& result);
// The log's time as "12月7日 23:40" in a Japanese interface; other text as it is. zone empty: the
// process's.
std::string when(const std::string& at, const std::string& zone = {});

} // namespace varnok::MacroRunWords
