/*
 * Exercises the app model's handling of remap rules: warnings, grouping, search, editing, and the
 * exchange between the model, the rules file and the cached copy in the defaults. Tests that
 * depend on stored rules put the file or the cache in place before calling loaded(), because the
 * start is what reads them; the others call make() and set m.rules directly. Time is moved by hand
 * through the clock, so reactions to a changed file or process appear after an advance or a run of
 * pending work. Results are read back from the model, the notice, the key tap and the files
 * themselves.
 */
#include "support/AppModelFixture.h"
#include "base/Json.h"

namespace varnok::testing {
namespace {

using RulesTest = ModelFixture;

// Works on its own copy, so the caller's rule keeps its scope; the copy keeps the id of the
// original.
RemapRule scoped(RemapRule r, AppScope scope, std::vector<std::string> apps) {
    r.appScope = scope;
    r.apps = std::move(apps);
    return r;
}

// One row of the warning table. The rule that shape returns is appended after others, and entries
// becomes the whole launcher list for that row.
struct RuleWarningCase {
    const char* name;
    std::vector<RemapRule> others;
    std::vector<LaunchEntry> entries;
    std::function<RemapRule(RemapRule)> shape;   // the rule under test, from a plain ⌘A press rule
    const char* warning;                         // "" for none
};

TEST_F(RulesTest, RemapWarningGivesEachOfItsResults) {
    installApp("com.example.A", "Alpha");
    installApp("com.example.B", "Beta");
    RemapRule base = RemapRule::make(true, 0, SideMod::lcmd, RemapTrigger::press);
    auto same = [](RemapRule r) { return r; };
    // A copy of base carries the id of base, so a twin needs a new id to stand in the list as a
    // separate rule.
    auto fresh = [&](std::function<RemapRule(RemapRule)> f) {
        RemapRule r = f(base);
        r.id = Uuid::random();
        return r;
    };
    // Key code 0 with command is the same key that base listens to. The two variants below each
    // differ from it in one field, so a quiet result can be put down to that field.
    LaunchEntry launcherKey = entry("One", KeyCombo{0, KeyCombo::command});
    LaunchEntry doubleKey = launcherKey;
    doubleKey.tap = TapKind::double_;
    LaunchEntry offKey = launcherKey;
    offKey.enabled = false;
    // The returned function runs later, in the loop, when the parameter is gone, so it holds its
    // own copy of apps.
    auto only = [](std::vector<std::string> apps) {
        return [apps](RemapRule r) { return scoped(r, AppScope::only, apps); };
    };
    // Scopes conflict as soon as they share one application: a twin for A and B against a rule for
    // A warns, while a twin for B against a rule for A gives nothing. The first row has both a
    // twin and a launcher entry on the same key, so its silence comes from the rule being
    // disabled.
    const std::vector<RuleWarningCase> cases = {
        {"disabled gives none", {fresh(same)}, {launcherKey}, [](RemapRule r) { r.enabled = false; return r; }, ""},
        {"no installed app", {}, {}, only({"com.example.Gone"}), "このアプリはこの Mac にありません"},
        {"one installed app is enough", {}, {}, only({"com.example.Gone", "com.example.A"}), ""},
        {"same key everywhere", {fresh(same)}, {}, same, "同じ場面で同じキーの割り当てがほかにもあります。片方しか効きません"},
        {"shared application", {fresh(only({"com.example.A", "com.example.B"}))}, {}, only({"com.example.A"}),
         "同じ場面で同じキーの割り当てがほかにもあります。片方しか効きません"},
        {"different applications", {fresh(only({"com.example.B"}))}, {}, only({"com.example.A"}), ""},
        {"a disabled twin does not count", {[&] { RemapRule r = fresh(same); r.enabled = false; return r; }()}, {}, same, ""},
        {"single launcher key, also when scoped", {}, {launcherKey}, only({"com.example.A"}),
         "ランチャーにも同じキーがあります。この割り当てが効く場面では、ランチャーは動きません"},
        {"double launcher key and disabled entry are quiet", {}, {doubleKey, offKey}, same, ""},
        {"system shortcut", {}, {}, [](RemapRule r) { r.fromCode = 1; return r; }, "macOS のショートカットと同じキーです"},
        {"nothing", {}, {}, [](RemapRule r) { r.fromCode = 2; return r; }, ""},
    };
    AppModel& m = make();
    // Code 1 with command is the system shortcut here. Of the last rows, the one that moves
    // fromCode to 1 hits it, and the one that moves it to 2 shows that a free key stays quiet.
    m.systemCombos.set({KeyCombo{1, KeyCombo::command}});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RemapRule rule = c.shape(base);
        std::vector<RemapRule> all = c.others;
        // The rule under test is in the list as well, as it is in use, so the rows without others
        // also prove that a rule does not count as its own twin.
        all.push_back(rule);
        m.rules.set(all);
        m.entries.set(c.entries);
        // An absent warning becomes an empty string, which is how the table writes "none".
        EXPECT_EQ(m.remapWarning(rule).value_or(""), c.warning);
    }
}

TEST_F(RulesTest, AFailedReadWritesNothingUntilAGoodRead) {
    useSharedMode();
    const fs::path file = sharedFolder() / "remap-rules.json";
    // The text is no valid JSON, so the start cannot tell which rules the shared folder holds;
    // writing now would destroy them.
    write(file, "{ damaged");
    AppModel& m = loaded();
    EXPECT_FALSE(m.rulesFileReady());
    EXPECT_TRUE(noticeFailed());
    EXPECT_NE(noticeText().find("。新しいバージョンで作ったルールかもしれません。"), std::string::npos);
    EXPECT_NE(noticeText().find("この Mac で変えたキーの割り当ては共有フォルダに保存しません"), std::string::npos);

    RemapRule mine = keyRule(0, 11);
    m.saveRule(mine);
    // The edit reached the model, yet the damaged file must stay byte for byte as it was.
    EXPECT_EQ(read(file), "{ damaged");
    EXPECT_EQ(tap->ruleCount(), 1u);                   // the keys change at once
    // The edit is kept in the defaults cache instead, where its id can be found.
    EXPECT_NE(services.defaults.data("remapRules")->find(mine.id.string()), std::string::npos);

    RemapRule theirs = keyRule(1, 12);
    writeAsOtherMac(file, Store::encode(writeJson(std::vector<RemapRule>{theirs})));
    // Three seconds on the clock are enough for the model to take up the replaced file.
    clock.advance(3.0);
    EXPECT_TRUE(m.rulesFileReady());
    // The good read replaces the list outright: the rule saved while the file was unreadable is
    // not merged in.
    EXPECT_EQ(m.rules.get(), std::vector<RemapRule>{theirs});
    m.saveRule(mine);
    // Saving works again, and a rule with an id new to the list goes to its end.
    EXPECT_EQ(rulesIn(sharedFolder()), (std::vector<RemapRule>{theirs, mine}));
}

TEST_F(RulesTest, AMissingFileIsWrittenFromTheCachedRulesButNotFromNone) {
    for (bool cached : {true, false}) {
        SCOPED_TRACE(cached);
        // Without this the file written in the first pass would still exist in the second and
        // spoil its check.
        fs::remove_all(localFolder());
        std::vector<RemapRule> rules;
        if (cached) rules.push_back(keyRule(0, 11));
        // In the second pass the cache holds an empty list rather than being absent, and even so
        // no file may appear.
        services.defaults.setData("remapRules", writeJson(rules).dump());
        loaded();
        EXPECT_EQ(fs::exists(localFolder() / "remap-rules.json"), cached);
        if (cached) {
            EXPECT_EQ(rulesIn(localFolder()), rules);
        }
    }
}

TEST_F(RulesTest, AnEqualFileFromAnotherMacIsTakenSilently) {
    useSharedMode();
    std::vector<RemapRule> rules{keyRule(0, 11)};
    writeRules(sharedFolder(), rules);
    AppModel& m = loaded();
    // Clears whatever the start announced, so that a notice seen later can come only from the
    // other Mac's write.
    m.notice.set(std::nullopt);
    writeAsOtherMac(sharedFolder() / "remap-rules.json", Store::encode(writeJson(rules)));
    // Taken after the other Mac's write: an unchanged time then shows that the model did not write
    // the same rules back.
    const auto date = fs::last_write_time(sharedFolder() / "remap-rules.json");
    clock.advance(3.0);
    EXPECT_EQ(m.notice.get(), std::nullopt);
    EXPECT_EQ(fs::last_write_time(sharedFolder() / "remap-rules.json"), date);
}

TEST_F(RulesTest, GroupsFollowTheScopesInNameOrder) {
    installApp("com.example.Z", "Zebra");
    installApp("com.example.A", "Apple Notes");
    AppModel& m = make();
    m.rules.set({});
    using G = std::vector<RemapGroup>;
    EXPECT_EQ(m.remapGroups(), (G{RemapGroup::all(), RemapGroup::everywhere()}));
    // The applications are listed with Z first, while the groups are expected in the order Apple
    // Notes, Zebra.
    RemapRule both = scoped(keyRule(0, 11), AppScope::only, {"com.example.Z", "com.example.A"});
    RemapRule except = scoped(keyRule(1, 11), AppScope::except, {"com.example.Z"});
    // A rule limited to an empty list of applications has no application group to go to and is
    // filed under everywhere.
    RemapRule emptyOnly = scoped(keyRule(2, 11), AppScope::only, {});
    m.rules.set({both, except, emptyOnly});
    // The rule for two applications yields two groups, and the except rule yields the trailing
    // other group rather than one for Zebra.
    EXPECT_EQ(m.remapGroups(), (G{RemapGroup::all(), RemapGroup::everywhere(), RemapGroup::app("com.example.A"),
                                  RemapGroup::app("com.example.Z"), RemapGroup::other()}));
    EXPECT_EQ(m.rulesIn(RemapGroup::everywhere()), std::vector<RemapRule>{emptyOnly});
    EXPECT_EQ(m.rulesIn(RemapGroup::other()), std::vector<RemapRule>{except});
    EXPECT_EQ(m.groupName(RemapGroup::app("com.example.A")), "Apple Notes");
    EXPECT_EQ(m.groupName(RemapGroup::all(), RemapSection::swap), "すべての入れ替え");
    EXPECT_EQ(m.groupName(RemapGroup::all()), "すべての割り当て");
}

// A desktop entry's id as the picker stores it and in the stem form of earlier files: one group,
// which holds the rules of both; removing the application removes it from both.
TEST_F(RulesTest, BothFormsOfADesktopFileIDAreOneGroup) {
    AppModel& m = make();
    RemapRule picked = scoped(keyRule(0, 11), AppScope::only, {"debian-xterm.desktop"});
    RemapRule stem = scoped(keyRule(1, 11), AppScope::only, {"debian-xterm"});
    RemapRule other = scoped(keyRule(2, 11), AppScope::only, {"debian-xterm.desktop", "org.gnome.gedit.desktop"});
    m.rules.set({picked, stem, other});
    using G = std::vector<RemapGroup>;
    EXPECT_EQ(m.remapGroups(), (G{RemapGroup::all(), RemapGroup::everywhere(), RemapGroup::app("debian-xterm.desktop"),
                                  RemapGroup::app("org.gnome.gedit.desktop")}));
    EXPECT_EQ(m.rulesIn(RemapGroup::app("debian-xterm.desktop")), (std::vector<RemapRule>{picked, stem, other}));
    // Asking with the stem form finds the same three rules, so callers need not know which form
    // the group carries.
    EXPECT_EQ(m.rulesIn(RemapGroup::app("debian-xterm")), (std::vector<RemapRule>{picked, stem, other}));
    for (const char* front : {"debian-xterm", "debian-xterm.desktop"})
        for (const RemapRule& r : {picked, stem}) EXPECT_TRUE(r.applies(std::string_view(front), 0)) << front;
    // The match is on the whole id once the suffix is set aside, so a different entry with the
    // same ending does not apply.
    EXPECT_FALSE(stem.applies(std::string_view("debian-uxterm.desktop"), 0));
    // Removal by stem drops picked and stem, which had no other application, while other loses one
    // id and stays.
    m.removeApp("debian-xterm");
    RemapRule left = other;
    left.apps = {"org.gnome.gedit.desktop"};
    EXPECT_EQ(m.rules.get(), std::vector<RemapRule>{left});
}

TEST_F(RulesTest, TheShortcutSectionLeavesOutWindowKeys) {
    AppModel& m = make();
    // The target is made without naming an action; that windowKeys(leftHalf) finds the rule below
    // shows leftHalf to be the starting value.
    RemapRule windowKey = scoped(RemapRule::make(true, 0, 0, RemapTrigger::press, RemapTarget::make(RemapTargetKind::window)),
                                 AppScope::only, {"com.example.A"});
    m.rules.set({windowKey});
    const RemapGroup a = RemapGroup::app("com.example.A");
    // The application keeps its group in this section even though its single rule is left out;
    // passing std::nullopt as the section brings the rule back.
    EXPECT_EQ(m.remapGroups(RemapSection::shortcut).size(), 3u);
    EXPECT_TRUE(m.rulesIn(a, RemapSection::shortcut).empty());
    EXPECT_EQ(m.rulesIn(a, std::nullopt).size(), 1u);
    EXPECT_EQ(m.windowKeys(WindowAction::leftHalf).size(), 1u);
}

TEST_F(RulesTest, SearchTrimsAndIgnoresCase) {
    AppModel& m = make();
    RemapRule rule = scoped(keyRule(0, 11), AppScope::only, {"com.example.Gone"});
    // No application is installed under this id, so the searchable name has to come from the one
    // stored in the rule.
    rule.appNames["com.example.Gone"] = "Safari";
    const std::string text = rule.fromText() + " " + rule.toText() + " " + rule.conditionText().value_or("");
    // Guards the queries below: if no text of the rule held the name, their results would say
    // nothing about case or trimming.
    ASSERT_NE(text.find("Safari"), std::string::npos) << text;
    // The first two queries are empty once trimmed, and an empty query matches.
    for (const char* query : {"", "  \t", "safari", "SAFARI", " Safari "}) {
        m.remapSearch.set(query);
        EXPECT_TRUE(m.matchesSearch(rule)) << query;
    }
    m.remapSearch.set("firefox");
    EXPECT_FALSE(m.matchesSearch(rule));
}

TEST_F(RulesTest, EditorOperationsMoveTheSelection) {
    AppModel& m = make();
    m.rules.set({scoped(keyRule(0, 11), AppScope::only, {"com.example.A"})});
    chooser.answer = ChosenApp{"com.example.A", "Alpha", ""};
    // The application already has a rule, so adding it just selects its group and opens no editor.
    m.addAppForRemap();
    EXPECT_EQ(m.remapGroup.get(), RemapGroup::app("com.example.A"));
    EXPECT_EQ(m.editingRule.get(), std::nullopt);

    chooser.answer = ChosenApp{"com.example.B", "Beta", ""};
    m.addAppForRemap();
    ASSERT_TRUE(m.editingRule.get());
    RemapRule created = *m.editingRule.get();
    // An application without rules gets a draft instead. Its key is unset until the editor fills
    // it in, and the chosen name travels in appNames.
    EXPECT_EQ(created.fromCode, RemapRule::unsetCode);
    EXPECT_EQ(created.appNames.at("com.example.B"), "Beta");
    created.fromCode = 5;
    m.saveRule(created);
    EXPECT_EQ(m.remapGroup.get(), RemapGroup::app("com.example.B"));
    EXPECT_EQ(m.editingRule.get(), std::nullopt);

    // Removing an application whose group is not selected leaves the selection alone; removing the
    // selected one falls back to the group of all rules.
    m.removeApp("com.example.A");
    EXPECT_EQ(m.remapGroup.get(), RemapGroup::app("com.example.B"));
    EXPECT_EQ(m.rules.get().size(), 1u);
    m.removeApp("com.example.B");
    EXPECT_EQ(m.remapGroup.get(), RemapGroup::all());
    EXPECT_TRUE(m.rules.get().empty());
    EXPECT_EQ(chooser.prompts.front(), "選択");
}

// The views hand the model references into its own state; each edit must read them before it
// replaces that state (AddressSanitizer catches the freed reads this guards against).
TEST_F(RulesTest, EditsTakeReferencesIntoTheModelsOwnState) {
    AppModel& m = make();
    m.rules.set({scoped(keyRule(0, 11), AppScope::only, {"com.example.A"})});
    chooser.answer = ChosenApp{"com.example.B", "Beta", ""};
    m.addAppForRemap();
    ASSERT_TRUE(m.editingRule.get());
    // The argument lives inside editingRule, which this very call clears.
    m.saveRule(*m.editingRule.get());
    EXPECT_EQ(m.editingRule.get(), std::nullopt);
    ASSERT_EQ(m.rules.get().size(), 2u);
    EXPECT_EQ(m.rules.get()[1].appNames.at("com.example.B"), "Beta");
    EXPECT_EQ(m.remapGroup.get(), RemapGroup::app("com.example.B"));

    // The id is already in the list, so the rule is replaced in place and the count stays at 2.
    m.saveRule(m.rules.get()[0]);
    EXPECT_EQ(m.rules.get().size(), 2u);
    // The string passed in belongs to the rule that the call deletes.
    m.removeApp(m.rules.get()[1].apps[0]);
    EXPECT_EQ(m.remapGroup.get(), RemapGroup::all());
    ASSERT_EQ(m.rules.get().size(), 1u);
    m.removeApp(m.rules.get()[0].apps[0]);
    EXPECT_TRUE(m.rules.get().empty());
}

TEST_F(RulesTest, KarabinerIsAskedInTheBackgroundAndOnlyWhileARuleIsOn) {
    desktop.tools.processes.insert("Karabiner-Console-User-Server");
    RemapRule off = keyRule(0, 11);
    off.enabled = false;
    services.defaults.setData("remapRules", writeJson(std::vector<RemapRule>{off}).dump());
    AppModel& m = loaded();
    // The process has been present since the start, so a false answer here comes from the only
    // rule being off.
    clock.advance(3.0);
    EXPECT_FALSE(m.karabinerRunning.get());

    m.rules.set({keyRule(0, 11)});
    m.refreshKarabiner();
    EXPECT_FALSE(m.karabinerRunning.get());   // the answer comes on a later turn
    clock.runPending();
    EXPECT_TRUE(m.karabinerRunning.get());
    EXPECT_EQ(desktop.tools.invocations.back().args,
              (std::vector<std::string>{"-q", "-x", "Karabiner-Console-User-Server"}));

    desktop.tools.processes.clear();
    // The advance lets the model ask again by itself, and the run of pending work delivers the
    // answer.
    clock.advance(3.0);
    clock.runPending();
    EXPECT_FALSE(m.karabinerRunning.get());
}

} // namespace
} // namespace varnok::testing

