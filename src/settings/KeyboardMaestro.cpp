/*
 * Translates launcher modifiers into remap-rule bits and recognises step lists that type a
 * Markdown heading. The two halves share no state and keep none between calls.
 */
#include "settings/KeyboardMaestro.h"

#include "platform/Events.h"

namespace varnok {

namespace KMRest {
namespace {
// The side bits of remap rules are the platform's device-dependent flag bits.
constexpr std::uint64_t lctrl = platform::EventFlags::leftControl;
constexpr std::uint64_t lshift = platform::EventFlags::leftShift;
constexpr std::uint64_t lcmd = platform::EventFlags::leftCommand;
constexpr std::uint64_t lopt = platform::EventFlags::leftOption;
} // namespace

// Each modifier is tested by itself, so command with shift gives lcmd | lshift, and 0 gives 0.
std::uint64_t sideMods(std::uint32_t modifiers) {
    std::uint64_t bits = 0;
    if (modifiers & KeyCombo::command) bits |= lcmd;
    if (modifiers & KeyCombo::shift) bits |= lshift;
    if (modifiers & KeyCombo::option) bits |= lopt;
    if (modifiers & KeyCombo::control) bits |= lctrl;
    return bits;
}

} // namespace KMRest

namespace KMImport {
namespace {

constexpr std::uint32_t eisuKey = 102;
constexpr std::uint32_t leftArrowKey = 123;

std::optional<int> headingMark(const std::string& text) {
    // The sizes 2 to 7 stand for one to six "#" and the final space, so the length less one is the
    // level: "### " has 4 characters and gives 3.
    if (text.size() < 2 || text.size() > 7 || text.back() != ' ') return std::nullopt;
    for (std::size_t i = 0; i + 1 < text.size(); ++i)
        if (text[i] != '#') return std::nullopt;
    return static_cast<int>(text.size() - 1);
}

bool leadsToLineStart(const AfterStep& step) {
    if (step.kind != AfterStep::Kind::key || !step.key) return false;
    if (step.key->keyCode == eisuKey) return true;
    // The modifiers must equal command exactly, so ⌘⇧←, which would select text, does not count.
    return step.key->keyCode == leftArrowKey && step.key->modifiers == KeyCombo::command;
}

} // namespace

std::optional<int> headingLevel(const std::vector<AfterStep>& steps) {
    // With at least two steps, a key step has to come before the mark; a lone text step gives
    // none.
    if (steps.size() < 2 || steps.back().kind != AfterStep::Kind::text) return std::nullopt;
    auto level = headingMark(steps.back().text);
    if (!level) return std::nullopt;
    for (std::size_t i = 0; i + 1 < steps.size(); ++i)
        if (!leadsToLineStart(steps[i])) return std::nullopt;
    return level;
}

} // namespace KMImport

} // namespace varnok
