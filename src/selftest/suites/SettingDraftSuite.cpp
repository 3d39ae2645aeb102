/*
 * Checks how a settings draft in JSON is read, judged and merged into existing settings, along
 * with the key tables, key names, URLs and command arguments that go with it. settingDraftTests
 * drives it: three checks stand alone, then a fixture of existing settings and a scratch folder
 * are made, and drafts written to that folder are loaded and compared. The drafts are all read
 * against one fixture context, so ids in the results can be matched with the fixture's own. Each
 * check folds its findings into one boolean and hands it to the runner under a title.
 */
#include "selftest/suites/Detail.h"
#include "selftest/suites/SuiteCore.h"
#include "selftest/suites/Suites.h"

#include "app/AppInfo.h"
#include "app/Core.h"
#include "base/Text.h"
#include "claude/ClaudeCommand.h"
#include "claude/SettingCheck.h"
#include "keyboard/KeyboardTables.h"
#include "macro/MacroURL.h"
#include "platform/LinkTypes.h"
#include "selftest/Runner.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <system_error>
#include <vector>

namespace varnok::SettingCheck {

// "FromKey(code: 17, mods: 3, anySide: true)".
std::string printed(const FromKey& key) {
    // The modifiers are printed as the raw bit mask in decimal, so a wrong side bit shows up as a
    // different number in a failed check.
    return "FromKey(code: " + std::to_string(key.code) + ", mods: " + std::to_string(key.mods) +
           ", anySide: " + SelfTest::boolText(key.anySide) + ")";
}

} // namespace varnok::SettingCheck

