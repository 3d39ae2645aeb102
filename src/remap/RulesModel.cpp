// The remap rules' slice: the change effect, the cache, the rules file with its readiness,
// grouping, search, warnings, the rule editor's operations and the Karabiner-Elements check.

#include "remap/RulesModel.h"
#include "platform/AppID.h"
#include "base/Json.h"

#include "base/JsonElements.h"
#include "base/L10n.h"
#include "base/Text.h"
#include "base/WeakGuard.h"
#include "platform/Platform.h"
#include "platform/SystemTools.h"
#include "platform/UserDefaults.h"
#include "remap/RulesFile.h"
#include "remap/RulesText.h"
#include "store/ModelFiles.h"
#include "store/Store.h"

#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <map>
#include <memory>

namespace varnok {

namespace fs = std::filesystem;

namespace {

// The library's bytes; it is asked itself only for text that is not UTF-8, which it refuses.
std::string rulesCacheText(const std::vector<RemapRule>& rules) {
    if (auto text = rulesCompactText(rules)) return std::move(*text);
    // The refusal arrives as an exception; both callers catch it and treat the rules as not
    // cached.
    return writeJson(rules).dump();
}

// The order of names in the Finder: localised, numbers by value.
bool finderLess(const std::string& a, const std::string& b) {
    // Made once, on the first comparison, with the default locale of that moment; a later change
    // of locale does not reach it. A null collator is kept too, so a failed creation is not tried
    // again.
    static std::unique_ptr<icu::Collator> collator = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::Collator> c(icu::Collator::createInstance(icu::Locale::getDefault(), status));
        if (U_FAILURE(status)) c.reset();
        if (c) {
            // Digits compare as numbers, so "App 2" comes before "App 10".
            c->setAttribute(UCOL_NUMERIC_COLLATION, UCOL_ON, status);
            // Secondary strength keeps accents apart but ignores case, so names that differ only
            // in case count as equal.
            c->setStrength(icu::Collator::SECONDARY);
        }
        return c;
    }();
    // Without a collator the order falls back to plain bytes, which is still a valid order for
    // sorting.
    if (!collator) return a < b;
    UErrorCode status = U_ZERO_ERROR;
    return collator->compareUTF8(a, b, status) == UCOL_LESS;
}

// Both sides are case-folded rather than lowercased, so "STRASSE" also finds "straße". The caller
// deals with an empty query before coming here.
bool containsIgnoringCase(const std::string& text, const std::string& part) {
    icu::UnicodeString t = icu::UnicodeString::fromUTF8(text);
    icu::UnicodeString p = icu::UnicodeString::fromUTF8(part);
    t.foldCase();
    p.foldCase();
    return t.indexOf(p) >= 0;
}

// One common application is enough. Ids go through listsApp() rather than ==, since the same
// application can be written in more than one form.
bool sharesApp(const RemapRule& a, const RemapRule& b) {
    for (const auto& x : a.apps)
        if (platform::listsApp(b.apps, x)) return true;
    return false;
}

bool lists(const RemapRule& r, const std::string& id) {
    return platform::listsApp(r.apps, id);
}

// Straight from the text; else rule by rule, each element let go once read: the cache of a thousand
// rules runs to a megabyte.
std::vector<RemapRule> decodeCachedRules(std::string_view text) {
    if (auto direct = readRulesText(text)) return std::move(*direct);
    std::vector<RemapRule> out;
    // The list is returned only if the walk got through the whole text. Otherwise what was
    // gathered is dropped and the full decoder starts over; its exception on bad text is what
    // cachedRules() catches.
    if (eachQuickElement(text, [&out](Json& element) { out.push_back(JsonValue::untracked(element).as<RemapRule>()); }))
        return out;
    return decodeJson<std::vector<RemapRule>>(text);
}

} // namespace

// The change effect captures this, so the model cannot be copied. Owner and platform are held by
// reference and must outlive it. The effect also uses rulesFile_, so registerRulesFile() has to
// run before rules is assigned.
RulesModel::RulesModel(Owner& owner, const platform::Platform& platform, std::vector<RemapRule> start)
    : rules(std::move(start), Notify::everyAssignment,
            [this](const std::vector<RemapRule>&, const std::vector<RemapRule>& now) { rulesChanged(now); }),
      editingRule(std::nullopt),
      remapGroup(RemapGroup::all()),
      remapSearch(std::string{}),
      karabinerRunning(false),
      rulesNote_(*platform.defaults, "remapRulesSource", rulesCacheKey),
      owner_(owner),
      platform_(platform) {}

