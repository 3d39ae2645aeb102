#pragma once
// The macro page's rules without any view: the list's width and its divider, what the detail area
// shows, the "stopped" line of the editor, the Claude Code status lines and the request's send
// tests, and what adopting a draft would arm. The views only draw what these say.

#include "base/Uuid.h"
#include "macro/Macro.h"
#include "macro/MacroSeries.h"
#include "macro/MacroCheck.h"
#include "macro/MacroRunLog.h"

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace varnok::MacroPaneRules {

inline constexpr double minListWidth = 220;
inline constexpr double maxListWidth = 480;
inline constexpr double defaultListWidth = 300;
inline constexpr double restMinWidth = 640;
inline constexpr double accessStep = 20;
inline constexpr const char* listWidthKey = "macroListWidth";

// The width the list is shown at; the stored value is never changed by it.
double listWidth(double stored, double pane);
double clamp(double value, double low, double high);
// A drag always counts from the width at its start, so going back restores it exactly.
double dragWidth(double start, double translation, double low = minListWidth, double high = maxListWidth);
double stepUp(double width, double low = minListWidth, double high = maxListWidth);
double stepDown(double width, double low = minListWidth, double high = maxListWidth);

// The selected macro: the one of the selection, else the first; none for an empty list.
const Macro* selected(const MacroSeries& macros, const std::optional<Uuid>& selection);
const Macro* selected(const std::vector<Macro>& macros, const std::optional<Uuid>& selection);
const Macro* selected(MacroSeries&& macros, const std::optional<Uuid>& selection) = delete;

struct Detail {
    enum class Kind { trash, draft, macro, empty };
    Kind kind = Kind::empty;
    std::size_t draft = 0;   // the listed draft's place, for a draft
    std::optional<Uuid> macro;
    bool operator==(const Detail&) const = default;
};
// The trash over a listed draft over the selected macro; a selection naming no listed draft falls
// through.
Detail detail(bool showTrash, const std::optional<std::filesystem::path>& draftSelection,
              const std::vector<MacroDraft>& drafts, const MacroSeries& macros,
              const std::optional<Uuid>& macroSelection);
// The shelf works only beside a macro's editor.
bool shelfEnabled(const Detail& detail);

// "前に動かしたとき、…止まりました…" for a last run that failed or missed something; none otherwise.
std::optional<std::string> stoppedLine(const std::optional<MacroRunEntry>& last);

// What the status part of the popover and the page's status line show, first match wins.
struct ClaudeState {
    bool running = false;
    bool failed = false;
    bool done = false;
    bool idle = true;
    std::string status;
    std::string doneText;
    std::string reply;
};
struct StatusLine {
    enum class Kind { none, progress, failed, finished };
    enum class Tone { sub, warn, good };
    Kind kind = Kind::none;
    Tone tone = Tone::sub;
    std::string text;
    bool operator==(const StatusLine&) const = default;
};
StatusLine popoverStatus(const ClaudeState& state);
StatusLine barStatus(const ClaudeState& state);
// "$0.042"
std::string costText(double cost);

// The send button's test: spaces and tabs trimmed (a request of line breaks only passes).
bool canSend(std::string_view text);
// What is sent: every white space and line break trimmed; empty sends nothing.
std::string sendText(std::string_view text);

// What adopting the draft's macro would arm that the step list does not show: one line for its
// triggers, one for the Macs it is switched off on; empty when neither.
std::vector<std::string> armedLines(const Macro& macro);

} // namespace varnok::MacroPaneRules