namespace varnok::SelfTest {

namespace {

// Measures the rows of both layouts and gathers their assignable key codes, then asks for codes
// that must be there and codes that must not. The absent ones matter as much: they show that the
// US table has not picked up JIS keys.
void keyboardCheck(Runner& runner) {
    // A set, because only membership is asked; a code that appears on two keys counts once.
    auto assignable = [](const std::vector<KeyRow>& rows) {
        std::set<std::uint32_t> codes;
        for (const KeyRow& row : rows)
            for (const KeySpec& key : row)
                if (key.kind.is == KeySpec::Kind::Case::assignable) codes.insert(key.kind.code);
        return codes;
    };
    // Starts at the second row, so the first row is left out of the width rule, though its keys
    // still count in the code lookup. An empty table gives an empty list.
    auto widths = [](const std::vector<KeyRow>& rows) {
        std::vector<double> out;
        for (std::size_t i = 1; i < rows.size(); ++i) out.push_back(KeyboardLayout::units(rows[i]));
        return out;
    };
    const auto& us = KeyboardLayout::usRows();
    const auto& jis = KeyboardLayout::jisRows();
    const std::vector<double> usWidths = widths(us), jisWidths = widths(jis);
    const std::set<std::uint32_t> usCodes = assignable(us), jisCodes = assignable(jis);
    // An exact comparison works because 14.5 has an exact binary form; key widths that add up with
    // rounding would break it. An empty list passes here, and the code lookups below are what
    // catch an empty table.
    auto all145 = [](const std::vector<double>& w) {
        return std::all_of(w.begin(), w.end(), [](double v) { return v == 14.5; });
    };
    const bool ok = all145(usWidths) && all145(jisWidths) && usCodes.contains(50) && usCodes.contains(42) &&
                    !usCodes.contains(93) && !usCodes.contains(102) && jisCodes.contains(93) && jisCodes.contains(104);
    runner.record("キーボードの図: US と JIS のどの段も 14.5 キー幅。US に ` と \\、JIS に ¥・英数・かな", ok,
                  "US " + describe(usWidths) + " JIS " + describe(jisWidths));
}

// Uses a fixed moment so that the expected text is a constant. If the moment cannot be parsed, the
// current time stands in and the date comparison decides.
void typedDateCheck(Runner& runner) {
    const TimePoint moment = parseDate("2026-12-10 09:05", "yyyy-MM-dd HH:mm").value_or(runner.scheduler().now());
    // The moment is 2026-12-10 09:05, but the format names no hour or minute, so just 2026-12-10
    // may come out.
    const std::string date = RemapTarget::typedText("{日時:yyyy-MM-dd}", moment);
    // Braces without the date prefix are ordinary text and must come back unchanged.
    const std::string kept = RemapTarget::typedText("そのまま {x}", moment);
    runner.record("割り当ての「文字を入力」: {日時:書式} を押したときの日付にして送る（書式のまま送らない）。ほかの文字は変えない",
                  date == "2026-12-10" && kept == "そのまま {x}", date + " / " + kept);
}

// Reads source keys from their names and compares code, modifiers and side. An unreadable name
// gives an empty optional, which never equals a FromKey, so a failed read fails the check instead
// of being dereferenced.
void sourceKeyCheck(Runner& runner) {
    using SettingCheck::FromKey;
    const auto ctrlShiftT = SettingCheck::parseFrom("ctrl+shift+t");
    const auto kanaH = SettingCheck::parseFrom("kana+h");
    const auto rcmd = SettingCheck::parseFrom("rcmd");
    const auto caps = SettingCheck::parseFrom("capslock");
    // Plain ctrl and shift are stored as the left-side bits with anySide set, while kana+h leaves
    // anySide off. A modifier named alone, such as rcmd, becomes the key itself: code 54 with no
    // modifiers. "hyper+t" and "cmd+" must give nothing, the first for an unknown name and the
    // second for a missing key.
    const bool ok = ctrlShiftT == FromKey{17, SideMod::lctrl | SideMod::lshift, true} &&
                    kanaH == FromKey{4, SideMod::kana, false} && rcmd && rcmd->code == 54 && rcmd->mods == 0 &&
                    caps && caps->code == 57 && !SettingCheck::parseFrom("hyper+t") && !SettingCheck::parseFrom("cmd+") &&
                    SettingCheck::parseMods("ctrl+opt+shift+cmd") == KeyCombo::hyper && !SettingCheck::parseMods("x");
    runner.record("設定の下書き: 元のキーを文字で読める（左右を問わない修飾キー・かな＋キー・修飾キーそのもの・caps lock。読めない名前は読まない）",
                  ok, describe(ctrlShiftT) + " " + describe(kanaH) + " " + describe(rcmd));
}

// The existing settings that drafts are read against, with the id of each one kept beside the
// context so that checks can tell an old item from a new one.
struct Fixture {
    SettingCheck::Context context;
    Uuid macro;
    Uuid palette;
    Uuid rule;
    Uuid entry;
};

// Builds one macro, one palette, one rule and one launcher entry. Several counts in the checks
// below rest on there being exactly one of each, so adding another here changes them.
Fixture fixture(const Runner& runner) {
    Fixture f;
    const Macro todo = Macro::make("Todoist 新規タスク");
    const KeyPalette usual = KeyPalette::make("よく使う", {PaletteItem::make(PaletteItem::Kind::text, "前からある", "x")});
    RemapTarget text = RemapTarget::make(RemapTargetKind::text);
    text.text = "前の文字";
    // Key code 5 with control and shift is the key that "ctrl+shift+g" names in the drafts, which
    // is what makes the clash draft collide with this rule.
    RemapRule rule = RemapRule::make(true, 5, SideMod::lctrl | SideMod::lshift, RemapTrigger::press, text);
    // Matches the way the parser reads a plain "ctrl+shift", which takes either side.
    rule.anySide = true;
    LaunchEntry entry = LaunchEntry::make("前のアプリ", "/Applications/Old.app", std::string("jp.example.old"));
    // The draft that edits this entry does not mention the path, so clashCheck can see whether an
    // unmentioned field survives.
    entry.openPath = "~/Documents";
    f.macro = todo.id;
    f.palette = usual.id;
    f.rule = rule.id;
    f.entry = entry.id;
    f.context.macros = {todo};
    f.context.palettes = {usual};
    f.context.rules = {rule};
    f.context.entries = {entry};
    // Its own look-ups, so that nothing the drafts name need be installed here.
    f.context.appURL = [](const std::string& bundleID) -> std::optional<std::filesystem::path> {
        // Both known ids lead to the same application path. Another id, such as the one in the bad
        // draft, gives nothing and counts as not installed.
        if (bundleID == "md.obsidian" || bundleID == "jp.example.old") return std::filesystem::path("/Applications/Obsidian.app");
        return std::nullopt;
    };
    // The one path that exists is the one appURL returns, so an entry given by path and one given
    // by id can both be resolved.
    f.context.exists = [](const std::filesystem::path& path) { return path == "/Applications/Obsidian.app"; };
    f.context.home = homeFolder(runner);
    return f;
}

// Drafts written into the suite's folder and read back; without a folder every read carries why.
class Drafts {
public:
    Drafts(std::optional<std::filesystem::path> folder, const SettingCheck::Context& context)
        : folder_(std::move(folder)), context_(context) {}
    // Writes the text under the given name and returns what the checker makes of the file. Reading
    // the same name again replaces the earlier draft.
    SettingDraft read(const std::string& name, const std::string& text) const {
        if (!folder_) {
            SettingDraft missing;
            missing.error = "作業フォルダを作れません";
            return missing;
        }
        // Written beside and renamed into place, so the checker never reads half a file; a scratch
        // file needs no flush to the disk, which would cost most of the suite's time.
        const std::filesystem::path file = *folder_ / name;
        // Kept in the same folder as the target, so the rename stays within one file system.
        const std::filesystem::path part = *folder_ / (name + ".part");
        {
            // The inner block closes the stream before the rename; without it the text could still
            // sit in the buffer when the checker opens the file.
            std::ofstream out(part, std::ios::binary | std::ios::trunc);
            out << text;
        }
        // The error code overload keeps a failed rename from throwing out of the suite.
        std::error_code ec;
        std::filesystem::rename(part, file, ec);
        // A failed write reaches the checker as a missing file, whose error decides the check.
        return SettingCheck::load(file, context_);
    }
    // Gives where a draft lies without writing it; with no folder the path is empty.
    std::filesystem::path path(const std::string& name) const { return folder_ ? *folder_ / name : std::filesystem::path(); }

private:
    std::optional<std::filesystem::path> folder_;
    // Held by reference, so the context must outlive this object. settingDraftTests declares the
    // fixture first for that reason.
    const SettingCheck::Context& context_;
};

// A draft that must pass whole. The third rule names a palette defined further down in the same
// file, the second palette shares its name with the fixture's, the last item of the first palette
// has no kind and is known by its macro field, and the two entries name their app once by id and
// once by path.
const char* const kGood = R"({"note":"試し",
"rules":[
 {"key":"rcmd","trigger":"alone","do":{"kind":"key","key":"kana"}},
 {"key":"ctrl+shift+t","apps":["md.obsidian"],"do":{"kind":"macro","macro":"Todoist 新規タスク"}},
 {"key":"ctrl+shift+p","do":{"kind":"palette","palette":"挨拶"}},
 {"key":"f5","trigger":"tapHold","do":{"kind":"steps","steps":[{"key":"cmd+x"},{"text":"「"},{"seconds":0.1}]},
  "hold":{"kind":"modifiers","mods":"ctrl+opt+shift+cmd"}}],
"palettes":[
 {"name":"挨拶","items":[{"kind":"text","title":"お世話","text":"お世話になっております。"},{"kind":"header","title":"開く"},
  {"kind":"open","title":"経理","targets":["~/Dropbox/経理"]},{"title":"タスク","macro":"Todoist 新規タスク"}]},
 {"name":"よく使う","items":[{"kind":"text","title":"足した","text":"y"}]}],
"entries":[
 {"app":"md.obsidian","key":"ctrl+opt+shift+cmd+o","tap":"double"},
 {"app":"/Applications/Obsidian.app","title":"場所で"}]})";

