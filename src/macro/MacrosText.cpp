/*
 * Turns macros into JSON text straight from their fields, and hands the reading of such text to
 * the macro reader. The writing functions share one recursive writer: a macro writes its steps and
 * triggers, and a step writes the steps nested in it, with the depth passed down for the
 * indentation. They differ in what they put around a macro, in the depth they start at and in
 * whether the text is compact. A text that cannot be written does not break off the walk; it shows
 * in the writer's valid flag, which is looked at once the walk is over.
 */
#include "macro/MacrosText.h"

#include "base/JsonText.h"
#include "macro/MacrosTextReader.h"

#include <array>

namespace varnok {

// --- writing ------------------------------------------------------------------------------------

namespace {

// Members in the byte order of their names, as the store sorts them.
class MacrosWriter {
public:
    // Holds the output and the valid flag for one run; the functions below each make a fresh
    // writer, so a failure does not carry over to the next text.
    JsonTextWriter w;

    // step comes back here for its nested lists, so the depth handed on sets the indentation of
    // the whole branch.
    void steps(const std::vector<MacroStep>& list, int depth) {
        w.array(list, depth, [this](const MacroStep& s, int d) { step(s, d); });
    }

    // Nothing sorts the members afterwards: the order of these calls is the order in the text. A
    // new member goes between its neighbours by byte value, as keepGoing stands before key ('e' is
    // below 'y' in the third place) and key before kind.
    void step(const MacroStep& s, int depth) {
        const int in = depth + 1;
        w.open();
        // The last argument marks the first member of the object, which takes no comma before it.
        // appPath is written for every step, so the others can pass a fixed false.
        w.key(in, "appPath", true);
        w.string(s.appPath);
        // An unset optional leaves its member out instead of writing a null.
        if (s.bundleID) {
            w.key(in, "bundleID", false);
            w.string(*s.bundleID);
        }
        w.key(in, "clicks", false);
        w.integer(s.clicks);
        w.key(in, "count", false);
        w.integer(s.count);
        w.key(in, "days", false);
        w.integers(s.days, in);
        w.key(in, "dest", false);
        w.string(s.dest);
        w.key(in, "dx", false);
        w.integer(s.dx);
        w.key(in, "dy", false);
        w.integer(s.dy);
        w.key(in, "end", false);
        w.string(s.end);
        w.key(in, "find", false);
        w.string(s.find);
        w.key(in, "id", false);
        w.uuid(s.id);
        w.key(in, "keepGoing", false);
        w.boolean(s.keepGoing);
        if (s.key) {
            w.key(in, "key", false);
            writeKeyCombo(w, *s.key, in);
        }
        w.key(in, "kind", false);
        w.string(caseName(s.kind));
        if (s.macro) {
            w.key(in, "macro", false);
            w.uuid(*s.macro);
        }
        w.key(in, "macs", false);
        w.strings(s.macs, in);
        w.key(in, "memo", false);
        w.string(s.memo);
        w.key(in, "menu", false);
        w.strings(s.menu, in);
        w.key(in, "mode", false);
        w.string(s.mode);
        w.key(in, "newWindow", false);
        w.boolean(s.newWindow);
        w.key(in, "off", false);
        w.boolean(s.off);
        w.key(in, "otherwise", false);
        steps(s.otherwise, in);
        w.key(in, "path", false);
        w.string(s.path);
        w.key(in, "replace", false);
        w.string(s.replace);
        w.key(in, "seconds", false);
        w.number(s.seconds);
        w.key(in, "spot", false);
        w.string(caseName(s.spot));
        w.key(in, "start", false);
        w.string(s.start);
        w.key(in, "text", false);
        w.string(s.text);
        w.key(in, "then", false);
        steps(s.then, in);
        w.key(in, "urls", false);
        w.strings(s.urls, in);
        w.key(in, "varName", false);
        w.string(s.varName);
        w.close(depth, '}');
    }

