/*
 * Turns macro steps into labels, icons and one-line summaries, judges whether they are complete,
 * edits the step tree by id, and reads and writes macros as JSON. Nearly all of it works on plain
 * values passed in; the state kept between calls is the installed name look-up, the tables built
 * on first use and a per-thread depth counter for reading. Summaries and validity rules switch on
 * the kind and hand conditions, files and browser tabs to MacroCond, MacroFiles and MacroBrowser.
 * The tree functions recurse through both child lists of a step whatever its kind, and rely on ids
 * being unique within a macro. Pointers they return lead into the caller's list and last only
 * until that list changes.
 */
#include "macro/Macro.h"

#include "base/JsonFields.h"
#include "base/L10n.h"
#include "base/Text.h"
#include "macro/MacroCond.h"
#include "macro/MacroKinds.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <charconv>
#include <cstdio>

namespace varnok {

// --- text helpers ---------------------------------------------------------------------------------

bool filled(std::string_view text) { return !trimSpaces(text).empty(); }

// The cut counts graphemes, not bytes, so a composed character is not split. A text of exactly 24
// characters comes back whole; one of 30 becomes its first 24 plus the ellipsis, 25 in all.
std::string shortForm(std::string_view text) {
    std::string s(text);
    std::replace(s.begin(), s.end(), '\n', ' ');
    // No more bytes than 24 means no more characters: the list's search makes thousands of these.
    if (s.size() > 24 && graphemeCount(s) > 24) return graphemePrefix(s, 24) + "…";
    return s;
}

// Keeps six significant digits without trailing zeros: 10 gives "10", 2.5 gives "2.5", 1234567
// gives "1.23457e+06". std::to_chars ignores the locale, so the decimal sign stays a point.
std::string formatG(double value) {
    char buf[64];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 6);
    if (ec != std::errc()) return "0";
    std::string s(buf, end);
    // printf's %g writes the exponent with at least two digits.
    const auto e = s.find('e');
    // e + 2 steps over the 'e' and its sign, leaving the digits alone. A one-digit "5" would
    // become "05", and the first part, sign included, is put back in front.
    if (e != std::string::npos) {
        std::string digits = s.substr(e + 2);
        if (digits.size() < 2) digits = "0" + digits;
        s = s.substr(0, e + 2) + digits;
    }
    return s;
}

namespace {

// One decimal even for whole values, so 0 gives "0.0". A number too long for the buffer also ends
// as "0.0" instead of a cut-off text.
std::string fixed1(double value) {
    char buf[64];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, 1);
    return ec == std::errc() ? std::string(buf, end) : "0.0";
}

std::string lowered(std::string_view s) { return toLowerFull(s); }

} // namespace

// The containment runs one way: the entry "mini" matches the machine "Mac mini", but the entry
// "Mac mini 2" does not. The first matching entry decides, and an empty list matches nothing.
bool macsMatch(const std::vector<std::string>& macs, std::string_view machine) {
    // Most macros name no Mac: the case folding, the costly part, waits for an entry to compare.
    std::optional<std::string> m;
    for (const std::string& entry : macs) {
        // An empty string is found at position 0 of any text, so without this skip a blank entry
        // would match every machine.
        if (entry.empty()) continue;
        if (entry == machine) return true;
        // Folded at most once per call, then reused for the remaining entries.
        if (!m) m = lowered(machine);
        if (m->find(lowered(entry)) != std::string::npos) return true;
    }
    return false;
}

// --- names -----------------------------------------------------------------------------------------

namespace {
// A local static is built on first use, so the look-up exists whenever it is first asked for. It
// starts empty, and calling an empty std::function throws, hence the test before each call.
MacroNames::Lookup& installedNames() {
    static MacroNames::Lookup lookup;
    return lookup;
}
} // namespace

void MacroNames::install(Lookup lookup) { installedNames() = std::move(lookup); }

std::string MacroNames::name(const std::optional<Uuid>& id) {
    // Three cases fall through to the placeholder: no id, no look-up installed, and a look-up that
    // knows no name for the id.
    if (id && installedNames())
        if (auto n = installedNames()(*id)) return *n;
    return L("（なし）");
}

// --- the catalogue ---------------------------------------------------------------------------------

