/*
 * Reads a JSON draft of settings into a SettingDraft: the rules, palettes and launcher entries
 * that can be used, together with the error, problems and warnings found on the way. load fetches
 * the bytes and check parses them, then hands each array element to readPalette, readRule or
 * readEntry, which add to the same draft. Palettes are read first, because a rule may name one
 * that the draft itself creates. The Context supplies the existing lists and the app lookups to
 * compare with. The command line prints the result and returns 0 only without error or problem.
 */
#include "claude/SettingCheck.h"

#include "base/Json.h"
#include "base/L10n.h"
#include "base/Text.h"
#include "macro/DraftFile.h"
#include "macro/MacroCheck.h"
#include "macro/MacroURL.h"
#include "macro/MacrosFile.h"
#include "palette/PalettesFile.h"
#include "platform/AppDirectory.h"
#include "platform/FileInfo.h"
#include "platform/FileSystem.h"
#include "platform/Platform.h"
#include "remap/RulesFile.h"
#include "settings/KeyboardMaestro.h"
#include "store/Store.h"

#include <algorithm>

namespace varnok::SettingCheck {

namespace fs = std::filesystem;

namespace {

// The elements of an array that holds only objects; none for anything else.
Json* objectArray(Json& document, std::string_view key) {
    // One element that is no object makes the whole array count as missing, as does an empty
    // array. The pointer leads into the document and is not const, since target and readPalette
    // rewrite values in place.
    auto it = document.find(key);
    if (it == document.end() || !it->is_array() || it->empty()) return nullptr;
    for (const Json& e : *it)
        if (!e.is_object()) return nullptr;
    return &*it;
}

// A missing member and one of another type look the same to the caller. The pointer leads into the
// object, so it holds only while that member is left as it is.
const std::string* stringAt(const Json& object, std::string_view key) {
    auto it = object.find(key);
    if (it == object.end() || !it->is_string()) return nullptr;
    return &it->get_ref<const std::string&>();
}

std::string numbered(std::size_t n) { return std::to_string(n); }

std::string joinedNames(auto cases) {
    std::vector<std::string> names;
    for (auto c : cases) names.emplace_back(caseName(c));
    return joined(names, "・");
}

// "~" and "~/…" to the home folder; any other text as it is.
fs::path expandedHome(const std::string& text, const fs::path& home) {
    if (text == "~") return home;
    // With the home "/Users/x", "~/a.json" becomes "/Users/x/a.json". Two characters are cut
    // because a path that still began with a slash would replace the home folder when joined. A
    // form such as "~name" is not expanded.
    if (text.starts_with("~/")) return home / text.substr(2);
    return text;
}

Json keyObject(const KeyCombo& k) { return Json{{"keyCode", k.keyCode}, {"modifiers", k.modifiers}}; }

} // namespace

// Errors of type and value are worded with the place in the JSON where they arose; any other kind
// keeps its own message.
std::string why(const JsonError& error) {
    switch (error.kind()) {
    case JsonError::Kind::type: return L("値の形が違います（%@）", MacroCheck::codingPath(error.path()));
    case JsonError::Kind::value: return L("読めない値があります（%@）", MacroCheck::codingPath(error.path()));
    default: return error.what();
    }
}

// --- context ------------------------------------------------------------------------------------------

Context Context::over(const platform::Platform& platform) {
    // A lookup is set only where the platform offers the service behind it. The functions capture
    // plain pointers, so the platform's services must outlive the Context.
    Context c;
    if (const platform::AppDirectory* apps = platform.apps)
        c.appURL = [apps](const std::string& bundleID) { return apps->applicationPath(bundleID); };
    if (const platform::FileInfo* files = platform.fileInfo) {
        c.bundleIdentifier = [files](const fs::path& path) { return files->bundleIdentifier(path); };
        c.displayName = [files](const fs::path& path) { return files->displayName(path); };
    }
    if (platform.files) c.home = platform.files->homeFolder();
    return c;
}

Context Context::disk(const Store& store, const platform::Platform& platform) {
    // A file that does not load leaves its list as over made it; the draft is still checked, only
    // with less to compare against.
    Context c = over(platform);
    if (auto macros = loadMacros(store, macrosFile(store)); macros.isLoaded()) c.macros = std::move(macros.value);
    if (auto palettes = loadPalettes(store, palettesFile(store)); palettes.isLoaded())
        c.palettes = std::move(palettes.value);
    if (auto rules = loadRules(store); rules.isLoaded()) c.rules = std::move(rules.value);
    if (auto entries = store.load(); entries.isLoaded()) c.entries = std::move(entries.value);
    return c;
}

// --- the file -------------------------------------------------------------------------------------------

SettingDraft load(const fs::path& file, const Context& context) {
    const DraftFile::Read read = DraftFile::read(file);
    if (read.outcome != DraftFile::Read::Outcome::read) {
        // A draft that cannot be read is still returned with its path, so it can be listed and
        // discarded.
        SettingDraft d{.url = file};
        d.error = read.outcome == DraftFile::Read::Outcome::tooLarge ? DraftFile::tooLargeText()
                                                                       : DraftFile::unreadableText();
        return d;
    }
    return check(read.bytes, file, context);
}

SettingDraft check(std::string_view bytes, const fs::path& url, const Context& context) {
    SettingDraft d{.url = url};
    if (bytes.empty()) {
        d.error = DraftFile::unreadableText();
        return d;
    }
    // Tested here as well as in load, so that bytes handed in directly meet the same limit before
    // they are parsed.
    if (bytes.size() > DraftFile::sizeLimit) {
        d.error = DraftFile::tooLargeText();
        return d;
    }
    Json document;
    try {
        document = parseJson(bytes);
    } catch (const JsonError&) {
    }
    // A failed parse leaves the document as it was constructed, which is no object, so broken JSON
    // and a bare array or number end in the same error.
    if (!document.is_object()) {
        d.error = L("JSON のオブジェクトとして読めませんでした（{ } の中に rules・palettes・entries を書いてください）");
        return d;
    }
    // Taken before the tests of form below, so a draft refused by them still carries its note.
    if (const std::string* note = stringAt(document, "note")) d.note = *note;
    // Tested before the lists: a document with both "steps" and "rules" is refused as a macro.
    if (document.contains("steps")) {
        d.error = L("これはマクロの下書きの形です（steps があります）。マクロは「マクロの下書き」のフォルダへ置いてください");
        return d;
    }
    Json* rules = objectArray(document, "rules");
    Json* palettes = objectArray(document, "palettes");
    Json* entries = objectArray(document, "entries");
    // One usable section is enough. The others may be missing, and each is then passed over.
    if (!rules && !palettes && !entries) {
        d.error = L("rules（割り当て・入れ替え）・palettes（パレット）・entries（ランチャー）のどれかを、配列で書いてください");
        return d;
    }

    if (palettes)
        for (std::size_t i = 0; i < palettes->size(); ++i)
            readPalette((*palettes)[i], L("パレット %@", numbered(i + 1)), context, d);

    // The palettes a rule may name: the existing ones and those this draft creates. Replaced and
    // extended palettes are not added, since they are already present under the same id.
    std::vector<KeyPalette> known = context.palettes;
    for (const auto& change : d.palettes)
        if (change.mode == SettingDraft::PaletteChange::Mode::new_) known.push_back(change.palette);
    for (const Macro& m : context.macros) d.names[m.id] = m.name;
    for (const KeyPalette& p : known) d.names[p.id] = p.name;

    if (rules)
        for (std::size_t i = 0; i < rules->size(); ++i)
            readRule((*rules)[i], L("割り当て %@", numbered(i + 1)), context, known, d);
    if (entries)
        for (std::size_t i = 0; i < entries->size(); ++i)
            readEntry((*entries)[i], L("ランチャー %@", numbered(i + 1)), context, d);
    return d;
}

// --- rules ------------------------------------------------------------------------------------------------

void readRule(Json& object, const std::string& label, const Context& context, const std::vector<KeyPalette>& palettes,
              SettingDraft& into) {
    // Each problem below ends the reading of this one rule with a return, so into.rules receives
    // only complete rules, while the draft's other elements are still read.
    auto problem = [&](std::string text) { into.problems.push_back(std::move(text)); };
    const std::string* keyText = stringAt(object, "key");
    const std::optional<FromKey> from = keyText ? parseFrom(*keyText) : std::nullopt;
    if (!from) {
        problem(L("%@: 元のキー（key）を読めません。「ctrl+shift+t」「kana+h」「rcmd」「capslock」の形で書いてください", label));
        return;
    }
    // Starts as an enabled rule with the press trigger; the members read below override that only
    // where the draft names them.
    RemapRule rule = RemapRule::make(true, from->code, from->mods, RemapTrigger::press);
    rule.anySide = from->anySide;
    // An id ties the rule to an existing one. An id that does not parse is passed over, and the
    // rule keeps the one it was made with.
    if (const std::string* id = stringAt(object, "id"))
        if (auto parsed = Uuid::parse(*id)) rule.id = *parsed;
    if (auto it = object.find("enabled"); it != object.end() && it->is_boolean()) rule.enabled = it->get<bool>();

    if (const std::string* trigger = stringAt(object, "trigger")) {
        auto named = caseNamed<RemapTrigger>(*trigger);
        if (!named) {
            problem(L("%@: 押し方（trigger）「%@」を読めません。使えるのは %@", label, *trigger,
                      joinedNames(allCases<RemapTrigger>())));
            return;
        }
        rule.trigger = *named;
    }
    // The rule itself lists the triggers it can have, so the test must come after its key and
    // trigger are set. It also covers the default trigger when the draft names none.
    const auto allowed = rule.triggers();
    if (std::find(allowed.begin(), allowed.end(), rule.trigger) == allowed.end()) {
        problem(L("%@: 「%@」には、押し方「%@」を使えません。使えるのは %@", label, *keyText,
                  std::string(caseName(rule.trigger)), joinedNames(allowed)));
        return;
    }
    // The second key is required for this trigger and not looked at for others. A missing name and
    // an unknown one both end at keys.end() and share the message.
    if (rule.trigger == RemapTrigger::simultaneous) {
        const std::string* second = stringAt(object, "second");
        const auto& keys = KeyCombo::keyNames();
        auto it = second ? keys.find(toLowerFull(*second)) : keys.end();
        if (it == keys.end()) {
            problem(L("%@: 同時押しの、もう1つのキー（second）を読めません", label));
            return;
        }
        rule.secondCode = it->second;
    }
    // Values outside the range are pulled to its ends without a message: 0.05 becomes 0.2 and 10
    // becomes 3. Without a number the rule keeps its own default.
    if (auto it = object.find("longPress"); it != object.end() && it->is_number())
        rule.longPress = std::clamp(it->get<double>(), 0.2, 3.0);

    // The list counts only if every element is a string.
    if (auto it = object.find("apps"); it != object.end() && it->is_array() &&
                                       std::all_of(it->begin(), it->end(), [](const Json& e) { return e.is_string(); }))
        for (const Json& app : *it) rule.apps.push_back(app.get<std::string>());
    if (const std::string* scope = stringAt(object, "scope")) {
        auto named = caseNamed<AppScope>(*scope);
        if (!named) {
            problem(L("%@: アプリの条件（scope）は all・only・except のどれかで書いてください", label));
            return;
        }
        rule.appScope = *named;
    } else {
        // Without a scope the app list decides: apps named means only in those, none named means
        // everywhere.
        rule.appScope = rule.apps.empty() ? AppScope::all : AppScope::only;
    }
    if (rule.appScope != AppScope::all && rule.apps.empty()) {
        problem(L("%@: アプリ（apps）に、バンドル ID を書いてください", label));
        return;
    }
    // Apps listed beside the scope "all" are dropped, so the rule does not carry a list without
    // meaning.
    if (rule.appScope == AppScope::all) rule.apps.clear();
    const auto names = object.find("appNames");
    for (const std::string& app : rule.apps) {
        // For an installed app the name comes from this machine. Otherwise the draft's own
        // "appNames" may supply it, and the missing app is only a warning, which does not keep the
        // rule out.
        if (auto url = context.appURL(app)) {
            rule.appNames[app] = withoutAppSuffix(context.displayName(*url));
            continue;
        }
        if (names != object.end() && names->is_object())
            if (const std::string* name = stringAt(*names, app)) rule.appNames[app] = *name;
        into.warnings.push_back(L("%@: この Mac に入っていないアプリです: %@", label, app));
    }

    // Gives null for a missing member, which target reports as a missing action, so neither call
    // below needs a test of its own.
    auto member = [&](std::string_view key) -> Json* {
        auto it = object.find(key);
        return it == object.end() ? nullptr : &*it;
    };
    auto done = target(member("do"), label, context, palettes, into.problems);
    if (!done) return;
    rule.target = std::move(*done);
    // This trigger needs a second action. The longer label tells its problems apart from those of
    // "do", and a failure drops the whole rule.
    if (rule.trigger == RemapTrigger::tapHold) {
        auto hold = target(member("hold"), L("%@（押し続けたとき）", label), context, palettes, into.problems);
        if (!hold) return;
        rule.holdTarget = std::move(*hold);
    }

    auto sameKey = [&](const RemapRule& other) {
        // The cheap fields first; the clash rule itself then decides on the scopes.
        return other.fromCode == rule.fromCode && other.requiredMods == rule.requiredMods &&
               other.trigger == rule.trigger && other.anySide == rule.anySide && other.enabled &&
               KMRest::clashes(rule, std::vector<RemapRule>{other});
    };
    // Looks for the first rule on the same key, among the existing ones and then among those read
    // earlier from this draft. An existing rule with the same id is left out, because this one is
    // meant to change it. A clash is only a warning, and the rule is added all the same.
    const RemapRule* clash = nullptr;
    for (const RemapRule& r : context.rules)
        if (r.id != rule.id && sameKey(r)) {
            clash = &r;
            break;
        }
    if (!clash)
        for (const RemapRule& r : into.rules)
            if (sameKey(r)) {
                clash = &r;
                break;
            }
    if (clash)
        into.warnings.push_back(L("%@: 同じキーの割り当てがすでにあります（%@）。直すなら、その割り当ての id を写してください",
                                  label, into.sentence(*clash)));
    into.rules.push_back(std::move(rule));
}

std::optional<RemapTarget> target(Json* value, const std::string& label, const Context& context,
                                  const std::vector<KeyPalette>& palettes, std::vector<std::string>& problems) {
    if (!value || !value->is_object()) {
        problems.push_back(L("%@: 動作がありません（do に { \"kind\": … } を書いてください）", label));
        return std::nullopt;
    }
    // The draft's short forms are rewritten in place to the stored form: key texts to objects,
    // modifier texts to bits, names to ids. After that the ordinary reader for stored targets can
    // do the rest.
    Json& object = *value;
    const std::string* kind = stringAt(object, "kind");
    if (!kind || !caseNamed<RemapTargetKind>(*kind)) {
        problems.push_back(
            L("%@: 動作の種類（kind）を読めません。使えるのは %@", label, joinedNames(allCases<RemapTargetKind>())));
        return std::nullopt;
    }

    // Conversion goes on after a failure, so several unreadable keys or names are reported in one
    // go; the target is refused only once all conversions have been tried.
    bool acceptable = true;
    auto unreadableKey = [&](const std::string& text) {
        problems.push_back(L("%@: キー「%@」を読めません（cmd+shift+t の形で書いてください）", label, text));
        acceptable = false;
    };
    // A key text becomes the stored object; false when it does not read.
    auto convertKey = [&](Json& key) {
        // A key already written as an object passes untouched, and readJson below judges it.
        if (!key.is_string()) return true;
        auto combo = KeyCombo::parse(key.get_ref<const std::string&>());
        if (!combo) {
            unreadableKey(key.get<std::string>());
            return false;
        }
        key = keyObject(*combo);
        return true;
    };
    if (auto it = object.find("key"); it != object.end() && !convertKey(*it)) object.erase(it);
    if (auto it = object.find("keys"); it != object.end() && it->is_array()) {
        // Rebuilt from the keys that could be read, in their order; each unreadable one has left
        // its own problem.
        Json kept = Json::array();
        for (Json& element : *it)
            if (convertKey(element)) kept.push_back(std::move(element));
        *it = std::move(kept);
    }
    if (auto it = object.find("mods"); it != object.end() && it->is_string()) {
        if (auto bits = parseMods(it->get_ref<const std::string&>())) {
            *it = *bits;
        } else {
            problems.push_back(L("%@: 修飾キー「%@」を読めません（ctrl+opt+shift+cmd の形で書いてください）", label,
                                 it->get<std::string>()));
            acceptable = false;
        }
    }
    if (auto it = object.find("steps"); it != object.end() && it->is_array()) {
        for (Json& step : *it) {
            if (!step.is_object()) continue;
            // The kind is derived from what the step holds: {"key": "cmd+c"} becomes "key", a step
            // with only "text" becomes "text", and an empty one "wait". With both members "key"
            // wins. This comes before the next line, which may erase the key.
            if (!step.contains("kind")) step["kind"] = step.contains("key") ? "key" : step.contains("text") ? "text" : "wait";
            if (auto key = step.find("key"); key != step.end() && !convertKey(*key)) step.erase(key);
        }
    }
    if (auto it = object.find("macro"); it != object.end() && it->is_string()) {
        const std::string& text = it->get_ref<const std::string&>();
        // Text in the form of an id is kept without looking it up; only a name is searched for and
        // replaced by the id found. The variable text refers into that same value, so it must not
        // be read after the assignment.
        if (!Uuid::parse(text)) {
            if (const Macro* found = MacroURL::find(text, context.macros)) {
                *it = found->id.string();
            } else {
                problems.push_back(
                    L("%@: 「%@」という名前のマクロが見つかりません（macros.json の name か id を書いてください）", label, text));
                acceptable = false;
            }
        }
    }
    if (auto it = object.find("palette"); it != object.end() && it->is_string()) {
        const std::string& text = it->get_ref<const std::string&>();
        if (!Uuid::parse(text)) {
            // Names must match exactly, and the first match wins. The list includes the draft's
            // own new palettes, so a rule can open one that is not stored yet.
            auto found = std::find_if(palettes.begin(), palettes.end(), [&](const KeyPalette& p) { return p.name == text; });
            if (found != palettes.end()) {
                *it = found->id.string();
            } else {
                problems.push_back(L("%@: 「%@」という名前のパレットが見つかりません", label, text));
                acceptable = false;
            }
        }
    }
    // Stops before readJson, which would otherwise add a second complaint about a value already
    // reported.
    if (!acceptable) return std::nullopt;

    RemapTarget t;
    try {
        t = readJson<RemapTarget>(object);
    } catch (const JsonError& e) {
        problems.push_back(L("%@: 動作を読めません。%@", label, why(e)));
        return std::nullopt;
    }
    // Reading proves only the form; this test catches a target of the right form whose kind lacks
    // the content it needs.
    if (!t.isValid()) {
        problems.push_back(L("%@: 動作（%@）の中身が足りません", label, varnok::label(t.kind)));
        return std::nullopt;
    }
    return t;
}

// --- palettes ---------------------------------------------------------------------------------------------

void readPalette(Json& object, const std::string& label, const Context& context, SettingDraft& into) {
    const std::string* nameText = stringAt(object, "name");
    const std::string name = nameText ? trimSpaces(*nameText) : std::string();
    std::optional<Uuid> id;
    // An id that does not parse counts as none, and the palette is then looked up by its name.
    if (const std::string* idText = stringAt(object, "id")) id = Uuid::parse(*idText);

    const KeyPalette* matched = nullptr;
    // With an id only the id is compared, so a palette can be renamed; without one the trimmed
    // name must be equal.
    for (const KeyPalette& p : context.palettes)
        if (id ? p.id == *id : p.name == name) {
            matched = &p;
            break;
        }
    // The name may be left out only when a palette was matched, whose name is then kept.
    if (name.empty() && !matched) {
        into.problems.push_back(L("%@: 名前（name）がありません", label));
        return;
    }

    // Items are judged one by one: an unreadable one adds a problem and is skipped, and the rest
    // are kept. A missing or unusable "items" leaves the list empty.
    std::vector<PaletteItem> items;
    if (Json* list = objectArray(object, "items")) {
        items.reserve(list->size());
        for (std::size_t i = 0; i < list->size(); ++i) {
            Json& item = (*list)[i];
            const std::string itemLabel = L("%@ の項目 %@", label, numbered(i + 1));
            if (auto macro = item.find("macro"); macro != item.end() && macro->is_string()) {
                // Copied, because the value it comes from is overwritten with the id further down.
                const std::string text = macro->get<std::string>();
                if (!Uuid::parse(text)) {
                    const Macro* found = MacroURL::find(text, context.macros);
                    if (!found) {
                        into.problems.push_back(L("%@: 「%@」という名前のマクロが見つかりません", itemLabel, text));
                        continue;
                    }
                    *macro = found->id.string();
                    // An item that names its macro needs nothing more: {"macro": "Sign"} gets the
                    // kind "macro" and the macro's name as title. Members the draft did write are
                    // kept. An item giving an id gets no such help.
                    if (!item.contains("kind")) item["kind"] = "macro";
                    if (!item.contains("title")) item["title"] = found->name;
                }
            }
            PaletteItem read;
            try {
                read = readJson<PaletteItem>(item);
            } catch (const JsonError& e) {
                into.problems.push_back(L("%@: 読めません。%@", itemLabel, why(e)));
                continue;
            }
            if (!read.isValid()) {
                into.problems.push_back(L("%@: 中身が足りません（title と、text・targets・macro のどれか）", itemLabel));
                continue;
            }
            items.push_back(std::move(read));
        }
    }

    KeyPalette palette = KeyPalette::make(name.empty() && matched ? matched->name : name, std::move(items));
    using Mode = SettingDraft::PaletteChange::Mode;
    if (!matched) {
        // An id that fits no existing palette is kept for the new one, so a rule of the same draft
        // may refer to it by that id.
        if (id) palette.id = *id;
        into.palettes.push_back({std::move(palette), Mode::new_});
        return;
    }
    // The draft cannot set these fields here, so they are carried over from the matched palette
    // and a replacement does not lose them.
    palette.id = matched->id;
    palette.kmGroupUID = matched->kmGroupUID;
    palette.detail = matched->detail;
    // How the palette was matched decides the change: by id it is replaced, and may be left empty,
    // while by name its items are added. With an existing "A", {"name": "A"} and one item adds
    // that item. Adding nothing is reported as a problem.
    if (id) {
        into.palettes.push_back({std::move(palette), Mode::replace});
    } else if (palette.items.empty()) {
        into.problems.push_back(L("%@: 足す項目（items）がありません", label));
    } else {
        into.palettes.push_back({std::move(palette), Mode::append});
    }
}

// --- launcher entries -------------------------------------------------------------------------------------

void readEntry(const Json& object, const std::string& label, const Context& context, SettingDraft& into) {
    const std::string* appText = stringAt(object, "app");
    const std::string app = appText ? trimSpaces(*appText) : std::string();
    if (app.empty()) {
        into.problems.push_back(L("%@: アプリ（app）に、バンドル ID か /Applications/…app を書いてください", label));
        return;
    }
    fs::path path;
    std::optional<std::string> bundleID;
    // A leading "/" or "~" marks a path, which must exist and whose bundle id is looked up. Other
    // text is taken as a bundle id and needs an installed app. Either way both the path and the id
    // are passed on to the entry.
    if (app.front() == '/' || app.front() == '~') {
        path = expandedHome(app, context.home);
        if (!context.exists(path)) {
            into.problems.push_back(L("%@: この Mac に見つかりません: %@", label, app));
            return;
        }
        bundleID = context.bundleIdentifier(path);
    } else {
        auto url = context.appURL(app);
        if (!url) {
            into.problems.push_back(L("%@: この Mac に入っていないアプリです: %@", label, app));
            return;
        }
        path = *url;
        bundleID = app;
    }
    const std::string* titleText = stringAt(object, "title");
    // A missing or empty title falls back to the app's display name without its suffix.
    std::string title = titleText && !titleText->empty() ? *titleText : withoutAppSuffix(context.displayName(path));

    LaunchEntry entry = LaunchEntry::make(title, path.string(), bundleID);
    if (const std::string* idText = stringAt(object, "id")) {
        if (auto id = Uuid::parse(*idText)) {
            auto found = std::find_if(context.entries.begin(), context.entries.end(),
                                      [&](const LaunchEntry& e) { return e.id == *id; });
            if (found != context.entries.end()) {
                // An existing entry is the starting point, so a key, tap, openPath or enabled
                // state the draft does not mention stays as stored. Title, path and bundle id are
                // taken from this draft.
                entry = *found;
                entry.title = std::move(title);
                entry.appPath = path.string();
                entry.bundleID = bundleID;
            }
            // Set also when no entry was found, so a readable id from the draft stays with the new
            // entry.
            entry.id = *id;
        }
    }
    if (const std::string* keyText = stringAt(object, "key")) {
        auto key = KeyCombo::parse(*keyText);
        // A key that does not read refuses the entry instead of leaving it without one.
        if (!key) {
            into.problems.push_back(
                L("%@: キー「%@」を読めません（ctrl+opt+shift+cmd+o の形で書いてください）", label, *keyText));
            return;
        }
        entry.key = *key;
    }
    if (const std::string* tapText = stringAt(object, "tap")) {
        auto tap = caseNamed<TapKind>(*tapText);
        if (!tap) {
            into.problems.push_back(L("%@: 押す回数（tap）は single・double・triple のどれかで書いてください", label));
            return;
        }
        entry.tap = *tap;
    }
    // An empty text clears the stored path, while a missing member leaves it alone.
    if (const std::string* open = stringAt(object, "openPath"))
        entry.openPath = open->empty() ? std::nullopt : std::optional<std::string>(*open);
    if (auto it = object.find("enabled"); it != object.end() && it->is_boolean()) entry.enabled = it->get<bool>();

    if (entry.key) {
        // Key and number of taps must both agree, so a single and a double tap of one key do not
        // clash. Disabled entries do not count as holders of a key.
        auto taken = [&](const LaunchEntry& other) {
            return other.enabled && other.key && *other.key == *entry.key && other.tap == entry.tap;
        };
        const LaunchEntry* other = nullptr;
        // The existing entry with the same id is left out, since this one takes its place. Entries
        // read earlier from the draft are tried only if no stored one clashes, and the result is a
        // warning that does not refuse the entry.
        for (const LaunchEntry& e : context.entries)
            if (e.id != entry.id && taken(e)) {
                other = &e;
                break;
            }
        if (!other)
            for (const LaunchEntry& e : into.entries)
                if (taken(e)) {
                    other = &e;
                    break;
                }
        if (other)
            into.warnings.push_back(L("%@: 同じキー（%@）が、ランチャーの「%@」にすでにあります", label, entry.key->text(),
                                      other->title));
    }
    into.entries.push_back(std::move(entry));
}

// --- the command line ---------------------------------------------------------------------------------------

bool looksLikeMacro(const std::string& typed, const fs::path& home) {
    // In doubt the answer is macro: an unreadable file, broken JSON, a document that is no object
    // and one with "steps" all give true. Only an object without "steps" that has one of the three
    // lists, such as {"rules": []}, gives false.
    const DraftFile::Read read = DraftFile::read(expandedHome(typed, home));
    if (read.outcome != DraftFile::Read::Outcome::read) return true;
    try {
        const Json j = parseJson(read.bytes);
        if (!j.is_object() || j.contains("steps")) return true;
        return !(j.contains("rules") || j.contains("palettes") || j.contains("entries"));
    } catch (const JsonError&) {
        return true;
    }
}

namespace {

const char* modeText(SettingDraft::PaletteChange::Mode mode) {
    switch (mode) {
    case SettingDraft::PaletteChange::Mode::new_: return "新しく作る";
    case SettingDraft::PaletteChange::Mode::replace: return "置き換える";
    case SettingDraft::PaletteChange::Mode::append: return "項目を足す";
    }
    return "";
}

} // namespace

int commandLine(const std::string& typed, std::ostream& out, const Context& context) {
    const SettingDraft d = load(expandedHome(typed, context.home), context);
    // An error concerns the draft as a whole, so nothing else is printed.
    if (d.error) {
        out << "NG 読めません: " << *d.error << "\n";
        return 1;
    }
    out << "設定の下書き: " << d.summary() << "\n";
    // What could be read is listed even if problems follow, so the output shows both the usable
    // part and the reason for a refusal.
    for (const RemapRule& r : d.rules) out << "  " << d.sentence(r) << "\n";
    for (const auto& change : d.palettes)
        out << "  パレット「" << change.palette.name << "」 項目 " << change.palette.items.size() << "件（"
            << modeText(change.mode) << "）\n";
    for (const LaunchEntry& e : d.entries)
        out << "  " << e.title << " を " << (e.key ? e.key->text() : std::string("キーなし")) << " で開く\n";
    for (const std::string& w : d.warnings) out << "注意 " << w << "\n";
    for (const std::string& p : d.problems) out << "NG " << p << "\n";
    // Problems alone decide the status; a draft with warnings only still ends with OK and 0.
    if (!d.problems.empty()) return 1;
    out << "OK 入れられます\n";
    return 0;
}

int commandLine(const std::string& path, std::ostream& out, const platform::Platform& platform) {
    const Store store(platform);
    // Run on its own, this has no live model, so the lists to compare with are read from the
    // settings files.
    const Context context = Context::disk(store, platform);
    // Set before the draft is checked and printed, as both put key names into text, and taken back
    // afterwards so that no pointer to this platform's layout stays behind.
    KeyName::setLayout(platform.keyboardLayout);
    const int status = commandLine(path, out, context);
    KeyName::setLayout(nullptr);
    return status;
}

} // namespace varnok::SettingCheck
