#pragma once
// Placeholders in step texts, the quoting that puts a value into a shell command or an AppleScript
// as data, and the text edits of the edit-text step. Pure apart from the clipboard reader passed in.

#include "base/Scheduler.h"

#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>

namespace varnok {

using MacroVariables = std::map<std::string, std::string>;

// A step's failure with its own text, which is its description.
class MacroStepError : public std::runtime_error {
public:
    explicit MacroStepError(const std::string& text) : std::runtime_error(text) {}
    std::string text() const { return what(); }
};

namespace MacroVars {

enum class EditMode { trim, replace, upper, lower, firstLine };

// What an expansion reads besides the variables.
struct Surroundings {
    std::function<std::string()> clipboard;   // read anew for each placeholder; none: ""
    std::string machine;                      // {Mac}
    TimePoint now = 0;
    std::string timeZone;                     // empty: the process's zone
};

enum class Quoting { none, appleScript };

// Dates first, then the names collected once and replaced last to first, never rescanned. With
// AppleScript quoting a value goes in as a string literal, or as data for the comment it stands in.
std::string expand(std::string_view text, const MacroVariables& vars, Quoting quoting, const Surroundings& around);
inline std::string expand(std::string_view text, const MacroVariables& vars, const Surroundings& around) {
    return expand(text, vars, Quoting::none, around);
}

// The environment variables that hold a shell step's values, one a placeholder: VARNOK_VALUE_1 …
inline constexpr std::string_view valueVariablePrefix = "VARNOK_VALUE_";

// A shell command whose values never become its text: each placeholder is replaced by a reference to
// an environment variable of its own that the command's quoting expands as one word; in arithmetic
// only a plain decimal number is placed, in a quoted here-document the value stands as literal text.
struct ShellCommand {
    std::string text;
    std::map<std::string, std::string> environment;
};
// Throws MacroStepError naming the placeholder where the quoting cannot be told for certain, where
// arithmetic meets a value that is no number, and where a value holds its here-document's end line.
ShellCommand shellCommand(std::string_view text, const MacroVariables& vars, const Surroundings& around);

// One shell word: '…' with each ' as '\''.
std::string quote(std::string_view value);
// An AppleScript string literal.
std::string asQuote(std::string_view value);

std::string label(EditMode mode);
// A mode text that names none trims.
EditMode editMode(std::string_view text);
std::string edit(std::string_view text, std::string_view mode, std::string_view find, std::string_view with);

} // namespace MacroVars


} // namespace varnok
