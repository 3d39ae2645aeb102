/*
 * Decides what the macro page shows, as functions that compute from their arguments and keep no
 * state. Widths are clamped, the selection is resolved to a macro, and the detail area is chosen
 * from trash, draft and macro in that order. The rest turns run results, Claude Code states, costs
 * and triggers into the text to display.
 */
#include "macro/MacroPaneRules.h"

#include "base/L10n.h"
#include "base/Text.h"

#include <algorithm>

namespace varnok::MacroPaneRules {

// The list gives way to the rest of the page, but not below its minimum: stored 300 in a pane of
// 800 leaves 160, so 220 is used; a pane of 900 gives 260.
double listWidth(double stored, double pane) { return std::max(minListWidth, std::min(stored, pane - restMinWidth)); }

// The upper bound is applied last, so it wins if low is ever above high.
double clamp(double value, double low, double high) { return std::min(std::max(value, low), high); }

double dragWidth(double start, double translation, double low, double high) { return clamp(start + translation, low, high); }

// The last step may be shorter than accessStep: from 470 with a limit of 480 it ends at 480.
double stepUp(double width, double low, double high) { return clamp(std::min(width + accessStep, high), low, high); }

double stepDown(double width, double low, double high) { return clamp(std::max(width - accessStep, low), low, high); }

namespace {
// Declared ahead so that both public overloads can call it before its definition.
template <class List>
const Macro* selectedIn(const List& macros, const std::optional<Uuid>& selection);
} // namespace

// The pointer leads into the list passed in and is good only as long as that list lives unchanged.
const Macro* selected(const MacroSeries& macros, const std::optional<Uuid>& selection) { return selectedIn(macros, selection); }
const Macro* selected(const std::vector<Macro>& macros, const std::optional<Uuid>& selection) {
    return selectedIn(macros, selection);
}

namespace {
template <class List>
const Macro* selectedIn(const List& macros, const std::optional<Uuid>& selection) {
    // A selection that names no macro in the list falls through to the first one, just like no
    // selection.
    if (selection)
        for (const Macro& m : macros)
            if (m.id == *selection) return &m;
    return macros.empty() ? nullptr : &macros.front();
}
} // namespace

Detail detail(bool showTrash, const std::optional<std::filesystem::path>& draftSelection,
              const std::vector<MacroDraft>& drafts, const MacroSeries& macros,
              const std::optional<Uuid>& macroSelection) {
    Detail d;
    if (showTrash) {
        d.kind = Detail::Kind::trash;
        return d;
    }
    if (draftSelection)
        for (std::size_t i = 0; i < drafts.size(); ++i)
            if (drafts[i].url == *draftSelection) {
                d.kind = Detail::Kind::draft;
                // An index into the drafts passed in, so it fits only that list and order.
                d.draft = i;
                return d;
            }
    if (const Macro* m = selected(macros, macroSelection)) {
        d.kind = Detail::Kind::macro;
        d.macro = m->id;
    }
    // With no macro to fall back on, the kind is still the default, empty.
    return d;
}

bool shelfEnabled(const Detail& detail) { return detail.kind == Detail::Kind::macro; }

std::optional<std::string> stoppedLine(const std::optional<MacroRunEntry>& last) {
    // Only these two results give a line; others, such as "ok" or "notfound", give none.
    if (!last || (last->result != "failed" && last->result != "missing")) return std::nullopt;
    const std::string where = last->step ? L("「%@」で", *last->step) : L("途中で");
    const std::string why = last->message ? "（" + *last->message + "）" : std::string();
    return L("前に動かしたとき、%@止まりました%@", where, why);
}

namespace {
// The finished line, shared by both tables but for its fallback.
StatusLine finished(const ClaudeState& s, const std::string& fallback) {
    // A text of its own gets the good tone; the fallback is shown in the quieter one.
    if (!s.doneText.empty()) return {StatusLine::Kind::finished, StatusLine::Tone::good, s.doneText};
    return {StatusLine::Kind::finished, StatusLine::Tone::sub, fallback};
}
} // namespace

StatusLine popoverStatus(const ClaudeState& s) {
    if (s.running) return {StatusLine::Kind::progress, StatusLine::Tone::sub, s.status};
    if (s.failed) return {StatusLine::Kind::failed, StatusLine::Tone::warn, L("うまくいきませんでした（理由は、画面の上に出ています）")};
    // An idle state with a reply counts as finished even when done is not set. Running and failed
    // are tested first and hide it.
    if (s.done || (s.idle && !s.reply.empty())) return finished(s, L("終わりました"));
    return {};
}

StatusLine barStatus(const ClaudeState& s) {
    if (s.running) return {StatusLine::Kind::progress, StatusLine::Tone::sub, "Claude Code: " + s.status};
    if (s.failed)
        return {StatusLine::Kind::failed, StatusLine::Tone::warn, L("Claude Code に頼んだことは、うまくいきませんでした（下に理由）")};
    if (s.done || (s.idle && !s.reply.empty())) return finished(s, L("Claude Code: 終わりました"));
    return {};
}

std::string costText(double cost) {
    // Not printf: the process locale could make the point a comma.
    std::string text = formatNumber(cost, 3);
    // The number is filled up to three decimals: "2" becomes "2." and then "2.000", and "0.5"
    // becomes "0.500".
    std::size_t point = text.find('.');
    if (point == std::string::npos) {
        text += ".";
        point = text.size() - 1;
    }
    while (text.size() - point - 1 < 3) text += "0";
    return "$" + text;
}

bool canSend(std::string_view text) { return !trimSpaces(text).empty(); }

std::string sendText(std::string_view text) { return trimWhitespace(text); }

std::vector<std::string> armedLines(const Macro& macro) {
    std::vector<std::string> out;
    if (!macro.triggers.empty()) {
        std::vector<std::string> parts;
        for (const MacroTrigger& t : macro.triggers) parts.push_back(t.summary());
        out.push_back(L("動かし方（%@）", joined(parts, "、")));
    }
    if (!macro.offMacs.empty()) out.push_back(L("動かさない Mac: %@", joined(macro.offMacs, "、")));
    return out;
}

} // namespace varnok::MacroPaneRules