// Seven faults, one for each rule, palette item and entry: an unknown modifier, a macro name that
// does not exist, a press kind that cannot go with a lone modifier, an unknown system action, a
// text rule without text, an open item without targets, and an app that is not found.
const char* const kBad = R"({"rules":[
 {"key":"hyper+t","do":{"kind":"text","text":"x"}},
 {"key":"ctrl+a","do":{"kind":"macro","macro":"ないマクロ"}},
 {"key":"rcmd","trigger":"longPress","do":{"kind":"none"}},
 {"key":"ctrl+b","do":{"kind":"system","system":"ないもの"}},
 {"key":"ctrl+c","do":{"kind":"text"}}],
"palettes":[{"name":"新しい","items":[{"kind":"open","title":"空"}]}],
"entries":[{"app":"jp.example.nothing","key":"cmd+1"}]})";

// The first rule takes the key of the fixture's rule under no id, and the second takes a free key,
// so exactly one warning is due.
const char* const kClash = R"({"rules":[
 {"key":"ctrl+shift+g","do":{"kind":"text","text":"新しい文字"}},
 {"key":"ctrl+shift+h","do":{"kind":"text","text":"z"}}]})";

// Assembled at run time because the ids are those of the fixture passed in. The rule keeps its old
// key on purpose: the same key under the same id is an edit, not a clash.
std::string fixText(const Fixture& f) {
    return R"({"rules":[{"id":")" + f.rule.string() +
           R"(","key":"ctrl+shift+g","do":{"kind":"text","text":"直した文字"}}],)"
           R"("palettes":[{"id":")" +
           f.palette.string() + R"(","name":"よく使う（新）","items":[]}],)"
                                R"("entries":[{"id":")" +
           f.entry.string() + R"(","app":"jp.example.old","key":"cmd+9"}]})";
}

