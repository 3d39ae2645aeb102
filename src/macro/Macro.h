#pragma once
// A macro is a named tree of steps with the triggers that start it by itself. Steps of every kind
// carry every field: a kind reads only some, the others travel in the file unchanged.
//
// Values only; the catalogue of the kinds (labels, icons, shelf, permission needs), the one-line
// summaries, the validity rules and the tree operations live here too.

#include "base/EnumCases.h"
#include "base/JsonFwd.h"
#include "base/SharedVector.h"
#include "base/Text.h"
#include "base/Uuid.h"
#include "macro/MacroTrigger.h"
#include "settings/KeyCombo.h"
#include "window/WindowSpot.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace varnok {

struct MacroStep {
    enum class Kind {
        openPages, openFile, openApp, placeWindow, key, text, menu, wait, ifMac, setVar, editText,
        clipboard, ask, confirm, notify, callMacro, shell, ifThen, waitFor, repeatSteps, fileOp,
        chromeTab, windowOp, click, appleScript,
    };

    Uuid id = Uuid::random();
    Kind kind = Kind::wait;
    std::vector<std::string> urls;
    bool newWindow = false;
    std::string path;
    std::string appPath;
    std::optional<std::string> bundleID;
    WindowSpot spot = WindowSpot::browser;
    int dx = 0;
    int dy = 0;
    std::optional<KeyCombo> key;
    std::string text;
    std::vector<std::string> menu;
    double seconds = 0.5;
    std::vector<std::string> macs;
    std::vector<MacroStep> then;
    std::vector<MacroStep> otherwise;
    bool off = false;
    std::string memo;
    bool keepGoing = false;
    std::string varName;
    std::string mode;
    std::string find;
    std::string replace;
    std::optional<Uuid> macro;
    std::string start = "09:00";
    std::string end = "18:00";
    std::vector<int> days;
    int count = 3;
    std::string dest;
    int clicks = 1;

    // A new step of the kind, with that kind's own defaults (a step read from a file takes none).
    static MacroStep make(Kind kind);

    // The application's display name: the last component of appPath without a trailing ".app",
    // else bundleID, else "".
    std::string appName() const;
    std::string summary() const;
    bool ownValid() const;
    bool isValid() const;
    // The step, then everything in then, then in otherwise, depth first.
    std::vector<const MacroStep*> all() const;
    // A copy with fresh ids for the step and every nested step.
    MacroStep renewed() const;

    bool operator==(const MacroStep&) const = default;
};

template <>
struct EnumCases<MacroStep::Kind> {
    using K = MacroStep::Kind;
    static constexpr std::array<std::pair<K, std::string_view>, 25> cases{{
        {K::openPages, "openPages"}, {K::openFile, "openFile"}, {K::openApp, "openApp"},
        {K::placeWindow, "placeWindow"}, {K::key, "key"}, {K::text, "text"}, {K::menu, "menu"},
        {K::wait, "wait"}, {K::ifMac, "ifMac"}, {K::setVar, "setVar"}, {K::editText, "editText"},
        {K::clipboard, "clipboard"}, {K::ask, "ask"}, {K::confirm, "confirm"}, {K::notify, "notify"},
        {K::callMacro, "callMacro"}, {K::shell, "shell"}, {K::ifThen, "ifThen"}, {K::waitFor, "waitFor"},
        {K::repeatSteps, "repeatSteps"}, {K::fileOp, "fileOp"}, {K::chromeTab, "chromeTab"},
        {K::windowOp, "windowOp"}, {K::click, "click"}, {K::appleScript, "appleScript"},
    }};
};

// The catalogue.
std::string label(MacroStep::Kind kind);
std::string_view icon(MacroStep::Kind kind);
// Posts keys or clicks, or drives other applications' windows and menus.
bool needsAX(MacroStep::Kind kind);
bool holdsSteps(MacroStep::Kind kind);
struct StepShelfGroup {
    std::string title;
    std::vector<MacroStep::Kind> kinds;
};
// The editor's seven groups, in order; built once.
const std::vector<StepShelfGroup>& stepShelf();

// Where a step list sits in a macro's tree: no parent is the top level; branch 0 is then, any other
// value otherwise.
struct StepSlot {
    std::optional<Uuid> parent;
    int branch = 0;
    bool operator==(const StepSlot&) const = default;
};

// The tree operations on a list of steps, addressed by step id.
namespace StepTree {
const MacroStep* find(const std::vector<MacroStep>& list, const Uuid& id);
void update(std::vector<MacroStep>& list, const MacroStep& step);
std::optional<MacroStep> remove(std::vector<MacroStep>& list, const Uuid& id);
const std::vector<MacroStep>* list(const std::vector<MacroStep>& steps, const StepSlot& slot);
bool insert(std::vector<MacroStep>& list, MacroStep step, const StepSlot& slot, const std::optional<Uuid>& before);
bool move(std::vector<MacroStep>& list, const Uuid& id, const StepSlot& slot, const std::optional<Uuid>& before);
// The switched-on steps of the list; nested lists are not looked at.
std::vector<const MacroStep*> active(const std::vector<MacroStep>& list);
// Each step with a fresh id, its child lists renewed the same way.
std::vector<MacroStep> renew(const std::vector<MacroStep>& list);
} // namespace StepTree

struct Macro {
    Uuid id = Uuid::random();
    std::string name;
    // The lists are shared between copies of the list until a copy changes them: the editor copies
    // the whole list on every keystroke, and a macro's copy is then its name and a few pointers.
    SharedVector<MacroStep> steps;
    std::optional<std::string> kmMacroUID;
    SharedVector<MacroTrigger> triggers;
    std::string group;
    SharedVector<std::string> offMacs;

    static Macro make(std::string name, std::vector<MacroStep> steps = {});

    // Steps in the whole tree but the branching ifThen and ifMac ones.
    int count() const;
    bool offHere(std::string_view machine) const;
    // The triggers of the kind that apply on machine; none while the macro is off there.
    std::vector<MacroTrigger> triggersOf(MacroTrigger::Kind kind, std::string_view machine) const;
    // A copy with fresh ids for the macro, every step and every trigger; kmMacroUID cleared.
    Macro renewed() const;

    bool operator==(const Macro&) const = default;
};

// Whether a list of Mac names names machine: a non-empty entry equal to it or contained in it,
// letter case aside. Empty entries never match.
bool macsMatch(const std::vector<std::string>& macs, std::string_view machine);

// The names of macros as the run gate knows them; the callMacro summary asks through it. Without a
// look-up, or for an id without a name, "（なし）".
struct MacroNames {
    using Lookup = std::function<std::optional<std::string>(const Uuid&)>;
    static void install(Lookup lookup);   // main thread
    static std::string name(const std::optional<Uuid>& id);
};

bool filled(std::string_view text);
// A step text cut for one line: line feeds as spaces, at most 24 characters and "…".
std::string shortForm(std::string_view text);
// A number as printf's "%g" writes it, whatever the process locale.
std::string formatG(double value);

// Steps nest at most this deep in a file, a draft or the clipboard: far beyond any macro a person
// writes, well within the stack of every recursive walk over the tree.
inline constexpr int maxStepDepth = 64;

template <>
struct JsonTraits<MacroStep> {
    static MacroStep read(const JsonValue& v);
    static Json write(const MacroStep& step);
};

template <>
struct JsonTraits<Macro> {
    static Macro read(const JsonValue& v);
    static Json write(const Macro& macro);
};

} // namespace varnok
