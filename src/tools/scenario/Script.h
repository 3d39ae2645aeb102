#pragma once
// The compact script of a scenario: steps separated by white space, played in order on the virtual
// clock. See ScenarioRunner::scriptHelp() for the forms.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace varnok::scenario {

struct ScriptError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct Step {
    enum class Kind {
        press, release, tap, repeat, wait,
        click, mouseDown, mouseUp, move, scroll,
        keyboardType, front,
        setRule, addRule, removeRule,
        pause, resume, recordStart, recordStop,
        permissionOn, permissionOff, tapRefuse, tapAllow, tapDisable,
        editorText, editorSelect, pasteboard,
        secureOn, secureOff,
    };
    Kind kind = Kind::wait;
    std::int64_t code = 0;          // keys; keyboard type; mouse button (MouseButton); scroll lines
    double number = 0;              // wait: milliseconds; move: x; select: first character
    double y = 0;                   // move: y; select: the character after the last
    bool flag = false;              // scroll: horizontal; pause: scope all; tap disable: by timeout
    std::size_t index = 0;          // rules: 1-based position
    std::string text;               // front: bundle id; rules: compact rule text; editor, pasteboard: text
    std::string source;             // the step as written, for messages
    bool operator==(const Step&) const = default;
};

// Throws ScriptError naming the step that cannot be read.
std::vector<Step> parseScript(std::string_view script);

} // namespace varnok::scenario