std::string problemsText(const SettingDraft& d) { return arrayText(d.problems); }

// Follows the good draft from names to ids: rules, palettes and entries must point at the
// fixture's macro, at its palette, or at the palette created in the same read.
void oneFileCheck(Runner& runner, const Fixture& f, const SettingDraft& d) {
    using Mode = SettingDraft::PaletteChange::Mode;
    // Returns at the first mismatch, and list sizes are checked before their elements are indexed,
    // so a short result fails instead of reading past the end.
    auto check = [&]() {
        if (d.error || !d.problems.empty() || !d.canAdopt()) return false;
        if (d.rules.size() != 4) return false;
        // A lone modifier that sends a key belongs to the swap section, not to the ordinary rules.
        // 104 is the code of kana.
        const RemapRule& r1 = d.rules[0];
        if (r1.section() != RemapSection::swap || r1.trigger != RemapTrigger::alone || r1.target.key.keyCode != 104)
            return false;
        // Naming apps must narrow the scope to them and also store a display name, here the one in
        // the path the fixture returns.
        const RemapRule& r2 = d.rules[1];
        const auto name = r2.appNames.find("md.obsidian");
        if (r2.appScope != AppScope::only || r2.apps != std::vector<std::string>{"md.obsidian"} ||
            r2.target.macro != f.macro || !r2.anySide || name == r2.appNames.end() || name->second != "Obsidian")
            return false;
        // The new palette gets its id during the read, so the rule that named it must carry that
        // same id. A link by name alone would not show up here.
        const auto fresh = std::find_if(d.palettes.begin(), d.palettes.end(),
                                        [](const auto& c) { return c.mode == Mode::new_; });
        if (fresh == d.palettes.end() || d.rules[2].target.palette != fresh->palette.id) return false;
        // The steps must keep their order and their kinds: key, text, then wait for the one given
        // in seconds.
        const RemapRule& r4 = d.rules[3];
        std::vector<AfterStep::Kind> kinds;
        for (const AfterStep& s : r4.target.steps) kinds.push_back(s.kind);
        if (kinds != std::vector<AfterStep::Kind>{AfterStep::Kind::key, AfterStep::Kind::text, AfterStep::Kind::wait} ||
            r4.holdTarget.mods != KeyCombo::hyper)
            return false;
        const auto& items = fresh->palette.items;
        if (items.size() != 4 || items[3].kind != PaletteItem::Kind::macro || items[3].macro != f.macro) return false;
        // An append carries the id of the existing palette and just the added item, not the merged
        // list; the merge itself is done by applied and tested in mergeCheck.
        const bool appended = std::any_of(d.palettes.begin(), d.palettes.end(), [&f](const auto& c) {
            return c.mode == Mode::append && c.palette.id == f.palette && c.palette.items.size() == 1;
        });
        if (!appended || d.entries.size() != 2) return false;
        // Without a title in the draft the app's name is used, while the second entry keeps the
        // title it was given.
        const LaunchEntry& e1 = d.entries[0];
        if (e1.key != std::optional<KeyCombo>(KeyCombo{31, KeyCombo::hyper}) || e1.tap != TapKind::double_ ||
            e1.title != "Obsidian" || d.entries[1].title != "場所で")
            return false;
        // Compared as sets, so neither order nor repeats matter. Swap and remap both come from the
        // rules: the first rule gives one, the others give the other.
        const std::vector<DraftArea> areas = d.areas();
        return std::set<DraftArea>(areas.begin(), areas.end()) ==
               std::set<DraftArea>{DraftArea::swap, DraftArea::launcher, DraftArea::remap, DraftArea::palette};
    };
    runner.record("設定の下書き: 入れ替え・割り当て・パレット・ランチャーを1つのファイルから読み、マクロとパレットを名前で結ぶ（同じ名前のパレットには項目を足す）",
                  check(),
                  "error " + d.error.value_or("なし") + " problems " + problemsText(d) + " rules " +
                      std::to_string(d.rules.size()) + " palettes " + std::to_string(d.palettes.size()) + " entries " +
                      std::to_string(d.entries.size()));
}

