/*
 * Covers a launcher entry from its JSON form to its behaviour: defaults, strict reading, writing,
 * the action text, finding the application, tap counts and hashing. Most tests decode or make an
 * entry and inspect its members. The application tests also use real folders and a fake directory
 * of installed apps, because an entry can be resolved by its path or its bundle id.
 */
#include "settings/LaunchEntry.h"

#include "base/Json.h"
#include "platform/AppDirectory.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <unistd.h>

namespace varnok {
namespace {

TEST(LaunchEntryTest, EmptyObjectTakesDefaults) {
    auto e = decodeJson<LaunchEntry>("{}");
    // The one default that is no constant: an entry without an id is given a new one.
    EXPECT_FALSE(e.id.isNil());
    EXPECT_EQ(e.title, "");
    EXPECT_EQ(e.appPath, "");
    EXPECT_EQ(e.bundleID, std::nullopt);
    EXPECT_EQ(e.key, std::nullopt);
    EXPECT_EQ(e.tap, TapKind::single);
    EXPECT_EQ(e.openPath, std::nullopt);
    EXPECT_TRUE(e.reopenWindow);
    EXPECT_TRUE(e.excludedBundleIDs.empty());
    EXPECT_TRUE(e.enabled);
    EXPECT_EQ(e.kmMacroUID, std::nullopt);
    EXPECT_TRUE(e.afterSteps.empty());

    const char* allNull = R"({"id": null, "title": null, "appPath": null, "bundleID": null, "key": null,
        "tap": null, "openPath": null, "reopenWindow": null, "excludedBundleIDs": null, "enabled": null,
        "kmMacroUID": null, "afterSteps": null})";
    auto n = decodeJson<LaunchEntry>(allNull);
    // Each decode drew its own id, so it is copied over before comparing. The rest must match,
    // which makes null equal to a missing member.
    n.id = e.id;
    EXPECT_EQ(n, e);
}

TEST(LaunchEntryTest, ReadsEveryField) {
    auto e = decodeJson<LaunchEntry>(R"({
        "id": "E621E1F8-C36C-495A-93FC-0C247A3E6E5F", "title": "メモ", "appPath": "/Applications/Notes.app",
        "bundleID": "com.example.notes", "key": {"keyCode": 45, "modifiers": 6912}, "tap": "double",
        "openPath": "/Users/me/todo.txt", "reopenWindow": false, "excludedBundleIDs": ["com.example.term"],
        "enabled": false, "kmMacroUID": "ABC-1", "afterSteps": [{"kind": "wait", "seconds": 1}, {"text": "x"}],
        "futureKey": {"nested": true}})");
    EXPECT_EQ(e.id.string(), "E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
    EXPECT_EQ(e.title, "メモ");
    EXPECT_EQ(e.bundleID, "com.example.notes");
    EXPECT_EQ(e.key, (KeyCombo{45, KeyCombo::hyper}));
    EXPECT_EQ(e.tap, TapKind::double_);
    EXPECT_EQ(e.openPath, "/Users/me/todo.txt");
    EXPECT_FALSE(e.reopenWindow);
    EXPECT_EQ(e.excludedBundleIDs, std::vector<std::string>{"com.example.term"});
    EXPECT_FALSE(e.enabled);
    EXPECT_EQ(e.kmMacroUID, "ABC-1");
    ASSERT_EQ(e.afterSteps.size(), 2u);
    EXPECT_DOUBLE_EQ(e.afterSteps[0].seconds, 1.0);
    // A step without a kind is accepted and keeps its text.
    EXPECT_EQ(e.afterSteps[1].text, "x");

    // Written and read back, nothing changes.
    EXPECT_EQ(decodeJson<LaunchEntry>(prettyJson(writeJson(e))), e);
}

