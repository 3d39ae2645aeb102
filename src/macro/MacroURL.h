#pragma once
// The program's own URLs ("varnok-app://run/月次") as actions, and the macro a URL names. Nothing
// here acts: the shell and the model carry the action out.

#include "macro/Macro.h"
#include "macro/MacroSeries.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace varnok::MacroURL {

struct Action {
    enum class Kind { run, show, ask, drafts, settingDrafts };
    Kind kind = Kind::drafts;
    std::string text;
    bool operator==(const Action&) const = default;
};

// None for another scheme and for a URL of the scheme that forms no action.
std::optional<Action> parse(std::string_view url);

// The macro a text names: its id, its exact name, or its name with case and width aside; then,
// unless exactOnly, the one name that contains the text. Several partial matches name none.
const Macro* find(std::string_view text, const MacroSeries& macros, bool exactOnly = false);
const Macro* find(std::string_view text, const std::vector<Macro>& macros, bool exactOnly = false);
// The macro found points into the list: never into a temporary one.
const Macro* find(std::string_view text, MacroSeries&& macros, bool exactOnly = false) = delete;

// Percent-decoding; none when a "%" is not followed by two hexadecimal digits.
std::optional<std::string> percentDecoded(std::string_view text);

} // namespace varnok::MacroURL
