/*
 * Turns macros and steps into JSON and back, for files chosen in a dialog and for the clipboard. A
 * file is read as an envelope first and as a bare macro second; the clipboard is read by its
 * private type first and as plain text second, the text only if it looks like steps. Parse errors
 * don't leave as JSON exceptions: they become a readable failure for files and an empty result for
 * the clipboard.
 */
#include "macro/MacroFile.h"

#include "base/Files.h"
#include "base/Json.h"
#include "base/L10n.h"
#include "macro/MacroVars.h"
#include "platform/Dialogs.h"
#include "platform/Pasteboard.h"

namespace varnok {

namespace MacroFile {

std::string encode(const Macro& macro, const std::string& version) {
    Json envelope = Json::object();
    envelope["app"] = "Varnok";
    envelope["version"] = version;
    envelope["macro"] = writeJson(macro);
    return prettyJson(envelope);
}

namespace {
std::optional<Macro> envelopeMacro(const Json& j) {
    if (!j.is_object()) return std::nullopt;
    auto app = j.find("app");
    auto version = j.find("version");
    auto macro = j.find("macro");
    // Only the shape is checked: app and version must be strings, but their values aren't
    // compared, so a file from another version is still read.
    if (app == j.end() || !app->is_string() || version == j.end() || !version->is_string() || macro == j.end())
        return std::nullopt;
    try {
        return readJson<Macro>(*macro);
    } catch (const JsonError&) {
        return std::nullopt;
    }
}
} // namespace

Macro decode(std::string_view data) {
    const std::string unreadable = L("マクロのファイルとして読めませんでした");
    Json j;
    try {
        j = parseJson(data);
    } catch (const JsonError&) {
        throw MacroStepError(unreadable);
    }
    // A failed envelope isn't final, since the same JSON may be a bare macro. That one needs a
    // name or a step, so an object that reads as an empty macro is refused.
    if (auto m = envelopeMacro(j)) return m->renewed();
    try {
        Macro bare = readJson<Macro>(j);
        if (!bare.name.empty() || !bare.steps.empty()) return bare.renewed();
    } catch (const JsonError&) {
    }
    throw MacroStepError(unreadable);
}

std::string proposedName(const std::string& macroName) {
    std::string name = macroName;
    // A slash would be taken as a folder separator in the path.
    for (char& c : name)
        if (c == '/') c = '-';
    return name + "." + ext;
}

void exportMacro(const Macro& macro, const std::string& version, platform::Dialogs& dialogs) {
    platform::SavePanel panel;
    panel.name = proposedName(macro.name);
    panel.extensions = {ext};
    panel.message = L("このマクロだけを1つのファイルにします。スタッフやほかの Mac に渡せます。");
    const auto where = dialogs.save(panel);
    if (!where) return;
    try {
        // Encoding happens inside the try as well, so text that can't be written as JSON ends in
        // the alert just like a failed write.
        writeFileAtomically(*where, encode(macro, version));
    } catch (const std::exception& e) {
        platform::Alert alert;
        alert.style = platform::Alert::Style::critical;
        alert.title = e.what();
        dialogs.alert(alert);
    }
}

std::optional<std::variant<Macro, Failure>> pick(platform::Dialogs& dialogs) {
    platform::OpenPanel panel;
    panel.extensions = {ext, "json"};
    const auto chosen = dialogs.open(panel);
    if (!chosen || chosen->empty()) return std::nullopt;
    try {
        // Only the first chosen file is read. Both an unreadable file and unusable content become
        // a Failure for the caller to show.
        return decode(readFile(chosen->front()));
    } catch (const MacroStepError& e) {
        return Failure{e.text()};
    } catch (const FileError& e) {
        return Failure{e.what()};
    }
}

} // namespace MacroFile

namespace MacroClipboard {

std::string type(std::string_view bundleID) { return std::string(bundleID) + ".steps"; }

void copy(const std::vector<MacroStep>& steps, platform::Pasteboard& board, std::string_view bundleID) {
    const Json array = writeJson(steps);
    std::string compact;
    std::string pretty;
    try {
        // Both texts are made before the board is cleared; a failure after that would lose what
        // the user had copied.
        compact = array.dump();
        pretty = prettyJson(array);
    } catch (const std::exception&) {
        return;   // text that is not UTF-8: the clipboard stays as it was
    }
    board.clearContents();
    // One item carries both types, so they are two forms of the same content rather than two
    // things to paste.
    platform::PasteboardItem item;
    item.set(type(bundleID), compact);
    item.set(platform::PasteboardType::string, pretty);
    board.writeItems({item});
}

bool looksLikeSteps(std::string_view data) {
    Json j;
    try {
        j = parseJson(data);
    } catch (const JsonError&) {
        return false;
    }
    std::vector<const Json*> objects;
    if (j.is_array()) {
        for (const Json& e : j) {
            if (!e.is_object()) return false;
            objects.push_back(&e);
        }
    } else if (j.is_object()) {
        objects.push_back(&j);
    }
    // An empty array and a bare number or string end here with no objects. Further down, a single
    // element without a known kind rejects the whole array.
    if (objects.empty()) return false;
    for (const Json* o : objects) {
        if (o->empty()) return false;
        auto kind = o->find("kind");
        if (kind == o->end() || !kind->is_string() || !caseNamed<MacroStep::Kind>(kind->get<std::string>())) return false;
    }
    return true;
}

std::optional<std::vector<MacroStep>> decodeSteps(std::string_view data) {
    Json j;
    try {
        j = parseJson(data);
    } catch (const JsonError&) {
        return std::nullopt;
    }
    std::vector<MacroStep> steps;
    try {
        // A lone object is taken as a list of one step.
        if (j.is_array()) steps = readJson<std::vector<MacroStep>>(j);
        else steps = {readJson<MacroStep>(j)};
    } catch (const JsonError&) {
        return std::nullopt;
    }
    if (steps.empty()) return std::nullopt;
    return StepTree::renew(steps);
}

std::optional<std::vector<MacroStep>> paste(const platform::Pasteboard& board, std::string_view bundleID) {
    const std::string own = type(bundleID);
    // The first item with the private type settles it: if its data can't be decoded the result is
    // none, and the plain text isn't tried.
    for (const platform::PasteboardItem& item : board.items())
        if (const std::string* data = item.data(own)) return decodeSteps(*data);
    const auto text = board.string();
    if (!text || !looksLikeSteps(*text)) return std::nullopt;
    return decodeSteps(*text);
}

} // namespace MacroClipboard

} // namespace varnok