namespace varnok::testing {
namespace {

// A start whose rules file has not changed since the cache was made from it takes the cache; a
// changed file, or a cache that changed behind the note, sends it to the file.
TEST_F(RulesTest, ALaterStartReadsTheRulesFileOnlyWhenTheCacheIsNotItsContent) {
    const std::vector<RemapRule> mine{keyRule(0, 11), keyRule(1, 12)};
    const std::vector<RemapRule> other{keyRule(2, 13)};
    struct Case {
        const char* name;
        std::function<void()> between;
        // Points at one of the two lists above, which outlive the table.
        const std::vector<RemapRule>* expect;
    };
    const fs::path file = localFolder() / "remap-rules.json";
    const std::vector<Case> cases = {
        {"unchanged", [] {}, &mine},
        {"the file changed since",
         [&] {
             writeRules(localFolder(), other);
             // Two writes close together could carry the same time, so the file is moved ten
             // seconds ahead to make the change visible.
             fs::last_write_time(file, fs::last_write_time(file) + std::chrono::seconds(10));
         },
         &other},
        {"the cache changed behind the note", [&] { services.defaults.setData("remapRules", writeJson(other).dump()); }, &mine},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // File, cache and note are cleared so that no pass starts from what the one before it
        // left.
        fs::remove_all(localFolder());
        services.defaults.remove("remapRules");
        services.defaults.remove("remapRulesSource");
        writeRules(localFolder(), mine);
        // The first start has no cache, so it reads the file and leaves the note that the next
        // start compares against.
        EXPECT_EQ(loaded().rules.get(), mine);
        EXPECT_TRUE(services.defaults.has("remapRulesSource"));
        // The model has to be gone before the change, so that a new start meets it rather than a
        // running one.
        dropModel();
        c.between();
        AppModel& m = loaded();
        EXPECT_EQ(m.rules.get(), *c.expect);
        EXPECT_TRUE(m.rulesFileReady());
        // Whichever source the start used, it must not have written outdated rules over the file.
        EXPECT_EQ(rulesIn(localFolder()), *c.expect);
        dropModel();
    }
}

} // namespace
} // namespace varnok::testing