TEST(LaunchEntryTest, OneBadEntryFailsTheDocument) {
    const char* bad[] = {
        R"([{}, {"tap": "quadruple"}])",
        R"([{}, {"tap": 2}])",
        R"([{"id": "1234"}])",
        R"([{"id": 5}])",
        R"([{"title": 3}])",
        R"([{"appPath": false}])",
        R"([{"bundleID": ["a"]}])",
        R"([{"key": {"modifiers": 0}}])",
        R"([{"key": {"keyCode": 1, "modifiers": -1}}])",
        R"([{"openPath": 1}])",
        R"([{"reopenWindow": "yes"}])",
        R"([{"reopenWindow": 1}])",
        R"([{"excludedBundleIDs": "com.a"}])",
        R"([{"excludedBundleIDs": ["com.a", null]}])",
        R"([{"enabled": 0}])",
        R"([{"kmMacroUID": 12}])",
        R"([{"afterSteps": {}}])",
        R"([{"afterSteps": [{"kind": "type"}]}])",
        R"([3])",
        R"({})",
    };
    // Reading is all or nothing: the good first entry in the first two cases is not returned when
    // the second is bad. Numbers are not taken as booleans, and a null inside the exclusion list
    // fails, although null for the whole list means the default. The last text is an object where
    // the list should be.
    for (const char* text : bad) EXPECT_THROW(decodeJson<std::vector<LaunchEntry>>(text), JsonError) << text;
    EXPECT_TRUE(decodeJson<std::vector<LaunchEntry>>("[]").empty());
    EXPECT_EQ(decodeJson<std::vector<LaunchEntry>>(R"([{"title": "a"}, {"title": "b"}])")[1].title, "b");
}

TEST(LaunchEntryTest, WritesOptionalsOnlyWhenPresent) {
    auto e = LaunchEntry::make("Notes", "/Applications/Notes.app", std::nullopt);
    Json json = writeJson(e);
    // An absent optional leaves its key out altogether instead of writing null, while an empty
    // list is still written as [].
    for (const char* key : {"key", "bundleID", "openPath", "kmMacroUID"}) EXPECT_FALSE(json.contains(key)) << key;
    for (const char* key : {"id", "title", "appPath", "tap", "reopenWindow", "excludedBundleIDs", "enabled", "afterSteps"})
        EXPECT_TRUE(json.contains(key)) << key;
    EXPECT_EQ(json["tap"], "single");
    EXPECT_EQ(json["excludedBundleIDs"], Json::array());

    e.bundleID = "com.example.notes";
    // Empty text and key code 0 are real values. Testing them for emptiness or zero instead of
    // presence would drop them from the file.
    e.openPath = "";
    e.key = KeyCombo{0, 0};
    e.kmMacroUID = "K";
    e.tap = TapKind::triple;
    json = writeJson(e);
    for (const char* key : {"key", "bundleID", "openPath", "kmMacroUID"}) EXPECT_TRUE(json.contains(key)) << key;
    EXPECT_EQ(json["tap"], "triple");
    EXPECT_EQ(readJson<LaunchEntry>(json), e);
}

TEST(LaunchEntryTest, ActionText) {
    auto stepped = LaunchEntry::make("a", "/x.app", std::nullopt);
    stepped.openPath = "/Users/me/file.txt";
    // The steps win over openPath: this entry has both, and its text speaks of the three steps,
    // not of the file.
    for (int i = 0; i < 3; ++i) stepped.afterSteps.push_back(AfterStep::make(AfterStep::Kind::wait));
    auto opening = LaunchEntry::make("a", "/x.app", std::nullopt);
    opening.openPath = "/Users/me/Projects/";
    auto emptyOpen = opening;
    emptyOpen.openPath = "";
    auto plain = LaunchEntry::make("a", "/x.app", std::nullopt);

    EXPECT_EQ(stepped.actionText(), "開いて、3手の操作");
    // The last path component is named even with a trailing slash, so "/Users/me/Projects/" gives
    // "Projects".
    EXPECT_EQ(opening.actionText(), "「Projects」を開く");
    // An empty openPath counts as none here, although it is kept when written.
    EXPECT_EQ(emptyOpen.actionText(), "開く・前に出す");
    EXPECT_EQ(plain.actionText(), "開く・前に出す");
}