// Tries the cache first. If it is absent or does not decode, the separate on/off settings are
// turned into the starting rules instead, so the caller gets a list either way.
std::vector<RemapRule> RulesModel::cachedRules(const platform::UserDefaults& d) {
    if (auto data = d.data(rulesCacheKey)) {
        try {
            return decodeCachedRules(*data);
        } catch (const std::exception&) {
            // An older or damaged cache: the settings of an earlier version decide instead.
        }
    }
    // One setting stands in for both command keys where they have none of their own. With
    // cmdAloneIME on and leftCmdEisu stored as off, the left rule is off and the right one on.
    const bool cmdAloneIME = d.boolValue("remap.cmdAloneIME").value_or(false);
    std::map<std::string, bool> table;
    for (const char* name : {"capsHyper", "shiftCapsPageDown", "rightShiftClick"})
        table[name] = d.boolValue(std::string("remap.") + name).value_or(false);
    table["leftCmdEisu"] = d.boolValue("remap.leftCmdEisu").value_or(cmdAloneIME);
    table["rightCmdKana"] = d.boolValue("remap.rightCmdKana").value_or(cmdAloneIME);
    return RemapRule::defaults(table);
}

void RulesModel::registerRulesFile(ModelFiles& files) {
    // rulesFile_ points at the entry kept by files, so files has to live as long as this model
    // uses it. The callbacks tie the file back to the slice: whether a rule is being edited, what
    // follows a read, and when the cache may be noted as in step.
    rulesFile_ = &files.add(ModelFileKind<std::vector<RemapRule>>{
        .fileName = Store::rulesFileName,
        .value = &rules,
        .load = [](const Store& store, const fs::path& file) { return loadRules(store, file); },
        .save = [](const Store& store, const std::vector<RemapRule>& v, const fs::path& file) { saveRules(store, v, file); },
        .empty = [](const std::vector<RemapRule>& list) { return list.empty(); },
        .name = "キーの割り当て",
        .title = "キーの割り当て",
        .readNotice = "ほかの Mac で変えたキーの割り当てを読み込みました",
        .saveFailed = "キーの割り当てを保存できませんでした（%@）",
        .failedNotice =
            [](const std::string& message) {
                return message + L("。新しいバージョンで作ったルールかもしれません。「アップデートを確認…」でアップデートしてください。"
                                   "それまで、この Mac で変えたキーの割り当ては%@に保存しません",
                                   Store::sharedName());
            },
        .writeWhenMissing = true,   // the cached rules become the first file
        .editing = [this] { return editingRule.get().has_value(); },
        .afterRead = [this](const std::optional<std::string>&) { owner_.rulesRead(); },
        .inStep = [this](const fs::path& file, std::optional<TimePoint> modified) { noteRulesInStep(file, modified); },
    });
}

// Runs on every assignment of rules: first the cache, then the file, then the hot keys. A dry run
// skips only the cache step here.
void RulesModel::rulesChanged(const std::vector<RemapRule>& now) {
    // The screenshot sample must not reach the user's own cache.
    if (!owner_.dryRun()) {
        // The note goes before the cache is rewritten. If the write fails or the run ends in
        // between, no note is left claiming that the cache matches the file.
        rulesNote_.drop();
        try {
            platform_.defaults->setData(rulesCacheKey, rulesCacheText(now));
            rulesCacheWritten_ = true;
        } catch (const std::exception&) {
            rulesCacheWritten_ = false;   // not cached this time; the rest still holds
        }
    }
    // Reached even when caching failed, so a failed cache write does not hold back the file or the
    // keys.
    rulesFile_->changed();
    owner_.registerHotKeys();
}