// Takes the bad draft as already read and adds two files that fail as a whole, one shaped like a
// macro and one with nothing but a note. Those set error, while faults inside a draft are listed
// in problems.
void problemsCheck(Runner& runner, const Drafts& drafts, const SettingDraft& bad, const Fixture& f) {
    const SettingDraft macro = drafts.read("macro.json", R"({"name":"x","steps":[]})");
    const SettingDraft empty = drafts.read("empty.json", R"({"note":"x"})");
    // All five rules and the entry must be dropped, giving 5 + 1 + 1 = 7 problems with the palette
    // item. The looksLikeMacro calls need macro.json, written just above, and good.json, written
    // earlier by settingDraftTests.
    const bool ok = bad.problems.size() == 7 && bad.rules.empty() && bad.entries.empty() && !bad.canAdopt() &&
                    macro.error && empty.error && !macro.canAdopt() &&
                    SettingCheck::looksLikeMacro(drafts.path("macro.json").string(), f.context.home) &&
                    !SettingCheck::looksLikeMacro(drafts.path("good.json").string(), f.context.home);
    runner.record("設定の下書き: 読めないキー・ない名前のマクロ・使えない押し方・ない種類・足りない中身・この Mac にないアプリを拾い、入れさせない（陽性対照）",
                  ok,
                  "problems " + std::to_string(bad.problems.size()) + "件: " +
                      graphemePrefix(joined(bad.problems, " / "), 400));
}

