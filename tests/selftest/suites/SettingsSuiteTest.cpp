/*
 * Runs the settings suite and checks both its results and what it leaves behind. The suite works
 * on the live switches, the stored defaults and the temporary folder, so the first test takes
 * snapshots of the defaults and the scratch folders before the run and compares them afterwards.
 * The other two take something away, the temporary folder or the macro feature, and expect one
 * named check to fail with an exact detail.
 */
#include "SuiteFixture.h"

#include "base/Json.h"
#include "base/Text.h"
#include "keyboard/FeatureSwitch.h"
#include "selftest/suites/Suites.h"

#include <cstdlib>
#include <map>

namespace varnok::testing {
namespace {

using SettingsSuite = SuiteFixture;

// Turns the store into text that can be compared. Each reader that answers for a key adds its
// value behind a letter for the type, so an integer 90 contributes i90. A changed value, a changed
// type and an added or removed key then all show up as a difference.
std::map<std::string, std::string> storedDefaults(const platform::UserDefaults& defaults) {
    std::map<std::string, std::string> out;
    for (const std::string& key : defaults.keys()) {
        std::string text;
        if (auto v = defaults.boolValue(key)) text += "b" + std::to_string(*v);
        if (auto v = defaults.integer(key)) text += "i" + std::to_string(*v);
        if (auto v = defaults.doubleValue(key)) text += "d" + std::to_string(*v);
        if (auto v = defaults.string(key)) text += "s" + *v;
        if (auto v = defaults.stringArray(key)) text += "a" + joined(*v, "\n");
        if (auto v = defaults.dictionary(key)) text += "o" + prettyJson(*v);
        if (auto v = defaults.data(key)) text += "x" + *v;
        out[key] = text;
    }
    return out;
}

// Returns paths and not a count, so a failed comparison names the folder left behind.
std::vector<std::string> scratchFolders(const std::string& prefix) {
    std::vector<std::string> out;
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::temp_directory_path()))
        if (entry.path().filename().string().starts_with(prefix)) out.push_back(entry.path().string());
    return out;
}

// The process's temporary folder, changed for one test.
class TemporaryFolderVariable {
public:
    explicit TemporaryFolderVariable(const std::string& value) {
        // Copied into a string before the variable is set, because the pointer from `getenv` may
        // not survive the change.
        if (const char* v = std::getenv("TMPDIR")) old_ = v;
        ::setenv("TMPDIR", value.c_str(), 1);
    }
    // A variable that was not set before is removed again; setting it to an empty string would be
    // a different state.
    ~TemporaryFolderVariable() {
        if (old_) ::setenv("TMPDIR", old_->c_str(), 1);
        else ::unsetenv("TMPDIR");
    }

private:
    std::optional<std::string> old_;
};

TEST_F(SettingsSuite, AllEightPassAndLeaveTheSwitchesTheDefaultsAndTheTemporaryFolderAsTheyWere) {
    // Stores a value other than the 30 days the settings start with, so a suite that reset the key
    // to its default would be noticed.
    d.services.defaults.set(FeatureSwitch::runLogDaysKey, 90);
    const auto before = storedDefaults(d.services.defaults);
    const auto scratchBefore = scratchFolders("varnok-evict-");
    SelfTest::settingsTests(*runner);
    EXPECT_TRUE(allPassed());
    EXPECT_EQ(titles(), (std::vector<std::string>{
                            "共有の置き場所: iCloud が外したファイルは、あるものとして読まず・上書きしない（印のないファイルは「ない」のまま）",
                            "はじめに: ハイパーキーを選ぶと、選んだキーだけが ⌃⌥⇧⌘ になる（英数は短く押すと英数のまま）",
                            "はじめに: ランチャーだけなら許可は要らず、ハイパーキーとマクロを選ぶとアクセシビリティと画面収録が出る",
                            "設定: 機能をオフにすると止まる。一時停止は「ランチャーと自動の動き」「すべて」で止める範囲が変わる（0.31.0）",
                            "設定: 一時停止のキー（押す・押し続ける）は、すべてを止めても残る。ほかの割り当ては残らない（陽性対照）",
                            "設定: マクロをオフにすると、キーからは動かさない。画面の「試し」は動かす",
                            "設定: 動いた記録を日数で残す（30日なら40日前を落とす・7日なら10日前も落とす・読めない行は残す）",
                            "設定: 記録は 7・30・90・365日、ゴミ箱は 7・30・90日から選び、最初は30日",
                        }));
    // The suite tries the switches and pause scopes on the live object, so the override, the pause
    // and its scope must all be back at their starting values.
    EXPECT_EQ(d.switches->testOverride, std::nullopt);
    EXPECT_FALSE(d.switches->paused);
    EXPECT_EQ(d.switches->pauseScope(), PauseScope::launcher);
    EXPECT_EQ(storedDefaults(d.services.defaults), before);
    EXPECT_EQ(scratchFolders("varnok-evict-"), scratchBefore);
    d.clock.advance(1);   // the accepted trial run ends by itself
}

TEST_F(SettingsSuite, WithoutATemporaryFolderTheEvictedFileCheckFailsWithItsDetail) {
    {
        // The folder is not created, so the suite has nowhere to write. The enclosing block puts
        // the variable back before the results are examined.
        TemporaryFolderVariable tmp((d.root / "no such folder").string());
        SelfTest::settingsTests(*runner);
    }
    ASSERT_FALSE(results().empty());
    // The check of evicted files is the suite's first result. All five of its conditions read
    // false because none of its files could be made.
    const Line first = results().front();
    EXPECT_FALSE(first.ok);
    EXPECT_EQ(first.detail, "exists=false stub=false load=false refused=false plain=false");
    // The other seven need no folder.
    for (std::size_t i = 1; i < results().size(); ++i) EXPECT_TRUE(results()[i].ok) << results()[i].title;
}

TEST_F(SettingsSuite, WithoutTheMacroGateTheSwitchCheckFailsSayingNoRunReported) {
    // A second model made without the macro feature, so nothing is there to carry out or report a
    // macro run.
    ModelOverDesktop withoutMacros("varnok-suites-bare");
    withoutMacros.make();
    // This runner is separate from the fixture's, so its lines have to be read through the `find`
    // that takes a runner.
    SelfTest::Runner bare(d.clock, d.services.env, d.simulated.memory, state);
    bare.core = withoutMacros.core.get();
    SelfTest::settingsTests(bare);
    const auto line = find(bare, "設定: マクロをオフにすると");
    ASSERT_TRUE(line);
    EXPECT_FALSE(line->ok);
    // Neither the run from a key nor the trial from the screen reported back, so both keep their
    // initial words.
    EXPECT_EQ(line->detail, "キー なし 試し まだ");
}

} // namespace
} // namespace varnok::testing