void RulesModel::noteRulesInStep(const fs::path& file, std::optional<TimePoint> modified) {
    // Nothing to do when notes are not kept, when the file has no modification date to compare
    // with later, or when the note already says the same.
    if (!owner_.keepsCacheNotes() || !modified || rulesNote_.says(file, modified)) return;
    if (!rulesCacheWritten_) {
        // The rules did not change this run: the cache may be older than they are.
        try {
            platform_.defaults->setData(rulesCacheKey, rulesCacheText(rules.get()));
            rulesCacheWritten_ = true;
        } catch (const std::exception&) {
            return;   // no note: the next start reads the file
        }
    }
    // Written last, once the cache is known to hold these rules: a start that trusts the note
    // reads the cache instead of the file.
    rulesNote_.write(file, modified);
}

int RulesModel::rulesOn() const {
    return static_cast<int>(std::count_if(rules.get().begin(), rules.get().end(), [](const RemapRule& r) { return r.enabled; }));
}

bool RulesModel::anyRuleOn() const {
    return std::any_of(rules.get().begin(), rules.get().end(), [](const RemapRule& r) { return r.enabled; });
}

// The result begins with the two fixed groups, even for an empty list, then has the applications
// by name, then the group for exceptions if a rule needs it. With a section given, only that
// section's rules count.
std::vector<RemapGroup> RulesModel::remapGroups(std::optional<RemapSection> section) const {
    // One group an application, whichever form of its id each rule holds: the first form names it.
    std::map<std::string, std::pair<std::string, std::string>> names;
    bool anyOther = false;
    for (const auto& r : rules.get()) {
        if (section && r.section() != *section) continue;
        if (r.appScope == AppScope::only)
            for (const auto& id : r.apps) {
                // try_emplace keeps the id of the first rule that lists the application, while the
                // name is overwritten by each later one. Two forms of an id with the same key
                // therefore make one group, with the first id and the last name.
                auto& named = names.try_emplace(std::string(platform::appKey(id)), id, std::string()).first->second;
                named.second = r.appName(id);
            }
        // An exception that lists no application excludes nothing, so it does not call for this
        // group; ruleInGroup() draws the same line.
        if (r.appScope == AppScope::except && !r.apps.empty()) anyOther = true;
    }
    std::vector<std::pair<std::string, std::string>> apps;
    for (const auto& [key, named] : names) apps.push_back(named);
    // The map hands the entries over in key order, and the stable sort keeps that order among
    // names that compare equal, so the list does not shift between calls.
    std::stable_sort(apps.begin(), apps.end(), [](const auto& a, const auto& b) { return finderLess(a.second, b.second); });
    std::vector<RemapGroup> out{RemapGroup::all(), RemapGroup::everywhere()};
    for (const auto& [id, name] : apps) out.push_back(RemapGroup::app(id));
    if (anyOther) out.push_back(RemapGroup::other());
    return out;
}

namespace {

// The one place that decides membership, used by both forms of rulesIn(). A rule limited to two
// applications is in both of their groups; one limited to an empty list is in the group that works
// everywhere.
bool ruleInGroup(const RemapRule& r, const RemapGroup& group) {
    switch (group.kind) {
    case RemapGroup::Kind::all: return true;
    case RemapGroup::Kind::everywhere: return r.appScope == AppScope::all || r.apps.empty();
    case RemapGroup::Kind::other: return r.appScope == AppScope::except && !r.apps.empty();
    case RemapGroup::Kind::app: return r.appScope == AppScope::only && lists(r, group.bundleID);
    }
    return false;
}

} // namespace

// Without a section nothing else is filtered, so rules owned by a pane are included.
std::vector<RemapRule> RulesModel::rulesIn(const RemapGroup& group) const {
    std::vector<RemapRule> out;
    for (const auto& r : rules.get())
        if (ruleInGroup(r, group)) out.push_back(r);
    return out;
}

bool RulesModel::isIn(const RemapRule& r, const RemapGroup& group, std::optional<RemapSection> section) {
    if (!ruleInGroup(r, group)) return false;
    // In the shortcut section, rules that a pane owns are left out although their section matches.
    // Without a section they stay in.
    return !section || (r.section() == *section && !(*section == RemapSection::shortcut && r.ownedByPane()));
}

std::vector<RemapRule> RulesModel::rulesIn(const RemapGroup& group, std::optional<RemapSection> section) const {
    std::vector<RemapRule> out;
    for (const auto& r : rules.get())
        if (isIn(r, group, section)) out.push_back(r);
    return out;
}