// A warning informs but does not block: the clash draft keeps both rules and can still be adopted.
// The fix draft must find its targets by id, replace the palette and keep the entry's old
// openPath.
void clashCheck(Runner& runner, const SettingDraft& clash, const SettingDraft& fix) {
    const bool ok = clash.warnings.size() == 1 && clash.canAdopt() && clash.rules.size() == 2 && fix.warnings.empty() &&
                    fix.canAdopt() && !fix.palettes.empty() &&
                    fix.palettes[0].mode == SettingDraft::PaletteChange::Mode::replace && !fix.entries.empty() &&
                    fix.entries[0].openPath == std::optional<std::string>("~/Documents");
    runner.record("設定の下書き: 同じキーの割り当てがすでにあれば知らせる（入れることはできる）。同じ id で直すときは知らせない", ok,
                  "注意 " + arrayText(clash.warnings) + " 直す側 " + arrayText(fix.warnings) + " " + problemsText(fix));
}

// Applies both drafts to the fixture's lists. The context is const and each call starts from the
// same lists, so the second result does not depend on the first.
void mergeCheck(Runner& runner, const Fixture& f, const SettingDraft& good, const SettingDraft& fix) {
    const auto& c = f.context;
    const SettingDraft::Lists added = good.applied(c.rules, c.palettes, c.entries);
    const SettingDraft::Lists mended = fix.applied(c.rules, c.palettes, c.entries);
    // Titles are gathered in order, to show that the appended item comes after the old one.
    std::vector<std::string> firstTitles;
    if (!added.palettes.empty())
        for (const PaletteItem& item : added.palettes[0].items) firstTitles.push_back(item.title);
    // One existing rule and four new ones make 5; one palette and one new make 2, as the append
    // adds no palette; one entry and two new make 3.
    const bool addOK = added.rules.size() == 5 && added.palettes.size() == 2 &&
                       firstTitles == std::vector<std::string>{"前からある", "足した"} && added.entries.size() == 3;
    // With matching ids the counts stay at one. The draft's empty item list must leave the palette
    // empty, which tells a replace from an append.
    const bool fixOK = mended.rules.size() == 1 && mended.rules[0].target.text == "直した文字" &&
                       mended.rules[0].id == f.rule && mended.palettes.size() == 1 &&
                       mended.palettes[0].name == "よく使う（新）" && mended.palettes[0].items.empty() &&
                       mended.entries.size() == 1 &&
                       mended.entries[0].key == std::optional<KeyCombo>(KeyCombo{25, KeyCombo::command});
    runner.record("設定の下書き: 入れると、新しいものは足し、同じ id のものは置き換える（ほかの設定は変えない）", addOK && fixOK,
                  "足す 割り当て " + std::to_string(added.rules.size()) + " パレット " +
                      std::to_string(added.palettes.size()) + " ランチャー " + std::to_string(added.entries.size()) +
                      "／直す " + std::to_string(mended.rules.size()) + " " + std::to_string(mended.palettes.size()) + " " +
                      std::to_string(mended.entries.size()));
}