namespace {
// The label is the untranslated key; label() passes it through L on each call, so the static table
// holds no translated text.
struct KindInfo {
    const char* label;
    const char* icon;
    bool ax;
};
// Rows are found by position, so they must stand in the order in which Kind declares its values. A
// kind added in the middle needs its row at the same place and a larger array size; otherwise
// later kinds take a neighbour's row or read past the end.
const KindInfo& info(MacroStep::Kind kind) {
    static const KindInfo table[25] = {
        {"ページを開く", "public", false},
        {"ファイル・フォルダを開く", "folder_open", false},
        {"アプリを開く", "apps", false},
        {"ウインドウを置く", "select_window", true},
        {"キーを押す", "keyboard", true},
        {"文字を入れる", "text_fields", true},
        {"メニューを選ぶ", "menu_open", true},
        {"待つ", "timer", false},
        {"Mac ごとに分ける", "computer", false},
        {"変数に入れる", "data_object", false},
        {"変数の文字を変える", "edit", false},
        {"クリップボード", "content_paste", false},
        {"入力してもらう", "chat", false},
        {"続けるか聞く", "help", false},
        {"知らせる", "notifications", false},
        {"別のマクロを動かす", "account_tree", false},
        {"シェルのコマンド", "terminal", false},
        {"条件で分ける", "call_split", false},
        {"そろうまで待つ", "hourglass_top", false},
        {"繰り返す", "repeat", false},
        {"ファイルを扱う", "drive_file_move", false},
        {"Chrome のタブ", "tab", false},
        {"ウインドウを操作", "web_asset", true},
        {"クリックする", "ads_click", true},
        {"AppleScript を動かす", "code", false},
    };
    return table[static_cast<int>(kind)];
}
} // namespace

std::string label(MacroStep::Kind kind) { return L(info(kind).label); }
std::string_view icon(MacroStep::Kind kind) { return info(kind).icon; }
bool needsAX(MacroStep::Kind kind) { return info(kind).ax; }
// Tells which kinds are meant to have children. The walks in this file do not ask it: they go
// through then and otherwise for any kind.
bool holdsSteps(MacroStep::Kind kind) {
    using K = MacroStep::Kind;
    return kind == K::ifMac || kind == K::ifThen || kind == K::repeatSteps;
}

// Each of the 25 kinds stands in exactly one group. The compiler does not notice a kind left out
// here, so a new one has to be added by hand.
const std::vector<StepShelfGroup>& stepShelf() {
    using K = MacroStep::Kind;
    // The titles are translated when the first call builds the shelf; later calls return those
    // same strings.
    static const std::vector<StepShelfGroup> shelf{
        {L("開く"), {K::openPages, K::openFile, K::openApp, K::chromeTab}},
        {L("ウインドウ"), {K::placeWindow, K::windowOp}},
        {L("キーと文字"), {K::key, K::text, K::menu, K::click}},
        {L("変数"), {K::setVar, K::editText, K::clipboard}},
        {L("たずねる・知らせる"), {K::ask, K::confirm, K::notify}},
        {L("流れ"), {K::wait, K::waitFor, K::ifThen, K::ifMac, K::repeatSteps, K::callMacro}},
        {L("ファイルとシェル"), {K::fileOp, K::shell, K::appleScript}},
    };
    return shelf;
}

// --- steps -----------------------------------------------------------------------------------------

MacroStep MacroStep::make(Kind kind) {
    // Starts from the member defaults, including a fresh id, so the switch names only the kinds
    // that need something else.
    MacroStep s;
    s.kind = kind;
    switch (kind) {
    // One blank address gives the list an entry to fill in; ownValid refuses the step until some
    // address has more than spaces.
    case Kind::openPages: s.urls = {""}; break;
    case Kind::ifThen: s.mode = "front"; break;
    case Kind::waitFor:
        s.mode = "front";
        // Here seconds is the longest wait, which summary shows as the maximum, so the half second
        // that suits a plain wait is replaced.
        s.seconds = 10;
        break;
    case Kind::fileOp: s.mode = "mkdir"; break;
    case Kind::chromeTab: s.mode = "focus"; break;
    // ownValid looks this name up among the WindowOpMode cases, so an empty mode could not stand
    // for a default here.
    case Kind::windowOp: s.mode = "nextScreen"; break;
    case Kind::click: s.mode = "window"; break;
    default: break;
    }
    return s;
}