// Returns copies in list order, so the caller may assign rules while still holding the result.
std::vector<RemapRule> RulesModel::windowKeys(WindowAction action) const {
    std::vector<RemapRule> out;
    for (const auto& r : rules.get())
        if (r.isWindowKey() && r.target.window == action) out.push_back(r);
    return out;
}

std::vector<RemapRule> RulesModel::presentKeys(PresentAction action) const {
    std::vector<RemapRule> out;
    for (const auto& r : rules.get())
        if (r.target.kind == RemapTargetKind::present && r.target.present == action) out.push_back(r);
    return out;
}

std::vector<RemapRule> RulesModel::clipboardKeys() const {
    std::vector<RemapRule> out;
    for (const auto& r : rules.get())
        if (r.isClipboardKey()) out.push_back(r);
    return out;
}

std::string RulesModel::groupName(const RemapGroup& group, std::optional<RemapSection> section) const {
    // An empty section compares unequal to swap, so it gets the general name.
    if (group.kind == RemapGroup::Kind::all && section == RemapSection::swap) return L("すべての入れ替え");
    return groupName(group);
}

std::string RulesModel::groupName(const RemapGroup& group) const {
    switch (group.kind) {
    case RemapGroup::Kind::all: return L("すべての割り当て");
    case RemapGroup::Kind::everywhere: return L("すべてのアプリで効く");
    case RemapGroup::Kind::other: return L("指定したアプリ以外");
    case RemapGroup::Kind::app: break;
    }
    // The first rule that lists the application names it, whatever that rule's scope. If none
    // does, the id itself is shown.
    for (const auto& r : rules.get())
        if (lists(r, group.bundleID)) return r.appName(group.bundleID);
    return group.bundleID;
}

// Searches the same texts the list shows, so a query matches in the language on screen. The
// trimmed query has to appear as one piece, and a blank one matches every rule.
bool RulesModel::matchesSearch(const RemapRule& rule) const {
    const std::string query = trimWhitespace(remapSearch.get());
    if (query.empty()) return true;
    const std::string text =
        rule.fromText() + " " + rule.toText() + " " + rule.triggerText() + " " + rule.conditionText().value_or("");
    return containsIgnoringCase(text, query);
}

// Gives the first warning that applies, in this order: application missing, clash with another
// rule, launcher, system shortcut. A rule that is off gets none.
std::optional<std::string> RulesModel::remapWarning(const RemapRule& rule) const {
    if (!rule.enabled) return std::nullopt;
    // Warns only when none of the listed applications is installed; one out of several is enough
    // to keep quiet.
    if (rule.appScope == AppScope::only && !rule.apps.empty() &&
        std::none_of(rule.apps.begin(), rule.apps.end(),
                     [](const std::string& id) { return RemapRule::installedName(id).has_value(); }))
        return L("このアプリはこの Mac にありません");
    for (const auto& other : rules.get()) {
        // Compared by id, because the rule passed in may be an edited copy that no longer equals
        // its entry in the list.
        if (other.id == rule.id || !other.enabled) continue;
        // The scope has to match as well: a rule for all applications and one for a single
        // application on the same key are not reported. Within the other scopes the two must share
        // an application.
        if (other.fromCode == rule.fromCode && other.trigger == rule.trigger && other.requiredMods == rule.requiredMods &&
            other.anySide == rule.anySide && other.appScope == rule.appScope &&
            (rule.appScope == AppScope::all || sharesApp(rule, other)))
            return L("同じ場面で同じキーの割り当てがほかにもあります。片方しか効きません");
    }
    // Rules that cannot be written as a plain combination skip both checks, as the launcher and
    // the system keys are held as KeyCombo values. Only launcher entries that are on and use a
    // single tap are compared.
    if (auto combo = rule.plainCombo()) {
        for (const auto& e : owner_.launcherEntries())
            if (e.enabled && e.key == *combo && e.tap == TapKind::single)
                return L("ランチャーにも同じキーがあります。この割り当てが効く場面では、ランチャーは動きません");
        if (owner_.systemKeys().contains(*combo)) return L("macOS のショートカットと同じキーです");
    }
    return std::nullopt;
}

