/*
 * Checks how a Prefs starts from the user defaults, writes settings back under their keys and
 * announces changes. The fixture gives Prefs and FeatureSwitch the same virtual defaults and
 * notification center, and a virtual clock delivers the posts when takePosted runs it. Two tables
 * carry most of the work: one stores a raw value and compares the whole state after a start, the
 * other sets one property and checks the key, the stored value and the post. The feature set
 * differs from the other settings: assigning it changes the property alone, while setFeature also
 * stores and posts.
 */
#include "app/Prefs.h"

#include "base/VirtualClock.h"
#include "platform/virtual/VirtualBundleInfo.h"
#include "platform/virtual/VirtualUserDefaults.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <variant>

namespace varnok {
namespace {

// Everything a Prefs shows, to compare in one go.
struct Shown {
    // These initial values are the expected defaults, so Shown{} stands for a Prefs over empty
    // storage. A default changed in Prefs has to be changed here as well.
    Appearance appearance = Appearance::system;
    std::set<Feature> disabled;
    PauseScope scope = PauseScope::launcher;
    bool pauseNotify = true;
    bool menuBarIcon = true;
    DockMode dock = DockMode::always;
    int runLogDays = 30;
    int trashDays = 30;
    KeyboardKind keyboard = KeyboardKind::automatic;
    bool operator==(const Shown&) const = default;
};

Shown shown(const Prefs& p) {
    // Filled by position, so the order must follow the fields of Shown. The two switches and the
    // two day counts sit side by side with equal types, and swapping them would still compile.
    return {p.appearance.get(), p.disabledFeatures.get(), p.pauseScope.get(),   p.pauseNotify.get(),
            p.showMenuBarIcon.get(), p.dockMode.get(),     p.runLogDays.get(), p.trashDays.get(),
            p.keyboardKind.get()};
}

class PrefsTest : public ::testing::Test {
protected:
    PrefsTest() {
        watch = center.addObserver(FeatureSwitch::changed, [this](const auto&) { posted.push_back(FeatureSwitch::changed); });
    }

    Prefs& make() {
        prefs = std::make_unique<Prefs>(defaults, switches, &center);
        // Installed after creation, so applied records what setting the appearance does from then
        // on and nothing from the constructor.
        prefs->setApplyAppearance([this](std::optional<Appearance> forced) { applied.push_back(forced); });
        return *prefs;
    }
    std::vector<std::string> takePosted() {
        // Posts wait on the virtual clock; without running it the list would look empty even after
        // a change.
        clock.runPending();
        // Hands over the list and leaves an empty one, so each row of a table sees its own posts
        // only.
        return std::exchange(posted, {});
    }

