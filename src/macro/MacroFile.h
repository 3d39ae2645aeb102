#pragma once
// One macro in a file of its own (".varnokmacro"), to hand to another person or another Mac, and
// the steps a macro lends another through the clipboard. Whatever comes in gets fresh ids.

#include "macro/Macro.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace varnok {

namespace platform {
class Dialogs;
class Pasteboard;
}

namespace MacroFile {

inline constexpr const char* ext = "varnokmacro";

struct Envelope {
    std::string app = "Varnok";
    std::string version;
    Macro macro;
};

// Pretty, sorted keys; the macro with its ids as they are.
std::string encode(const Macro& macro, const std::string& version);
// The envelope, else a bare macro with a name or a step; fresh ids, no kmMacroUID. Throws
// MacroStepError "マクロのファイルとして読めませんでした".
Macro decode(std::string_view data);
// "a/b" proposes "a-b.varnokmacro".
std::string proposedName(const std::string& macroName);
// Asks where, writes atomically; a failure is an alert with its text. Nothing when cancelled.
void exportMacro(const Macro& macro, const std::string& version, platform::Dialogs& dialogs);

struct Failure {
    std::string text;
};
// None when the user cancelled.
std::optional<std::variant<Macro, Failure>> pick(platform::Dialogs& dialogs);

} // namespace MacroFile

namespace MacroClipboard {

// The private type: the bundle identifier and ".steps".
std::string type(std::string_view bundleID);
// The compact array under the private type and the pretty one as plain text, for other programs.
void copy(const std::vector<MacroStep>& steps, platform::Pasteboard& board, std::string_view bundleID);
// The steps with fresh ids; none when the board holds none (an empty array is none).
std::optional<std::vector<MacroStep>> paste(const platform::Pasteboard& board, std::string_view bundleID);
// JSON of one step object, or an array of them, each with a "kind" naming a step kind.
bool looksLikeSteps(std::string_view data);
// What paste does with the bytes of either type (looksLikeSteps is the caller's).
std::optional<std::vector<MacroStep>> decodeSteps(std::string_view data);

} // namespace MacroClipboard

} // namespace varnok