std::string MacroStep::appName() const {
    if (!appPath.empty()) return withoutAppSuffix(lastPathComponent(appPath));
    return bundleID.value_or(std::string());
}

namespace {

// The host of a web address, or the text unchanged.
std::string hostOrText(const std::string& entry) {
    // For a scheme followed by "user@host:8080/a", the steps below leave "user@host:8080", then
    // "host:8080", then "host". Text without "://", or with nothing before it, is returned as it
    // is.
    const auto colon = entry.find("://");
    if (colon == std::string::npos || colon == 0) return entry;
    for (std::size_t i = 0; i < colon; ++i) {
        const char c = entry[i];
        const bool ok = std::isalpha(static_cast<unsigned char>(c)) ||
                        (i > 0 && (std::isdigit(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.'));
        if (!ok) return entry;
    }
    std::string rest = entry.substr(colon + 3);
    // The path, query and fragment go first, so that an '@' or ':' inside them is not taken for
    // user information or a port. When none of the three signs occurs, find_first_of gives npos
    // and substr keeps everything.
    rest = rest.substr(0, rest.find_first_of("/?#"));
    if (const auto at = rest.rfind('@'); at != std::string::npos) rest = rest.substr(at + 1);
    // A bracketed IPv6 address has colons of its own: "[::1]:80" must give "::1". It is therefore
    // handled before the search for a port, which would cut at the first colon.
    if (!rest.empty() && rest.front() == '[') {
        const auto close = rest.find(']');
        rest = close == std::string::npos ? rest : rest.substr(1, close - 1);
    } else if (const auto port = rest.find(':'); port != std::string::npos) {
        rest = rest.substr(0, port);
    }
    // An address without a host, such as one with three slashes after the scheme, leaves nothing
    // here, and the full text says more than an empty summary.
    if (rest.empty() || rest.find(' ') != std::string::npos) return entry;
    return rest;
}

std::string position(int dx, int dy) { return L("左上から 横 %@・縦 %@", std::to_string(dx), std::to_string(dy)); }

// Callers build filledText before the call, even when the name turns out to be missing.
std::string varNameOr(const MacroStep& s, const std::string& filledText) {
    return s.varName.empty() ? L("（変数の名前がありません）") : filledText;
}

} // namespace

// Describes this step alone; child steps are not mentioned. The switch has a case for every kind
// and no default, so a compiler that warns about unhandled enumerators can point out a new one.
std::string MacroStep::summary() const {
    switch (kind) {
    case Kind::openPages: {
        std::vector<std::string> entries;
        // Blank entries are neither shown nor counted: with three addresses, one of them blank,
        // the text is the first host and "1 more".
        for (const auto& u : urls)
            if (!u.empty()) entries.push_back(u);
        std::string s;
        if (entries.empty()) {
            s = L("（ページがありません）");
        } else {
            s = hostOrText(entries.front());
            if (entries.size() > 1) s = L("%@ ほか %@ページ", s, std::to_string(entries.size() - 1));
        }
        if (newWindow) s += L("（新しいウインドウ）");
        return s;
    }
    case Kind::openFile: return path.empty() ? L("（場所がありません）") : lastPathComponent(path);
    case Kind::openApp: {
        const std::string n = appName();
        return n.empty() ? L("（アプリがありません）") : n;
    }
    // dx and dy appear only for topLeft; every other spot is described by its label.
    case Kind::placeWindow: return spot == WindowSpot::topLeft ? position(dx, dy) : label(spot);
    case Kind::key: return key ? key->text() : L("（キーがありません）");
    case Kind::text: return text.empty() ? L("（文字がありません）") : "「" + shortForm(text) + "」";
    case Kind::menu: {
        if (menu.empty()) return L("（メニューがありません）");
        std::string s;
        for (std::size_t i = 0; i < menu.size(); ++i) s += (i ? " / " : "") + menu[i];
        return s;
    }
    // Below one second the text has one decimal, so 0 reads "0.0" and 0.5 reads "0.5". From one
    // second on, formatG drops needless zeros: 1.5 stays "1.5" and 10 reads "10".
    case Kind::wait: return L("%@ 秒", seconds < 1 ? fixed1(seconds) : formatG(seconds));
    case Kind::ifMac: {
        if (macs.empty()) return L("（Mac を選択してください）");
        std::string s;
        for (std::size_t i = 0; i < macs.size(); ++i) s += (i ? "・" : "") + macs[i];
        return s;
    }
    case Kind::setVar:
    case Kind::ask: return varNameOr(*this, varName + " ← 「" + shortForm(text) + "」");
    case Kind::editText: return varNameOr(*this, varName + ": " + MacroVars::label(MacroVars::editMode(mode)));
    case Kind::clipboard:
        // Only "get" copies from the clipboard into a variable; any other mode, an empty one
        // included, is described as writing text to it. ownValid draws the same line.
        if (mode == "get") return varNameOr(*this, L("%@ ← クリップボード", varName));
        return L("クリップボード ← 「%@」", shortForm(text));
    case Kind::confirm:
    case Kind::notify: return text.empty() ? L("（文がありません）") : "「" + shortForm(text) + "」";
    case Kind::callMacro: return MacroNames::name(macro);
    case Kind::shell:
    case Kind::appleScript: {
        if (text.empty()) return kind == Kind::shell ? L("（コマンドがありません）") : L("（スクリプトがありません）");
        std::string s = shortForm(text);
        // The variable is optional for these two kinds, so a missing name leaves out the arrow
        // instead of showing the placeholder.
        if (!varName.empty()) s += " → " + varName;
        return s;
    }
    case Kind::ifThen: return MacroCond::summary(*this);
    case Kind::waitFor: return MacroCond::summary(*this) + L("（最大 %@ 秒）", formatG(seconds));
    case Kind::repeatSteps:
        // In "lines" mode the variable supplies the rounds and count is ignored; every other mode
        // uses count.
        if (mode == "lines") return varNameOr(*this, L("%@ の1行ずつ", varName));
        return L("%@ 回", std::to_string(count));
    case Kind::fileOp: return MacroFiles::summary(*this);
    case Kind::chromeTab: return MacroBrowser::summary(*this);
    case Kind::windowOp: {
        // The mode is stored as free text, so a name unknown to WindowOpMode is possible and gets
        // the placeholder.
        const auto m = caseNamed<WindowOpMode>(mode);
        return m ? label(*m) : L("（やり方がありません）");
    }
    case Kind::click: {
        std::string s;
        if (mode == "image") {
            s = path.empty() ? L("（画像がありません）") : L("画像 %@ の所", lastPathComponent(path));
        } else {
            // Any mode other than "image" and "screen" reads as relative to the window, an empty
            // one included.
            s = (mode == "screen" ? L("画面の") : L("ウインドウの")) + position(dx, dy);
        }
        if (clicks == 2) s += L("（ダブルクリック）");
        return s;
    }
    }
    return {};
}

// Checks the step's own fields and leaves the children to isValid. Names, paths and addresses go
// through filled, so spaces alone do not count; typed text, messages and scripts only have to be
// non-empty, so a text step of one space is valid.
bool MacroStep::ownValid() const {
    switch (kind) {
    case Kind::openPages: return std::any_of(urls.begin(), urls.end(), [](const std::string& u) { return filled(u); });
    case Kind::openFile: return filled(path);
    // Either way of naming the application is enough.
    case Kind::openApp: return !appPath.empty() || bundleID.has_value();
    case Kind::placeWindow: return true;
    case Kind::key: return key.has_value();
    case Kind::text: return !text.empty();
    // A path needs at least a menu and an item inside it; a single name selects nothing.
    case Kind::menu: return menu.size() >= 2;
    case Kind::wait: return true;
    case Kind::ifMac: return !macs.empty();
    case Kind::setVar: return filled(varName);
    // Only "replace" needs a text to look for; the replacement itself may be empty.
    case Kind::editText: return filled(varName) && (mode != "replace" || !find.empty());
    case Kind::clipboard: return mode == "get" ? filled(varName) : !text.empty();
    case Kind::ask: return filled(varName);
    case Kind::confirm:
    case Kind::notify: return !text.empty();
    case Kind::callMacro: return macro.has_value();
    case Kind::shell: return !text.empty();
    case Kind::ifThen:
    case Kind::waitFor: return MacroCond::valid(*this);
    case Kind::repeatSteps: return mode == "lines" ? filled(varName) : count > 0;
    case Kind::fileOp: return MacroFiles::valid(*this);
    // "focus" needs the text to look for and "close" needs nothing more; all remaining modes need
    // a variable name.
    case Kind::chromeTab:
        if (mode == "focus") return filled(text);
        if (mode == "close") return true;
        return filled(varName);
    case Kind::windowOp: return caseNamed<WindowOpMode>(mode).has_value();
    case Kind::click: return mode == "image" ? filled(path) : true;
    case Kind::appleScript: return !text.empty();
    }
    // Reached only when kind holds a value outside the enumeration.
    return false;
}

// One incomplete step anywhere below makes the whole step invalid, and the off flag is not
// consulted, so a switched-off child counts too. Empty child lists are accepted.
bool MacroStep::isValid() const {
    if (!ownValid()) return false;
    for (const auto& s : then)
        if (!s.isValid()) return false;
    for (const auto& s : otherwise)
        if (!s.isValid()) return false;
    return true;
}

namespace {
// Stores addresses, not copies: they dangle once the step is destroyed or a list in its tree is
// reallocated.
void collect(const MacroStep& s, std::vector<const MacroStep*>& out) {
    out.push_back(&s);
    for (const auto& c : s.then) collect(c, out);
    for (const auto& c : s.otherwise) collect(c, out);
}
} // namespace

std::vector<const MacroStep*> MacroStep::all() const {
    std::vector<const MacroStep*> out;
    collect(*this, out);
    return out;
}

// Recurses by way of StepTree::renew, which calls this again for each child. Only the step ids
// change: the macro field of a callMacro step still names the same macro.
MacroStep MacroStep::renewed() const {
    MacroStep s = *this;
    s.id = Uuid::random();
    s.then = StepTree::renew(then);
    s.otherwise = StepTree::renew(otherwise);
    return s;
}

// --- the tree ---------------------------------------------------------------------------------------

namespace StepTree {

namespace {
// Depth first: a step's then, with everything below it, is searched before its otherwise and
// before the next sibling. The first match wins.
MacroStep* findMutable(std::vector<MacroStep>& list, const Uuid& id) {
    for (auto& s : list) {
        if (s.id == id) return &s;
        if (auto* hit = findMutable(s.then, id)) return hit;
        if (auto* hit = findMutable(s.otherwise, id)) return hit;
    }
    return nullptr;
}

// A before that is not in this very list is no error: the step goes to the end.
void put(std::vector<MacroStep>& target, MacroStep step, const std::optional<Uuid>& before) {
    if (before) {
        auto it = std::find_if(target.begin(), target.end(), [&](const MacroStep& s) { return s.id == *before; });
        if (it != target.end()) {
            target.insert(it, std::move(step));
            return;
        }
    }
    target.push_back(std::move(step));
}
} // namespace

const MacroStep* find(const std::vector<MacroStep>& list, const Uuid& id) {
    // The cast lets one walk do the work: findMutable changes nothing, and the pointer is const
    // again on return.
    return findMutable(const_cast<std::vector<MacroStep>&>(list), id);
}

// Replaces the whole step, children included, so the caller must pass its current then and
// otherwise along. An unknown id changes nothing.
void update(std::vector<MacroStep>& list, const MacroStep& step) {
    for (auto& s : list) {
        if (s.id == step.id) {
            s = step;
            // Ends only the walk of this list; the calls further up go on with their remaining
            // steps.
            return;
        }
        update(s.then, step);
        update(s.otherwise, step);
    }
}

// Looks through the whole list before entering any children. The step leaves with everything
// nested in it, and nullopt means that the id was not found and nothing changed.
std::optional<MacroStep> remove(std::vector<MacroStep>& list, const Uuid& id) {
    auto it = std::find_if(list.begin(), list.end(), [&](const MacroStep& s) { return s.id == id; });
    if (it != list.end()) {
        // Moved out first, because erase shifts the later steps over this place.
        MacroStep out = std::move(*it);
        list.erase(it);
        return out;
    }
    for (auto& s : list) {
        if (auto hit = remove(s.then, id)) return hit;
        if (auto hit = remove(s.otherwise, id)) return hit;
    }
    return std::nullopt;
}

// A null result means that the parent does not exist, while an existing parent without children
// gives an empty list.
const std::vector<MacroStep>* list(const std::vector<MacroStep>& steps, const StepSlot& slot) {
    if (!slot.parent) return &steps;
    const MacroStep* parent = find(steps, *slot.parent);
    if (!parent) return nullptr;
    return slot.branch == 0 ? &parent->then : &parent->otherwise;
}

// False means that the parent was not found and the list is unchanged. An unknown before still
// counts as success, with the step put at the end.
bool insert(std::vector<MacroStep>& list, MacroStep step, const StepSlot& slot, const std::optional<Uuid>& before) {
    if (!slot.parent) {
        put(list, std::move(step), before);
        return true;
    }
    for (auto& s : list) {
        if (s.id == *slot.parent) {
            put(slot.branch == 0 ? s.then : s.otherwise, std::move(step), before);
            return true;
        }
        // Passed as a copy, since this branch may not hold the parent and the next one then still
        // needs the step.
        if (insert(s.then, step, slot, before)) return true;
        if (insert(s.otherwise, step, slot, before)) return true;
    }
    return false;
}

// Takes the step out and puts it in at the new place, all or nothing: on false the list is as it
// was.
bool move(std::vector<MacroStep>& list, const Uuid& id, const StepSlot& slot, const std::optional<Uuid>& before) {
    // The step is taken out before the insertion, so it could not be found as its own neighbour
    // and would land at the end.
    if (before && *before == id) return false;
    const MacroStep* moved = find(list, id);
    if (!moved) return false;
    // A step cannot go into itself or its own descendants: the target would leave the tree
    // together with it. all() begins with the step itself, which covers both cases.
    if (slot.parent)
        for (const MacroStep* s : moved->all())
            if (s->id == *slot.parent) return false;
    // The insertion can still fail for an unknown parent, after the removal has been done. Working
    // on a copy keeps the step from being lost then.
    std::vector<MacroStep> copy = list;
    auto step = remove(copy, id);
    if (!step || !insert(copy, std::move(*step), slot, before)) return false;
    list = std::move(copy);
    return true;
}

// Keeps the order and points into the list, which must outlive the result.
std::vector<const MacroStep*> active(const std::vector<MacroStep>& list) {
    std::vector<const MacroStep*> out;
    for (const auto& s : list)
        if (!s.off) out.push_back(&s);
    return out;
}

std::vector<MacroStep> renew(const std::vector<MacroStep>& list) {
    std::vector<MacroStep> out;
    out.reserve(list.size());
    for (const auto& s : list) out.push_back(s.renewed());
    return out;
}

} // namespace StepTree

// --- macros -----------------------------------------------------------------------------------------

Macro Macro::make(std::string name, std::vector<MacroStep> steps) {
    Macro m;
    m.name = std::move(name);
    m.steps = std::move(steps);
    return m;
}

namespace {

// Walks the tree in place: the page counts every macro's steps on each refresh.
int counted(const std::vector<MacroStep>& list) {
    // Branching steps add nothing themselves but their children count: an ifThen holding a repeat
    // with two steps gives 0 + 1 + 2 = 3. A repeat's body counts once whatever its number of
    // rounds, and switched-off steps count as well.
    int n = 0;
    for (const MacroStep& s : list) {
        if (s.kind != MacroStep::Kind::ifThen && s.kind != MacroStep::Kind::ifMac) ++n;
        n += counted(s.then) + counted(s.otherwise);
    }
    return n;
}

} // namespace

int Macro::count() const { return counted(steps); }

// An empty machine name is not treated as switched off.
bool Macro::offHere(std::string_view machine) const { return !machine.empty() && macsMatch(offMacs, machine); }

// Returns copies in their stored order, so the result does not depend on the macro staying alive.
std::vector<MacroTrigger> Macro::triggersOf(MacroTrigger::Kind kind, std::string_view machine) const {
    std::vector<MacroTrigger> out;
    if (macsMatch(offMacs, machine)) return out;
    for (const auto& t : triggers)
        if (t.kind == kind && t.applies(machine)) out.push_back(t);
    return out;
}

Macro Macro::renewed() const {
    Macro m = *this;
    // Steps that call a macro keep their target, so a macro that calls itself yields a copy that
    // calls the original.
    m.id = Uuid::random();
    m.kmMacroUID.reset();
    m.steps = StepTree::renew(steps);
    // The list is shared with the original until this loop changes it; the original keeps its
    // trigger ids.
    for (auto& t : m.triggers) t.id = Uuid::random();
    return m;
}

// --- the file form ------------------------------------------------------------------------------------

namespace {

// How deep the step being read stands; a read inside a read (a branch) counts one more.
thread_local int stepReadDepth = 0;

// Counts a level for as long as the object lives. The outermost step enters at 0, so 64 nested
// levels are accepted and the 65th is refused.
struct StepDepth {
    explicit StepDepth(const JsonValue& v) {
        // Tested before the increment, because an exception leaving a constructor runs no
        // destructor and a level counted earlier would stay counted.
        if (stepReadDepth >= maxStepDepth)
            v.fail(L("手順の入れ子が %@ 段を超えています", std::to_string(maxStepDepth)));
        ++stepReadDepth;
    }
    // Runs on errors as well, so a failed read does not leave the next one on this thread starting
    // too deep.
    ~StepDepth() { --stepReadDepth; }
    StepDepth(const StepDepth&) = delete;
    StepDepth& operator=(const StepDepth&) = delete;
};

// Steps stored before keys were objects hold the key as its text, under "keys".
void readStepKey(const JsonValue& v, std::string_view key, std::optional<KeyCombo>& out) {
    // The object form wins; the old text is looked at only when there is none.
    out = v.optional<KeyCombo>(key);
    if (!out)
        if (auto keys = v.optional<std::string>("keys")) out = KeyCombo::parse(*keys);
}

// One table serves both reading and writing. The strings are the names in stored files, so
// renaming one cuts off existing data, and a new member of MacroStep needs a line here to be
// stored at all.
constexpr auto kStepFields = jsonFields(
    idField("id", &MacroStep::id),
    field("kind", &MacroStep::kind),
    field("urls", &MacroStep::urls),
    field("newWindow", &MacroStep::newWindow),
    field("path", &MacroStep::path),
    field("appPath", &MacroStep::appPath),
    field("bundleID", &MacroStep::bundleID),
    field("spot", &MacroStep::spot),
    field("dx", &MacroStep::dx),
    field("dy", &MacroStep::dy),
    field("key", &MacroStep::key).readWith(readStepKey),
    field("text", &MacroStep::text),
    field("menu", &MacroStep::menu),
    field("seconds", &MacroStep::seconds),
    field("macs", &MacroStep::macs),
    field("then", &MacroStep::then),
    field("otherwise", &MacroStep::otherwise),
    field("off", &MacroStep::off),
    field("memo", &MacroStep::memo),
    field("keepGoing", &MacroStep::keepGoing),
    field("varName", &MacroStep::varName),
    field("mode", &MacroStep::mode),
    field("find", &MacroStep::find),
    field("replace", &MacroStep::replace),
    field("macro", &MacroStep::macro),
    field("start", &MacroStep::start),
    field("end", &MacroStep::end),
    field("days", &MacroStep::days),
    field("count", &MacroStep::count),
    field("dest", &MacroStep::dest),
    field("clicks", &MacroStep::clicks));

// Works like the step table, with the steps themselves going through the MacroStep traits below.
constexpr auto kMacroFields = jsonFields(
    idField("id", &Macro::id),
    field("name", &Macro::name),
    field("steps", &Macro::steps),
    field("kmMacroUID", &Macro::kmMacroUID),
    field("triggers", &Macro::triggers),
    field("group", &Macro::group).unlessEmpty(),
    field("offMacs", &Macro::offMacs).unlessEmpty());

} // namespace

// Nested steps come back here through "then" and "otherwise".
MacroStep JsonTraits<MacroStep>::read(const JsonValue& v) {
    // Needs a name to live until the function returns; an unnamed temporary would end with this
    // statement and the nested reads would not be counted.
    const StepDepth depth(v);
    return kStepFields.read(v);
}

// The depth limit is not checked when writing, only when reading.
Json JsonTraits<MacroStep>::write(const MacroStep& s) { return kStepFields.write(s); }

Macro JsonTraits<Macro>::read(const JsonValue& v) { return kMacroFields.read(v); }

Json JsonTraits<Macro>::write(const Macro& m) { return kMacroFields.write(m); }

} // namespace varnok