    // Unlike a step, a trigger has no optional members: all fourteen are written whatever its
    // kind, empty texts included.
    void trigger(const MacroTrigger& t, int depth) {
        const int in = depth + 1;
        w.open();
        w.key(in, "abbr", true);
        w.string(t.abbr);
        w.key(in, "appName", false);
        w.string(t.appName);
        w.key(in, "appPath", false);
        w.string(t.appPath);
        w.key(in, "bundleID", false);
        w.string(t.bundleID);
        w.key(in, "day", false);
        w.integer(t.day);
        w.key(in, "days", false);
        w.integers(t.days, in);
        w.key(in, "event", false);
        w.string(caseName(t.event));
        w.key(in, "id", false);
        w.uuid(t.id);
        w.key(in, "kind", false);
        w.string(caseName(t.kind));
        w.key(in, "mac", false);
        w.string(t.mac);
        w.key(in, "off", false);
        w.boolean(t.off);
        w.key(in, "path", false);
        w.string(t.path);
        w.key(in, "repeatMode", false);
        w.string(caseName(t.repeatMode));
        w.key(in, "time", false);
        w.string(t.time);
        w.close(depth, '}');
    }

    void macro(const Macro& m, int depth) {
        const int in = depth + 1;
        w.open();
        // group sorts before id but is left out when empty, so which member comes first is known
        // only at run time. With a fixed false for id, a macro without a group would begin its
        // object with a comma.
        bool first = true;
        if (!m.group.empty()) {
            w.key(in, "group", first);
            w.string(m.group);
            first = false;
        }
        w.key(in, "id", first);
        w.uuid(m.id);
        if (m.kmMacroUID) {
            w.key(in, "kmMacroUID", false);
            w.string(*m.kmMacroUID);
        }
        w.key(in, "name", false);
        w.string(m.name);
        if (!m.offMacs.empty()) {
            w.key(in, "offMacs", false);
            w.strings(m.offMacs, in);
        }
        w.key(in, "steps", false);
        steps(m.steps, in);
        w.key(in, "triggers", false);
        w.array(m.triggers.get(), in, [this](const MacroTrigger& t, int d) { trigger(t, d); });
        w.close(depth, '}');
    }
};

} // namespace

std::optional<std::string> macrosText(const MacroSeries& macros) {
    MacrosWriter writer;
    std::string& out = writer.w.out;
    // The framing below would give "[", an empty line and "]" for no macros, so the empty list is
    // written apart.
    if (macros.empty()) return std::string("[]\n");
    // Only a macro's top steps are counted, not those nested in them, so the size is an estimate
    // and the string may still grow. Ten macros with five steps in all reserve 10 * 1024 + 5 * 900
    // = 14740 bytes.
    std::size_t steps = 0;
    for (const Macro& m : macros) steps += m.steps.size();
    out.reserve(macros.size() * 1024 + steps * 900);
    out += "[\n";
    for (std::size_t i = 0; i < macros.size(); ++i) {
        if (i) out += ",\n";
        writer.w.indent(1);
        writer.macro(macros[i], 1);
    }
    out += "\n]\n";
    if (!writer.w.valid) return std::nullopt;
    // out is a reference into the writer, so without the move the whole text would be copied.
    return std::move(out);
}

std::optional<std::string> macroCompactText(const Macro& macro) {
    MacrosWriter writer;
    // Has to be set before the first write, as the text is laid out while it is written.
    writer.w.compact = true;
    writer.w.out.reserve(512 + macro.steps.size() * 400);
    writer.macro(macro, 0);
    if (!writer.w.valid) return std::nullopt;
    return std::move(writer.w.out);
}

bool appendMacroText(std::string& out, const Macro& macro, int depth) {
    MacrosWriter writer;
    // Swapping the caller's string in lets the writer append to it without a copy of what it
    // already holds. It is swapped back whatever the outcome, so after a false result out may have
    // grown.
    writer.w.out.swap(out);
    writer.macro(macro, depth);
    writer.w.out.swap(out);
    return writer.w.valid;
}

std::optional<std::string> macroElementText(const Macro& macro) {
    MacrosWriter writer;
    writer.w.out.reserve(1024 + macro.steps.size() * 900);
    // The same indent and depth as in the loop of macrosText, which keeps this text equal to that
    // element; change both together.
    writer.w.indent(1);
    writer.macro(macro, 1);
    if (!writer.w.valid) return std::nullopt;
    return std::move(writer.w.out);
}

// --- reading ------------------------------------------------------------------------------------

std::optional<std::vector<Macro>> readMacrosText(std::string_view text) {
    // The list reading is generic; the reader's macro method is what it runs on each element.
    return readJsonList<&macros_text::MacrosReader::macro>(text, Uuid{});
}

} // namespace varnok
