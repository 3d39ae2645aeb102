/*
 * Reads macros with their triggers and nested steps from JSON text directly into the structs. For
 * each kind of object a table of member names is paired with an enum, and a switch sends a matched
 * member's value to its field. A macro reads its lists of steps and triggers, and a step reads
 * further steps, one level deeper each time, up to a limit. A method returns false when it does
 * not take the text, and the object it was filling may then be partly set.
 */
#pragma once
// The macro reader of MacrosText.cpp, for the files that hold macros among other members: the same
// readings, member for member, as the list's.

#include "base/JsonReader.h"
#include "macro/Macro.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace varnok {

namespace macros_text {

// Each value is the index of its name in kStepMembers, so both lists must keep the same order: sId
// is 10, and "id" stands at index 10. A name put in one list alone would send the values after it
// to the wrong fields.
enum StepMember {
    sAppPath, sBundleID, sClicks, sCount, sDays, sDest, sDx, sDy, sEnd, sFind, sId, sKeepGoing, sKey, sKeys,
    sKind, sMacro, sMacs, sMemo, sMenu, sMode, sNewWindow, sOff, sOtherwise, sPath, sReplace, sSeconds,
    sSpot, sStart, sText, sThen, sUrls, sVarName,
};
// The size is written out, so one name too many does not compile, but one too few does and leaves
// an empty name at the end. Change the number along with the list.
constexpr std::array<std::string_view, 32> kStepMembers{
    "appPath", "bundleID", "clicks", "count", "days", "dest", "dx", "dy", "end", "find", "id",
    "keepGoing", "key", "keys", "kind", "macro", "macs", "memo", "menu", "mode", "newWindow", "off",
    "otherwise", "path", "replace", "seconds", "spot", "start", "text", "then", "urls", "varName",
};

// Paired by position with kTriggerMembers, as the step enum is with its table: tId is 7 and "id"
// the eighth name.
enum TriggerMember { tAbbr, tAppName, tAppPath, tBundleID, tDay, tDays, tEvent, tId, tKind, tMac, tOff, tPath, tRepeatMode, tTime };
constexpr std::array<std::string_view, 14> kTriggerMembers{
    "abbr", "appName", "appPath", "bundleID", "day", "days", "event", "id", "kind", "mac", "off", "path", "repeatMode", "time",
};

enum MacroMember { mGroup, mId, mKmMacroUID, mName, mOffMacs, mSteps, mTriggers };
// A new member needs its enum value at the same position, a case in macro below, and a call in the
// writer of MacrosText.cpp at its sorted place.
constexpr std::array<std::string_view, 7> kMacroMembers{"group", "id", "kmMacroUID", "name", "offMacs", "steps", "triggers"};

// Adds no fields to the base reader: the nesting level travels as an argument, and what one object
// needs while it is read stays local to the call.
class MacrosReader : public JsonReader {
public:
    using JsonReader::JsonReader;

    // The level is that of the steps in this list, not of the step that owns it.
    bool steps(std::vector<MacroStep>& out, int level) {
        return list(out, [this, level](MacroStep& s) { return step(s, level); }, Uuid{});
    }

    bool step(MacroStep& s, int level) {
        // Bounds the recursion through then and otherwise. The test is made for a step and not for
        // a list, so an empty list just below the deepest level still reads.
        if (level >= maxStepDepth) return false;
        // The text of "keys" is held until the object is complete, because members may come in
        // whatever order: "key" wins when both are present, even if "keys" came first. The writer
        // has no "keys" member, so a combination taken from it is written back under "key".
        std::optional<std::string> keysText;
        const bool ok = identified(kStepMembers, 2 + 2 * level, sId, s.id, [&](int member) {
            switch (member) {
            case sAppPath: return text(s.appPath);
            // emplace makes the optional hold a value once the member is there; without the member
            // it stays unset, and the writer leaves it out again.
            case sBundleID: return text(s.bundleID.emplace());
            case sClicks: return integer(s.clicks);
            case sCount: return integer(s.count);
            case sDays: return integers(s.days);
            case sDest: return text(s.dest);
            case sDx: return integer(s.dx);
            case sDy: return integer(s.dy);
            case sEnd: return text(s.end);
            case sFind: return text(s.find);
            case sId: return uuid(s.id);
            case sKeepGoing: return boolean(s.keepGoing);
            case sKey: return readKeyCombo(*this, s.key.emplace(), 3);
            case sKeys: return text(keysText.emplace());
            case sKind: return named(s.kind);
            case sMacro: return uuid(s.macro.emplace());
            case sMacs: return texts(s.macs);
            case sMemo: return text(s.memo);
            case sMenu: return texts(s.menu);
            case sMode: return text(s.mode);
            case sNewWindow: return boolean(s.newWindow);
            case sOff: return boolean(s.off);
            // One level deeper for both branches, so then and otherwise count alike toward the
            // limit.
            case sOtherwise: return steps(s.otherwise, level + 1);
            case sPath: return text(s.path);
            case sReplace: return text(s.replace);
            case sSeconds: return real(s.seconds);
            case sSpot: return named(s.spot);
            case sStart: return text(s.start);
            case sText: return text(s.text);
            case sThen: return steps(s.then, level + 1);
            case sUrls: return texts(s.urls);
            case sVarName: return text(s.varName);
            default: return false;
            }
        });
        if (!ok) return false;
        // Steps stored before keys were objects hold the key as its text.
        if (!s.key && keysText) s.key = KeyCombo::parse(*keysText);
        return true;
    }

    // Takes no level, since a trigger holds no steps and so cannot nest.
    bool trigger(MacroTrigger& t) {
        return identified(kTriggerMembers, 4, tId, t.id, [&](int member) {
            switch (member) {
            case tAbbr: return text(t.abbr);
            case tAppName: return text(t.appName);
            case tAppPath: return text(t.appPath);
            case tBundleID: return text(t.bundleID);
            case tDay: return integer(t.day);
            case tDays: return integers(t.days);
            case tEvent: return named(t.event);
            case tId: return uuid(t.id);
            case tKind: return named(t.kind);
            case tMac: return text(t.mac);
            case tOff: return boolean(t.off);
            case tPath: return text(t.path);
            case tRepeatMode: return named(t.repeatMode);
            case tTime: return text(t.time);
            default: return false;
            }
        });
    }

    bool macro(Macro& m) {
        return identified(kMacroMembers, 2, mId, m.id, [&](int member) {
            switch (member) {
            case mGroup: return text(m.group);
            case mId: return uuid(m.id);
            case mKmMacroUID: return text(m.kmMacroUID.emplace());
            case mName: return text(m.name);
            case mOffMacs: return texts(m.offMacs);
            // Counting starts anew for each macro. A step in the macro's own list is at level 0,
            // one in that step's then at level 1, and one in the otherwise of that at level 2.
            case mSteps: return steps(m.steps, 0);
            // The writer looks at the triggers through get; filling them has to go through edit,
            // which gives the list to change.
            case mTriggers: return list(m.triggers.edit(), [this](MacroTrigger& t) { return trigger(t); }, Uuid{});
            default: return false;
            }
        });
    }
};


} // namespace macros_text

} // namespace varnok