// Looks at the argument list that would be passed and does not start the tool. Lookups go by
// option name, so the order of the options is free.
void settingArgumentsCheck(Runner& runner) {
    const std::filesystem::path& data = sampleDataFolder();
    const std::filesystem::path drafts = data / "設定の下書き";
    const std::vector<std::string> args = ClaudeCommand::arguments(ClaudeTask::setting(DraftArea::remap, "Obsidian で日付"),
                                                                   data, drafts, "MBA", machineCheck(runner));
    auto has = [&args](auto pred) { return std::any_of(args.begin(), args.end(), pred); };
    // An absolute path brings its own slash, so the rule starts with two, the form in which Claude
    // Code reads a path from the file system root.
    const std::string edit = "Edit(/" + drafts.string() + "/**)";
    const auto system = argumentAfter(args, "--append-system-prompt");
    const auto prompt = argumentAfter(args, "-p");
    // Checks what is granted and what is not: no rule for the macro drafts folder and none
    // starting with Bash. The two retries use the same file name in different folders, so the
    // folder alone decides whether it is a setting task.
    const bool ok = argumentAfter(args, "--tools") == "Read,Write" && argumentAfter(args, "--permission-mode") == "dontAsk" &&
                    argumentAfter(args, "--setting-sources") == "project" &&
                    has([&edit](const std::string& a) { return a == edit; }) &&
                    !has([](const std::string& a) { return a.find("マクロの下書き/**") != std::string::npos; }) &&
                    !has([](const std::string& a) { return a.starts_with("Bash"); }) && system &&
                    system->find("remap-rules.json") != std::string::npos && prompt &&
                    prompt->find("キーの割り当て") != std::string::npos &&
                    ClaudeTask::retry(drafts / "a.json", {}).isSetting() &&
                    !ClaudeTask::retry(data / "マクロの下書き" / "a.json", {}).isSetting() &&
                    !ClaudeTask::build("x").isSetting();
    runner.record("設定の下書き: Claude Code に頼むとき、書けるのは設定の下書きのフォルダだけ（今の設定のファイルは読むだけ。シェルは渡さない）",
                  ok, graphemeSuffix(joined(args, " "), 300));
}

// The key code 104 ties the name kana to the same key that the good draft's first rule must send.
void settingDraftsURLCheck(Runner& runner) {
    const auto action = MacroURL::parse(std::string(AppInfo::urlScheme) + "://setting-drafts");
    const auto kana = KeyCombo::parse("kana");
    runner.record("設定の下書き: varnok://setting-drafts で下書きを開ける。動作のキーに かな・英数 を書ける",
                  action && action->kind == MacroURL::Action::Kind::settingDrafts && kana && kana->keyCode == 104);
}

// Compares what the parser accepts with what the platform declares. Without a core or link types
// the pointer is null and the check fails; an extra declared scheme fails it too, since the list
// must match exactly.
void schemeCheck(Runner& runner) {
    const bool refused = !MacroURL::parse(std::string(AppInfo::otherScheme) + "://run/A");
    const platform::LinkTypes* links = runner.core ? runner.core->platform().linkTypes : nullptr;
    const bool declared = links && links->schemes() == std::vector<std::string>{std::string(AppInfo::urlScheme)};
    runner.record("URL スキーム: この版は " + std::string(AppInfo::urlScheme) + ":// だけを受け、もう一方の版の " +
                      std::string(AppInfo::otherScheme) + ":// は受けない（Info.plist とも一致）",
                  refused && declared);
}

} // namespace

// Runs the checks in an order that matters in the middle: the fixture comes before the drafts that
// refer to it, and good.json is written before problemsCheck asks about its path.
void settingDraftTests(Runner& runner) {
    keyboardCheck(runner);
    typedDateCheck(runner);
    sourceKeyCheck(runner);

    const std::optional<std::filesystem::path> folder = makePrivateFolder("varnok-settingdraft-");
    // Made once and shared, because fixText writes these ids into a draft and mergeCheck looks for
    // them again.
    const Fixture f = fixture(runner);
    const Drafts drafts(folder, f.context);
    const SettingDraft good = drafts.read("good.json", kGood);
    oneFileCheck(runner, f, good);
    const SettingDraft bad = drafts.read("bad.json", kBad);
    problemsCheck(runner, drafts, bad, f);
    const SettingDraft clash = drafts.read("clash.json", kClash);
    const SettingDraft fix = drafts.read("fix.json", fixText(f));
    clashCheck(runner, clash, fix);
    mergeCheck(runner, f, good, fix);

    settingArgumentsCheck(runner);
    settingDraftsURLCheck(runner);
    schemeCheck(runner);
    // Left until the last check that touches the folder is done. A failed removal is ignored,
    // since it says nothing about the code under test.
    if (folder) {
        std::error_code ec;
        std::filesystem::remove_all(*folder, ec);
    }
}

} // namespace varnok::SelfTest