void RulesModel::saveRule(const RemapRule& edited) {
    // edited may be the rule being edited or one in the list, both replaced below.
    const RemapRule rule = edited;
    std::vector<RemapRule> list = rules.get();
    // A known id is replaced in place and keeps its position; a new one goes to the end.
    auto it = std::find_if(list.begin(), list.end(), [&](const RemapRule& r) { return r.id == rule.id; });
    if (it != list.end()) {
        *it = rule;
    } else {
        list.push_back(rule);
    }
    rules.set(std::move(list));
    editingRule.set(std::nullopt);
    if (pendingAppGroup_) {
        // The page moves to the new application's group only if the saved rule is still limited to
        // it, since the scope may have been changed in the editor. The pending id is cleared
        // either way.
        if (rule.appScope == AppScope::only && lists(rule, *pendingAppGroup_)) remapGroup.set(RemapGroup::app(*pendingAppGroup_));
        pendingAppGroup_.reset();
    }
}

// The rule is read only before the assignments, so it may be an entry of the list or the rule
// being edited. An unknown id removes nothing, but the list is still assigned and the change
// effect runs.
void RulesModel::deleteRule(const RemapRule& rule) {
    std::vector<RemapRule> list = rules.get();
    std::erase_if(list, [&](const RemapRule& r) { return r.id == rule.id; });
    rules.set(std::move(list));
    editingRule.set(std::nullopt);
}

void RulesModel::removeApp(const std::string& app) {
    // app may name a rule's application, and the rules are replaced below.
    const std::string bundleID = app;
    rules.set(RemapRule::removing(bundleID, rules.get()));
    const RemapGroup& shown = remapGroup.get();
    // The group on screen has just lost its application, so the page returns to all rules. Other
    // groups stay selected.
    if (shown.kind == RemapGroup::Kind::app && platform::sameApp(shown.bundleID, bundleID)) remapGroup.set(RemapGroup::all());
}

void RulesModel::addAppForRemap() {
    auto chosen = owner_.pickApplication(L("選択"));
    // Ends on a cancelled choice and on an application without an id, since a rule refers to its
    // applications by id.
    if (!chosen || chosen->bundleID.empty()) return;
    const auto groups = remapGroups();
    // An application that already has a group is simply shown; no second rule is started for it.
    const auto group = std::find_if(groups.begin(), groups.end(), [&](const RemapGroup& g) {
        return g.kind == RemapGroup::Kind::app && platform::sameApp(g.bundleID, chosen->bundleID);
    });
    if (group != groups.end()) {
        remapGroup.set(*group);
        return;
    }
    // A draft with neither key chosen, limited to the picked application. It lives in editingRule
    // alone until saveRule() adds it to the list, so nothing is cached or registered yet.
    RemapRule rule = RemapRule::make(true, RemapRule::unsetCode, 0, RemapTrigger::press);
    rule.target.key = KeyCombo{RemapRule::unsetCode, 0};
    rule.appScope = AppScope::only;
    rule.apps = {chosen->bundleID};
    // The name is stored in the rule, so appName() can show it where the application is not
    // installed.
    rule.appNames[chosen->bundleID] = chosen->name;
    // Remembered for saveRule(), because the group does not exist until a rule for the application
    // is in the list.
    pendingAppGroup_ = chosen->bundleID;
    editingRule.set(rule);
}

void RulesModel::refreshKarabiner() {
    if (!platform_.systemTools) {
        karabinerRunning.set(false);
        return;
    }
    // One question at a time; the answer comes back on the main thread, so nothing waits here.
    if (karabinerAsking_) return;
    // Set before the start, so that even an answer arriving at once would clear it afterwards and
    // not leave it stuck.
    karabinerAsking_ = true;
    // pgrep with -x matches the exact process name and with -q prints nothing; the answer is in
    // its exit status.
    platform_.systemTools->start(karabinerTool, {"-q", "-x", karabinerProcess},
                                 owner_.modelGuard().wrap([this](const platform::ToolResult& result) {
                                     // Cleared whatever the outcome, so a tool that failed to
                                     // start does not block the next question.
                                     karabinerAsking_ = false;
                                     // pgrep exits with 0 when it found a process. No match and a
                                     // failed start both count as not running.
                                     karabinerRunning.set(result.started && result.exitStatus == 0);
                                 }));
}

} // namespace varnok