// Knows just the bundle ids a test has installed, so the fallback from path to bundle id does not
// depend on the apps of the machine.
class FakeApps : public platform::AppDirectory {
public:
    // The transparent comparison lets find take the string_view directly, without building a
    // string first.
    std::map<std::string, std::filesystem::path, std::less<>> installed;
    std::optional<std::filesystem::path> applicationPath(std::string_view id) const override {
        if (auto it = installed.find(id); it != installed.end()) return it->second;
        return std::nullopt;
    }
    std::optional<std::string> displayName(std::string_view) const override { return std::nullopt; }
};

TEST(LaunchEntryTest, FindsTheApplication) {
    // The process id in the name keeps test processes running at the same time out of each other's
    // folder.
    auto dir = std::filesystem::temp_directory_path() / ("varnok-launch-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir / "Here.app");
    std::filesystem::create_directories(dir / "Moved.app");
    FakeApps apps;
    apps.installed["com.example.moved"] = dir / "Moved.app";

    auto here = LaunchEntry::make("h", (dir / "Here.app").string(), "com.example.moved");
    // Both candidates exist and lead to different folders, so this shows that the stored path is
    // tried before the bundle id.
    EXPECT_EQ(here.appURL(apps), dir / "Here.app");
    auto moved = LaunchEntry::make("m", (dir / "Gone.app").string(), "com.example.moved");
    // The stored path is gone, so the installed location of the bundle id is used.
    EXPECT_EQ(moved.appURL(apps), dir / "Moved.app");
    EXPECT_TRUE(moved.appExists(apps));
    auto lost = LaunchEntry::make("l", (dir / "Gone.app").string(), std::nullopt);
    // With nothing found, the stored path comes back unchanged, so a returned path is no proof
    // that the app is there; appExists answers that.
    EXPECT_EQ(lost.appURL(apps), dir / "Gone.app");
    EXPECT_FALSE(lost.appExists(apps));
    auto unknown = LaunchEntry::make("u", (dir / "Gone.app").string(), "com.example.none");
    // A bundle id the directory doesn't know helps no more than having none.
    EXPECT_FALSE(unknown.appExists(apps));
    // An empty path has to be refused as well, rather than resolved to some existing folder.
    EXPECT_FALSE(LaunchEntry::make("e", "", std::nullopt).appExists(apps));

    std::filesystem::remove_all(dir);
}

TEST(LaunchEntryTest, TapKinds) {
    struct Case { int presses; TapKind kind; };
    const Case cases[] = {{-1, TapKind::single}, {0, TapKind::single}, {1, TapKind::single},
                          {2, TapKind::double_}, {3, TapKind::triple}, {7, TapKind::triple}};
    // Counts outside 1 to 3 are clamped: -1 and 0 become single, 7 becomes triple.
    for (const auto& c : cases) EXPECT_EQ(tapKindForCount(c.presses), c.kind) << c.presses;
    // For each kind, count and tapKindForCount must undo each other, so a new kind needs both
    // sides changed.
    for (TapKind kind : allCases<TapKind>()) EXPECT_EQ(tapKindForCount(count(kind)), kind);
    EXPECT_EQ(label(TapKind::single), "1回");
    EXPECT_EQ(label(TapKind::double_), "2回押し");
    EXPECT_EQ(label(TapKind::triple), "3回押し");
    // The trailing underscore only avoids the C++ keyword; the stored name is plain "double".
    EXPECT_EQ(caseName(TapKind::double_), "double");
}

TEST(LaunchEntryTest, EqualEntriesHashAlike) {
    auto a = LaunchEntry::make("a", "/x.app", "com.x");
    a.afterSteps.push_back(AfterStep::make(AfterStep::Kind::text, std::nullopt, "t"));
    auto b = a;
    // Equal entries must hash alike to work in hash containers, steps included. After the change
    // only inequality is checked, since unequal entries may share a hash.
    EXPECT_EQ(std::hash<LaunchEntry>{}(a), std::hash<LaunchEntry>{}(b));
    b.afterSteps[0].text = "u";
    EXPECT_NE(a, b);
}

} // namespace
} // namespace varnok