    // The order of these members matters: each object is built from ones above it, and destruction
    // runs the other way round.
    platform::VirtualBundleInfo bundle;
    platform::VirtualUserDefaults defaults{bundle};
    VirtualClock clock;
    NotificationCenter center{clock};
    FeatureSwitch switches{&defaults, nullptr, &center};
    std::unique_ptr<Prefs> prefs;
    std::vector<std::string> posted;
    std::vector<std::optional<Appearance>> applied;
    // Declared last and so destroyed first: its callback writes to posted, and the center it is
    // registered with must still exist when it goes.
    Subscription watch;
};

// Reading defaults must not store them: a key written at creation would look like a choice the
// user had made.
TEST_F(PrefsTest, EmptyDefaultsGiveTheDefaultsAndCreationWritesNothing) {
    EXPECT_EQ(shown(make()), Shown{});
    EXPECT_TRUE(defaults.keys().empty());
    EXPECT_TRUE(takePosted().empty());
    EXPECT_TRUE(applied.empty());
}

struct StoredCase {
    const char* name;
    std::function<void(platform::UserDefaults&)> store;
    // Left empty where the stored value must be ignored; the expected state is then the defaults.
    std::function<void(Shown&)> expect;
};

// A value counts only with the right type and exact spelling, so "Dark", or the number 0 for a
// switch, leaves the default. Day counts must be among the offered choices: 14 for the run log
// falls back to 30, and 365 is accepted there but not for the trash. In the feature list an
// unknown name is skipped and the known one kept.
const StoredCase kStored[] = {
    {"appearance", [](auto& d) { d.set("appearance", "dark"); }, [](Shown& s) { s.appearance = Appearance::dark; }},
    {"appearance in another case", [](auto& d) { d.set("appearance", "Dark"); }, {}},
    {"appearance of another type", [](auto& d) { d.set("appearance", 1); }, {}},
    {"switched-off features", [](auto& d) { d.set("disabledFeatures", std::vector<std::string>{"macro", "nope"}); },
     [](Shown& s) { s.disabled = {Feature::macro}; }},
    {"pause scope", [](auto& d) { d.set("pauseScope", "all"); }, [](Shown& s) { s.scope = PauseScope::all; }},
    {"pause scope in another case", [](auto& d) { d.set("pauseScope", "All"); }, {}},
    {"pause notice off", [](auto& d) { d.set("pauseNotify", false); }, [](Shown& s) { s.pauseNotify = false; }},
    {"pause notice as text", [](auto& d) { d.set("pauseNotify", "false"); }, {}},
    {"menu-bar icon off", [](auto& d) { d.set("showMenuBarIcon", false); }, [](Shown& s) { s.menuBarIcon = false; }},
    {"menu-bar icon as a number", [](auto& d) { d.set("showMenuBarIcon", 0); }, {}},
    {"dock mode", [](auto& d) { d.set("dockMode", "whileOpen"); }, [](Shown& s) { s.dock = DockMode::whileOpen; }},
    {"dock mode unknown", [](auto& d) { d.set("dockMode", "sometimes"); }, {}},
    {"run log a year", [](auto& d) { d.set("runLogDays", 365); }, [](Shown& s) { s.runLogDays = 365; }},
    {"run log of no choice", [](auto& d) { d.set("runLogDays", 14); }, {}},
    {"run log as text", [](auto& d) { d.set("runLogDays", "90"); }, {}},
    {"trash a week", [](auto& d) { d.set("trashDays", 7); }, [](Shown& s) { s.trashDays = 7; }},
    {"trash a year is no choice", [](auto& d) { d.set("trashDays", 365); }, {}},
    {"keyboard", [](auto& d) { d.set("keyboardKind", "jis"); }, [](Shown& s) { s.keyboard = KeyboardKind::jis; }},
    {"keyboard by the type's own name", [](auto& d) { d.set("keyboardKind", "automatic"); }, {}},
    {"keyboard of another type", [](auto& d) { d.set("keyboardKind", true); }, {}},
};

TEST_F(PrefsTest, StartsFromWhatIsStored) {
    for (const StoredCase& c : kStored) {
        SCOPED_TRACE(c.name);
        defaults.clear();
        // New for each row, so that no state is carried over from the row before. It is built
        // before the value is stored, so the row also shows that a later store is seen.
        FeatureSwitch fresh(&defaults, nullptr, &center);
        c.store(defaults);
        Shown expect;
        // Calling an empty std::function throws, hence the test first.
        if (c.expect) c.expect(expect);
        EXPECT_EQ(shown(Prefs(defaults, fresh, &center)), expect);
    }
}

using Stored = std::variant<bool, std::int64_t, std::string>;

// Returns the first type that fits, so the comparison covers the type as well as the value: the
// number 90 and the text "90" are not equal. An absent key gives nullopt.
std::optional<Stored> storedValue(const platform::UserDefaults& d, const std::string& key) {
    if (auto b = d.boolValue(key)) return Stored(*b);
    if (auto i = d.integer(key)) return Stored(*i);
    if (auto s = d.string(key)) return Stored(*s);
    return std::nullopt;
}

struct WriteCase {
    const char* name;
    std::function<void(Prefs&)> set;
    const char* key;
    // A text literal becomes the string here, because since C++20 a variant does not convert a
    // pointer to bool.
    Stored stored;
    bool posts;
};

// Setting the value already held still writes the key, and for the menu-bar icon and the dock mode
// it posts as well. The pause notice is written without a post, also when changed in place through
// modify. The automatic keyboard is stored as "auto", the spelling that a start reads back.
const WriteCase kWrites[] = {
    {"appearance", [](Prefs& p) { p.appearance.set(Appearance::light); }, "appearance", "light", false},
    {"pause scope", [](Prefs& p) { p.pauseScope.set(PauseScope::all); }, "pauseScope", "all", true},
    {"pause notice", [](Prefs& p) { p.pauseNotify.set(false); }, "pauseNotify", false, false},
    {"pause notice, same value", [](Prefs& p) { p.pauseNotify.set(true); }, "pauseNotify", true, false},
    {"pause notice, in place", [](Prefs& p) { p.pauseNotify.modify([](bool& b) { b = !b; }); }, "pauseNotify", false,
     false},
    {"menu-bar icon", [](Prefs& p) { p.showMenuBarIcon.set(false); }, "showMenuBarIcon", false, true},
    {"menu-bar icon, same value", [](Prefs& p) { p.showMenuBarIcon.set(true); }, "showMenuBarIcon", true, true},
    {"dock mode", [](Prefs& p) { p.dockMode.set(DockMode::never); }, "dockMode", "never", true},
    {"dock mode, same value", [](Prefs& p) { p.dockMode.set(DockMode::always); }, "dockMode", "always", true},
    {"run log", [](Prefs& p) { p.runLogDays.set(90); }, "runLogDays", std::int64_t{90}, false},
    {"trash", [](Prefs& p) { p.trashDays.set(7); }, "trashDays", std::int64_t{7}, false},
    {"keyboard", [](Prefs& p) { p.keyboardKind.set(KeyboardKind::us); }, "keyboardKind", "us", false},
    {"keyboard automatic", [](Prefs& p) { p.keyboardKind.set(KeyboardKind::automatic); }, "keyboardKind", "auto",
     false},
};

TEST_F(PrefsTest, EachSettingIsWrittenUnderItsKeyWhenSet) {
    for (const WriteCase& c : kWrites) {
        SCOPED_TRACE(c.name);
        defaults.clear();
        Prefs& p = make();
        c.set(p);
        // Compares the full list of keys, so a setting that also wrote a second key would fail
        // here.
        EXPECT_EQ(defaults.keys(), std::vector<std::string>{c.key});
        EXPECT_EQ(storedValue(defaults, c.key), c.stored);
        // A posting row must post exactly once; two posts for one change would fail as well.
        EXPECT_EQ(takePosted(), c.posts ? std::vector<std::string>{FeatureSwitch::changed} : std::vector<std::string>{});
    }
}

TEST_F(PrefsTest, PauseScopeGoesThroughTheSwitch) {
    Prefs& p = make();
    p.pauseScope.set(PauseScope::all);
    // The switch must know the new scope as well as the defaults, since it answers for the scope
    // on its own.
    EXPECT_EQ(switches.pauseScope(), PauseScope::all);
    EXPECT_EQ(defaults.string("pauseScope"), "all");
}

TEST_F(PrefsTest, AssigningTheFeatureSetWritesNothing) {
    Prefs& p = make();
    int seen = 0;
    auto sub = p.disabledFeatures.observe([&] { ++seen; });
    p.disabledFeatures.set({Feature::macro});
    EXPECT_EQ(seen, 1);
    EXPECT_TRUE(defaults.keys().empty());
    EXPECT_TRUE(takePosted().empty());
    // The switch still reports the feature as on: assigning the property tells its observers but
    // does not switch anything off.
    EXPECT_TRUE(switches.enabled(Feature::macro));
}

TEST_F(PrefsTest, SetFeatureStoresPostsAndRepublishesEvenWhenUnchanged) {
    Prefs& p = make();
    std::vector<std::set<Feature>> published;
    auto sub = p.disabledFeatures.observe([&](const auto&, const auto& now) { published.push_back(now); });

    p.setFeature(Feature::present, false);
    p.setFeature(Feature::clipboard, false);
    // Stored in a fixed order and not in the order of the calls: present was switched off first,
    // yet clipboard comes first.
    EXPECT_EQ(defaults.stringArray("disabledFeatures"), (std::vector<std::string>{"clipboard", "present"}));
    // Already off, so the set stays the same, but the call is still published and posted like a
    // real change.
    p.setFeature(Feature::clipboard, false);
    p.setFeature(Feature::present, true);
    EXPECT_EQ(defaults.stringArray("disabledFeatures"), (std::vector<std::string>{"clipboard"}));

    const std::set<Feature> both{Feature::present, Feature::clipboard};
    // One entry for each of the four calls: present off, clipboard off, the repeat with the same
    // set, then present back on, which leaves clipboard.
    EXPECT_EQ(published, (std::vector<std::set<Feature>>{{Feature::present}, both, both, {Feature::clipboard}}));
    EXPECT_EQ(takePosted(), std::vector<std::string>(4, FeatureSwitch::changed));
}

TEST_F(PrefsTest, AppearanceIsAppliedAtOnce) {
    Prefs& p = make();
    p.appearance.set(Appearance::dark);
    p.appearance.set(Appearance::system);
    // Following the system is passed on as nullopt, meaning that no appearance is forced, while
    // the defaults still store the word "system".
    EXPECT_EQ(applied, (std::vector<std::optional<Appearance>>{Appearance::dark, std::nullopt}));
    EXPECT_EQ(defaults.string("appearance"), "system");

    // Fixes the order of the cases along with their number, so a reordered or added one shows up
    // here.
    EXPECT_EQ((allCases<Appearance>()), (std::array{Appearance::system, Appearance::light, Appearance::dark}));
    EXPECT_EQ(label(Appearance::system), "システムに合わせる");
    EXPECT_EQ(label(Appearance::light), "ライト");
    EXPECT_EQ(label(Appearance::dark), "ダーク");
}

TEST_F(PrefsTest, SharedIsTheInstalledOne) {
    // With nothing installed, shared() gives a fallback object. This check needs every earlier
    // test in the process to have left nothing installed.
    Prefs& fallback = Prefs::shared();
    EXPECT_EQ(shown(fallback), Shown{});
    Prefs& p = make();
    Prefs::install(&p);
    EXPECT_EQ(&Prefs::shared(), &p);
    // The fixture owns p and destroys it after the test, so leaving it installed would have
    // shared() refer to a dead object. The same fallback as before comes back, not a new one.
    Prefs::install(nullptr);
    EXPECT_EQ(&Prefs::shared(), &fallback);
}

} // namespace
} // namespace varnok
