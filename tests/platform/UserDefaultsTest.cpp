#include "platform/qt/DesktopUserDefaults.h"
#include "platform/virtual/VirtualServices.h"
#include "support/TempFolder.h"
#include "base/Files.h"
#include "base/Json.h"
#include "base/VirtualClock.h"

#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <set>

namespace varnok::platform {
namespace {

using varnok::testing::TempFolder;

// What each typed getter answers for one stored value.
struct Answers {
    std::optional<bool> b;
    std::optional<std::int64_t> i;
    std::optional<double> d;
    std::optional<std::string> s;
    std::optional<std::vector<std::string>> a;
    bool dict = false;
    std::optional<std::string> data;
};

Answers answers(const UserDefaults& u, const std::string& key) {
    return {u.boolValue(key), u.integer(key), u.doubleValue(key), u.string(key), u.stringArray(key),
            u.dictionary(key).has_value(), u.data(key)};
}

struct TypedCase {
    const char* name;
    void (*store)(UserDefaults&);
    Answers expect;
};

const TypedCase kTyped[] = {
    {"bool", [](UserDefaults& u) { u.set("k", true); }, {true, {}, {}, {}, {}, false, {}}},
    {"integer", [](UserDefaults& u) { u.set("k", 42); }, {{}, 42, {}, {}, {}, false, {}}},
    {"double", [](UserDefaults& u) { u.set("k", 0.45); }, {{}, {}, 0.45, {}, {}, false, {}}},
    {"whole double stays a double", [](UserDefaults& u) { u.set("k", 2.0); }, {{}, {}, 2.0, {}, {}, false, {}}},
    {"string", [](UserDefaults& u) { u.set("k", "dropbox"); }, {{}, {}, {}, "dropbox", {}, false, {}}},
    {"string \"true\" is no bool", [](UserDefaults& u) { u.set("k", "true"); }, {{}, {}, {}, "true", {}, false, {}}},
    {"string array", [](UserDefaults& u) { u.set("k", std::vector<std::string>{"a", "b"}); },
     {{}, {}, {}, {}, std::vector<std::string>{"a", "b"}, false, {}}},
    {"dictionary", [](UserDefaults& u) { u.setDictionary("k", Json{{"x", 1}}); }, {{}, {}, {}, {}, {}, true, {}}},
    {"data", [](UserDefaults& u) { u.setData("k", std::string("\0\xff", 2)); },
     {{}, {}, {}, {}, {}, false, std::string("\0\xff", 2)}},
    {"empty data", [](UserDefaults& u) { u.setData("k", ""); }, {{}, {}, {}, {}, {}, false, std::string()}},
    {"data of one byte", [](UserDefaults& u) { u.setData("k", "x"); }, {{}, {}, {}, {}, {}, false, "x"}},
    {"data of three bytes", [](UserDefaults& u) { u.setData("k", "xyz"); }, {{}, {}, {}, {}, {}, false, "xyz"}},
    {"data of four bytes", [](UserDefaults& u) { u.setData("k", "wxyz"); }, {{}, {}, {}, {}, {}, false, "wxyz"}},
};

class TypedDefaults : public ::testing::TestWithParam<TypedCase> {};

TEST_P(TypedDefaults, aValueReadsOnlyAsItsOwnType) {
    TempFolder tmp;
    VirtualServices v(tmp.path());
    const auto& c = GetParam();
    c.store(v.defaults);
    auto got = answers(v.defaults, "k");
    EXPECT_EQ(got.b, c.expect.b);
    EXPECT_EQ(got.i, c.expect.i);
    EXPECT_EQ(got.d, c.expect.d);
    EXPECT_EQ(got.s, c.expect.s);
    EXPECT_EQ(got.a, c.expect.a);
    EXPECT_EQ(got.dict, c.expect.dict);
    EXPECT_EQ(got.data, c.expect.data);
    EXPECT_TRUE(v.defaults.has("k"));

    // The same answers after the Linux file was written and read back.
    VirtualSystemLog log;
    {
        DesktopUserDefaults d(tmp / "defaults", "app", "app", log);
        c.store(d);
    }
    DesktopUserDefaults again(tmp / "defaults", "app", "app", log);
    auto back = answers(again, "k");
    EXPECT_EQ(back.b, c.expect.b);
    EXPECT_EQ(back.i, c.expect.i);
    EXPECT_EQ(back.d, c.expect.d);
    EXPECT_EQ(back.s, c.expect.s);
    EXPECT_EQ(back.a, c.expect.a);
    EXPECT_EQ(back.dict, c.expect.dict);
    EXPECT_EQ(back.data, c.expect.data);
    EXPECT_TRUE(log.lines().empty());
}

INSTANTIATE_TEST_SUITE_P(All, TypedDefaults, ::testing::ValuesIn(kTyped),
                         [](const auto& info) {
                             std::string n = info.param.name;
                             for (char& ch : n)
                                 if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return n;
                         });

TEST(UserDefaults, mixedArrayIsNoStringArrayAndMissingKeyIsNone) {
    TempFolder tmp;
    VirtualServices v(tmp.path());
    EXPECT_FALSE(v.defaults.has("nothing"));
    EXPECT_EQ(v.defaults.string("nothing"), std::nullopt);
    VirtualSystemLog log;
    std::filesystem::create_directories(tmp / "d");
    std::ofstream(tmp / "d" / "app.json") << R"({"mixed": ["a", 1], "big": 18446744073709551615, "data": {"$data": "!!"}})";
    DesktopUserDefaults d(tmp / "d", "app", "app", log);
    EXPECT_EQ(d.stringArray("mixed"), std::nullopt);
    EXPECT_EQ(d.integer("big"), std::nullopt);
    EXPECT_EQ(d.data("data"), std::nullopt);
    EXPECT_TRUE(d.has("mixed"));
}

TEST(UserDefaults, dictionaryThatLooksLikeDataReadsBackAsDictionary) {
    TempFolder tmp;
    VirtualServices v(tmp.path());
    Json tricky = {{"$data", "AAAA"}};
    v.defaults.setDictionary("k", tricky);
    EXPECT_EQ(v.defaults.dictionary("k"), tricky);
    EXPECT_EQ(v.defaults.data("k"), std::nullopt);
    EXPECT_THROW(v.defaults.setDictionary("k", Json::array()), std::invalid_argument);
}

// One value as a backend holds it, its stored form written by hand.
class StoredForm final : public UserDefaults {
public:
    explicit StoredForm(Json value) : value_(std::move(value)) {}
    std::unique_ptr<UserDefaults> suite(const std::string&) const override { return nullptr; }

protected:
    const Json* find(std::string_view) const override { return &value_; }
    void store(const std::string&, Json value) override { value_ = std::move(value); }
    void erase(const std::string&) override {}
    std::vector<std::string> storedKeys() const override { return {"k"}; }

private:
    Json value_;
};

std::optional<std::string> dataOf(const std::string& base64) { return StoredForm(Json{{"$data", base64}}).data("k"); }

TEST(UserDefaults, storedDataReadsByTheBase64Rules) {
    using namespace std::string_literals;
    struct Case {
        std::string text;
        std::optional<std::string> data;
    };
    const Case cases[] = {
        // every padding form, with the bits past the last byte ignored as ever
        {"", ""}, {"AA==", "\0"s}, {"AAA=", "\0\0"s}, {"AAAA", "\0\0\0"s}, {"/w==", "\xff"}, {"//8=", "\xff\xff"},
        {"////", "\xff\xff\xff"}, {"+/+/", "\xfb\xff\xbf"}, {"AB==", "\0"s}, {"AAB=", "\0\0"s}, {"eHl6", "xyz"},
        {"d3h5eg==", "wxyz"}, {"TWFueSBoYW5kcyBtYWtlIGxpZ2h0IHdvcmsu", "Many hands make light work."},
        // lengths that are no groups
        {"A", {}}, {"AA", {}}, {"AAA", {}}, {"AA=", {}}, {"AAAAA", {}}, {"AAAA=", {}},
        // '=' anywhere but the end of the last group, or after fewer than two characters
        {"====", {}}, {"A===", {}}, {"=AAA", {}}, {"A=AA", {}}, {"AA=A", {}}, {"=A==", {}}, {"AAAA====", {}},
        {"AA==AAAA", {}}, {"AAA=AAAA", {}}, {"AAAAAA=A", {}},
        // a bad character in each place of the last group, padded or not
        {"AAAA!AAA", {}}, {"AAAAA!AA", {}}, {"AAAAAA!A", {}}, {"AAAAAAA!", {}}, {"AAAA!A==", {}}, {"AAAAA!==", {}},
        {"AAAAAA!=", {}}, {"AA-_", {}}, {"AAAA AAA", {}}, {"AAAA\nAAA", {}}, {"AA\xc3\xa9", {}}, {"AA\0A"s, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.text));
        EXPECT_EQ(dataOf(c.text), c.data);
    }
}

TEST(UserDefaults, dataOfEveryLengthRoundTripsAndABadCharacterAnywhereRefusesIt) {
    for (std::size_t n = 0; n <= 40; ++n) {
        std::string bytes(n, '\0');
        for (std::size_t i = 0; i < n; ++i) bytes[i] = static_cast<char>(i * 97 + n * 31);
        SCOPED_TRACE(n);
        EXPECT_EQ(StoredForm(UserDefaults::encodeData(bytes)).data("k"), bytes);
    }
    const std::string text = UserDefaults::encodeData(std::string(48, 'x'))["$data"].get<std::string>();
    ASSERT_EQ(text.size(), 64u);
    for (std::size_t at = 0; at < text.size(); ++at) {
        for (const char bad : {'!', '-', '_', ' ', '\0', '\x80', '\xff', '='}) {
            // '=' ends the text as padding.
            if (bad == '=' && at + 1 == text.size()) continue;
            std::string broken = text;
            broken[at] = bad;
            SCOPED_TRACE(::testing::PrintToString(broken));
            EXPECT_EQ(dataOf(broken), std::nullopt);
        }
    }
}

TEST(UserDefaults, removeForgetsAndOtherKeysStay) {
    TempFolder tmp;
    VirtualServices v(tmp.path());
    v.defaults.set("a", 1);
    v.defaults.set("b", 2);
    v.defaults.remove("a");
    EXPECT_EQ(v.defaults.keys(), std::vector<std::string>{"b"});
}

TEST(UserDefaults, suitesAreSeparateAndTheOwnDomainIsNoSuite) {
    TempFolder tmp;
    VirtualServices v(tmp.path());
    EXPECT_EQ(v.defaults.suite(std::string(kOwnBundleID)), nullptr);
    auto other = v.defaults.suite("app.other");
    ASSERT_NE(other, nullptr);
    other->set("syncMode", "dropbox");
    EXPECT_EQ(v.defaults.string("syncMode"), std::nullopt);
    EXPECT_EQ(v.defaults.suite("app.other")->string("syncMode"), "dropbox");

    // When this build has another identifier, the shipped one opens as a suite.
    v.bundle.setIdentifier("app.varnok.dev");
    EXPECT_NE(v.defaults.suite(std::string(kOwnBundleID)), nullptr);
    EXPECT_EQ(v.defaults.suite("app.varnok.dev"), nullptr);
}

TEST(UserDefaults, theOwnDomainByNameIsTheStandardOne) {
    TempFolder tmp;
    VirtualServices v(tmp.path());
    v.defaults.domain(std::string(kOwnBundleID))->set("x", 1);
    EXPECT_EQ(v.defaults.integer("x"), 1);
}

TEST(DesktopUserDefaults, everyHandleOnOneFileSharesItsValues) {
    TempFolder tmp;
    VirtualSystemLog log;
    {
        DesktopUserDefaults own(tmp / "d", "own", "own", log);
        DesktopUserDefaults second(tmp / "d", "own", "own", log);
        auto suite = own.suite("app.other");
        auto again = second.suite("app.other");
        own.set("a", 1);
        second.set("b", 2);
        suite->set("c", 3);
        again->set("d", 4);
        EXPECT_EQ(second.integer("a"), 1);
        EXPECT_EQ(own.integer("b"), 2);
        EXPECT_EQ(again->integer("c"), 3);
        EXPECT_EQ(suite->integer("d"), 4);
    }
    // Neither handle's write undid the other's.
    DesktopUserDefaults own(tmp / "d", "own", "own", log);
    EXPECT_EQ(own.keys(), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(own.suite("app.other")->keys(), (std::vector<std::string>{"c", "d"}));
}

TEST(DesktopUserDefaults, theChangesOfOneTurnAreOneCompactWrite) {
    TempFolder tmp;
    VirtualSystemLog log;
    VirtualClock clock;
    const auto file = tmp / "d" / "own.json";
    const auto other = tmp / "d" / "app.other.json";
    {
        DesktopUserDefaults d(tmp / "d", "own", "own", log);
        d.coalesceOn(clock);
        auto suite = d.suite("app.other");
        for (int i = 1; i <= 6; ++i) d.set("n", i);
        d.set("s", "x");
        d.remove("s");
        suite->set("t", true);
        EXPECT_EQ(d.integer("n"), 6);   // a read sees the latest value at once
        EXPECT_FALSE(std::filesystem::exists(file));
        EXPECT_FALSE(std::filesystem::exists(other));
        clock.runPending();
        EXPECT_EQ(readFile(file), R"({"n":6})");
        EXPECT_EQ(readFile(other), R"({"t":true})");

        // Quitting writes what the turn has not yet.
        d.set("n", 7);
        DesktopUserDefaults::flushAll();
        EXPECT_EQ(readFile(file), R"({"n":7})");
        // The last handle on a file going writes it too.
        d.set("n", 8);
    }
    EXPECT_EQ(readFile(file), R"({"n":8})");
    clock.runPending();   // the turn's write, after its file went, does nothing
    EXPECT_EQ(readFile(file), R"({"n":8})");
    EXPECT_TRUE(log.lines().empty());
}

// Posts and background jobs held until the test lets each go, so that a write can be caught on
// its way to the file.
class SteppedScheduler final : public Scheduler {
public:
    TimePoint now() const override { return 0; }
    void post(Fn fn) override { posts.push_back(std::move(fn)); }
    Timer after(double, Fn) override { return {}; }
    Timer every(double, Fn) override { return {}; }
    void background(const std::string& queue, Fn job, Fn done) override {
        queues.push_back(queue);
        jobs.emplace_back(std::move(job), std::move(done));
    }
    void runPosts() {
        auto now = std::move(posts);
        posts.clear();
        for (auto& fn : now) fn();
    }
    void runJob(std::size_t i, bool andDone = true) {
        jobs.at(i).first();
        if (andDone) jobs.at(i).second();
    }
    std::vector<Fn> posts;
    std::vector<std::pair<Fn, Fn>> jobs;
    std::vector<std::string> queues;
};

// A folder, a log and the stepped scheduler for one domain's file.
struct SteppedDefaults {
    TempFolder tmp;
    VirtualSystemLog log;
    SteppedScheduler scheduler;
    const std::filesystem::path file = tmp / "d" / "own.json";
};

TEST(DesktopUserDefaults, theTurnsWriteRunsInTheBackgroundAndNeverLandsOverANewerOne) {
    SteppedDefaults f;
    auto& [tmp, log, scheduler, file] = f;
    {
        DesktopUserDefaults d(tmp / "d", "own", "own", log);
        d.coalesceOn(scheduler);
        d.setData("cache", std::string(100000, 'x'));
        d.set("n", 1);
        scheduler.runPosts();
        // The turn has ended: its values wait on the background queue, the main thread wrote nothing.
        ASSERT_EQ(scheduler.jobs.size(), 1u);
        EXPECT_FALSE(std::filesystem::exists(file));
        scheduler.runJob(0);
        EXPECT_NE(readFile(file).find(R"("n":1)"), std::string::npos);

        // A quit while a turn's write is still queued writes the newest at once; the queued one,
        // older, then does nothing.
        d.set("n", 2);
        scheduler.runPosts();
        d.set("n", 3);
        DesktopUserDefaults::flushAll();
        EXPECT_NE(readFile(file).find(R"("n":3)"), std::string::npos);
        scheduler.runJob(1);
        EXPECT_NE(readFile(file).find(R"("n":3)"), std::string::npos);

        // A write on its way when the quit comes is written again, at once, so that nothing waits
        // on a queue the program is leaving.
        d.set("n", 4);
        scheduler.runPosts();
        ASSERT_EQ(scheduler.jobs.size(), 3u);
        DesktopUserDefaults::flushAll();
        EXPECT_NE(readFile(file).find(R"("n":4)"), std::string::npos);
        scheduler.runPosts();
        EXPECT_EQ(scheduler.jobs.size(), 3u);
    }
    EXPECT_NE(readFile(file).find(R"("n":4)"), std::string::npos);
    // Every domain's writes share one queue, so that they never run two at a time.
    EXPECT_EQ(std::set<std::string>(scheduler.queues.begin(), scheduler.queues.end()).size(), 1u);
    EXPECT_TRUE(log.lines().empty());
}

// The defaults hold caches of megabytes: a value set again as it was, and a write that has landed
// before its answer came back, cost no write.
TEST(DesktopUserDefaults, theSameValueAgainAndAWriteThatLandedWriteNothing) {
    SteppedDefaults f;
    auto& [tmp, log, scheduler, file] = f;
    DesktopUserDefaults d(tmp / "d", "own", "own", log);
    d.coalesceOn(scheduler);
    d.setDictionary("frames", Json{{"main", "0 0 800 600"}});
    d.set("on", true);
    scheduler.runPosts();
    ASSERT_EQ(scheduler.jobs.size(), 1u);
    scheduler.runJob(0, false);   // on the file, its answer still on the way
    writeFileAtomically(file, "untouched");
    DesktopUserDefaults::flushAll();
    EXPECT_EQ(readFile(file), "untouched");

    d.setDictionary("frames", Json{{"main", "0 0 800 600"}});
    d.set("on", true);
    scheduler.runPosts();
    EXPECT_EQ(scheduler.jobs.size(), 1u);
    DesktopUserDefaults::flushAll();
    EXPECT_EQ(readFile(file), "untouched");

    d.set("on", false);
    DesktopUserDefaults::flushAll();
    EXPECT_NE(readFile(file).find(R"("on":false)"), std::string::npos);
}

TEST(DesktopUserDefaults, suiteNamesThatAreNoFileNamesAreRefused) {
    TempFolder tmp;
    VirtualSystemLog log;
    DesktopUserDefaults d(tmp / "d", "own", "own", log);
    for (const char* name : {"", "own", "..", ".hidden", "a/b", "../../etc/x"}) EXPECT_EQ(d.suite(name), nullptr) << name;
    auto ok = d.suite("app.other");
    ASSERT_NE(ok, nullptr);
    ok->set("x", true);
    EXPECT_TRUE(std::filesystem::exists(tmp / "d" / "app.other.json"));
}

TEST(DesktopUserDefaults, damagedFileIsSetAsideAndLogged) {
    TempFolder tmp;
    VirtualSystemLog log;
    std::filesystem::create_directories(tmp / "d");
    // Numbers no double can hold, and a value nested 200,000 deep: reading them once aborted every start.
    const std::vector<std::string> texts{"{not json", "[1, 2]", R"({"n": 1e400})", R"({"n": -4e999, "x": false})",
                                         R"({"v": )" + std::string(200000, '[') + std::string(200000, ']') + "}"};
    int n = 0;
    for (const std::string& text : texts) {
        std::ofstream(tmp / "d" / "app.json") << text;
        DesktopUserDefaults d(tmp / "d", "app", "app", log);
        EXPECT_FALSE(d.has("x"));
        EXPECT_EQ(d.damagedCopy(), tmp / "d" / (++n == 1 ? std::string("app.json.damaged") : "app.json.damaged-" + std::to_string(n)));
        d.set("x", true);
    }
    EXPECT_EQ(readFile(tmp / "d" / "app.json.damaged"), texts[0]);
    for (std::size_t i = 1; i < texts.size(); ++i)
        EXPECT_EQ(readFile(tmp / "d" / ("app.json.damaged-" + std::to_string(i + 1))), texts[i]);
    EXPECT_EQ(log.lines().size(), texts.size());
    DesktopUserDefaults fresh(tmp / "d", "app", "app", log);
    EXPECT_EQ(fresh.boolValue("x"), true);
    EXPECT_EQ(fresh.damagedCopy(), std::nullopt);
}

TEST(DesktopUserDefaults, unreadableFileIsNeverWrittenOver) {
    TempFolder tmp;
    VirtualSystemLog log;
    // Something that exists at the file's place but cannot be read as one.
    std::filesystem::create_directories(tmp / "d" / "app.json");
    std::ofstream(tmp / "d" / "app.json" / "keep") << "x";
    DesktopUserDefaults d(tmp / "d", "app", "app", log);
    EXPECT_FALSE(d.writable());
    d.set("x", 1);
    EXPECT_EQ(d.integer("x"), 1);   // in memory only
    EXPECT_EQ(readFile(tmp / "d" / "app.json" / "keep"), "x");
    EXPECT_FALSE(std::filesystem::exists(tmp / "d" / "app.json.damaged"));
    EXPECT_FALSE(log.lines().empty());
}

// The caches, megabytes each, live in files of their own: a change of a small value writes the
// domain file alone, a change of one cache only that cache's file, and every value reads back.
TEST(DesktopUserDefaults, largeValuesLiveInFilesOfTheirOwnAndAreWrittenOnlyWhenTheyChange) {
    TempFolder tmp;
    VirtualSystemLog log;
    const auto file = tmp / "d" / "app.json";
    const auto rules = tmp / "d" / "app.values" / "remapRules.json";
    const auto frame = tmp / "d" / "app.values" / "NSWindow%20Frame%20main.json";
    const std::string big(100000, 'r');
    auto stamp = [](const std::filesystem::path& p) {
        std::filesystem::last_write_time(p, std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));
        return std::filesystem::last_write_time(p);
    };
    {
        DesktopUserDefaults d(tmp / "d", "app", "app", log);
        d.setData("remapRules", big);
        d.setData("NSWindow Frame main", big + "f");   // a key that is no file name as it stands
        d.set("n", 1);
        EXPECT_EQ(readFile(file), R"({"n":1})");
        EXPECT_TRUE(readFile(rules).starts_with(R"({"$data":"cnJy)"));
        EXPECT_TRUE(std::filesystem::exists(frame));
        const auto rulesAt = stamp(rules);
        d.set("n", 2);
        EXPECT_EQ(std::filesystem::last_write_time(rules), rulesAt);
        const auto fileAt = stamp(file);
        d.setData("remapRules", big + "x");
        EXPECT_EQ(std::filesystem::last_write_time(file), fileAt);
        EXPECT_NE(std::filesystem::last_write_time(rules), rulesAt);
        // Grown small again, it goes back to the domain file; removed, its file goes.
        d.setData("NSWindow Frame main", "small");
        d.remove("remapRules");
        EXPECT_FALSE(std::filesystem::exists(rules));
        EXPECT_FALSE(std::filesystem::exists(frame));
        d.setData("remapRules", big);
    }
    DesktopUserDefaults again(tmp / "d", "app", "app", log);
    EXPECT_EQ(again.data("remapRules"), big);
    EXPECT_EQ(again.data("NSWindow Frame main"), "small");
    EXPECT_EQ(again.integer("n"), 2);
    EXPECT_EQ(again.keys(), (std::vector<std::string>{"NSWindow Frame main", "n", "remapRules"}));
    EXPECT_TRUE(log.lines().empty());
}

// A value that grows small again moves back into the domain file: while that file cannot be
// written, the value's own file stays, so the value is on disk in one of the two.
TEST(DesktopUserDefaults, aValueMovedBackKeepsItsOwnFileUntilTheDomainFileHoldsIt) {
    TempFolder tmp;
    VirtualSystemLog log;
    const auto file = tmp / "d" / "app.json";
    const std::string big(100000, 'r');
    {
        DesktopUserDefaults d(tmp / "d", "app", "app", log);
        d.setData("rules", big);
        // The domain file's place taken by a folder that is not empty: no rename lands there.
        std::filesystem::create_directories(file / "in-the-way");
        d.setData("rules", "small");
        EXPECT_FALSE(log.lines().empty());
    }
    std::filesystem::remove_all(file);
    EXPECT_EQ(DesktopUserDefaults(tmp / "d", "app", "app", log).data("rules"), big);
}

// A domain file from before there were value files holds the caches itself: it reads whole, and
// its first start moves them to their own files, losing nothing.
TEST(DesktopUserDefaults, aFileThatHoldsTheCachesItselfIsMovedOverAtTheFirstStart) {
    TempFolder tmp;
    VirtualSystemLog log;
    const auto file = tmp / "d" / "app.json";
    const std::string big(200000, 'm');
    Json old = Json::object();
    old["macros"] = UserDefaults::encodeData(big);
    old["palettes"] = UserDefaults::encodeData(big + "p");
    old["feature"] = "macro";
    old["small"] = UserDefaults::encodeData("s");
    writeFileAtomically(file, dumpJson(old));
    auto check = [&](const UserDefaults& d) {
        EXPECT_EQ(d.data("macros"), big);
        EXPECT_EQ(d.data("palettes"), big + "p");
        EXPECT_EQ(d.string("feature"), "macro");
        EXPECT_EQ(d.data("small"), "s");
    };
    {
        DesktopUserDefaults d(tmp / "d", "app", "app", log);
        check(d);
    }
    EXPECT_EQ(readFile(file), R"({"feature":"macro","small":{"$data":"cw=="}})");
    EXPECT_TRUE(std::filesystem::exists(tmp / "d" / "app.values" / "macros.json"));
    DesktopUserDefaults again(tmp / "d", "app", "app", log);
    check(again);
    EXPECT_TRUE(log.lines().empty());
}

// A value file that does not read as one is set aside and the value starts missing; one that
// cannot be read at all is never written over; a file of another name is left alone.
TEST(DesktopUserDefaults, aDamagedValueFileIsSetAsideAndAnUnreadableOneNeverWrittenOver) {
    TempFolder tmp;
    VirtualSystemLog log;
    const auto values = tmp / "d" / "app.values";
    std::filesystem::create_directories(values / "rules.json");   // no file: cannot be read
    writeFileAtomically(values / "macros.json", R"({"$data":"not base64!"})");
    writeFileAtomically(values / "notes.txt", "mine");
    const std::string big(100000, 'b');
    {
        DesktopUserDefaults d(tmp / "d", "app", "app", log);
        EXPECT_FALSE(d.has("macros"));
        EXPECT_FALSE(d.has("rules"));
        d.setData("rules", big);
        d.setData("macros", big);
        EXPECT_EQ(d.data("rules"), big);   // in memory only
    }
    EXPECT_TRUE(std::filesystem::is_directory(values / "rules.json"));
    EXPECT_EQ(readFile(values / "macros.json.damaged"), R"({"$data":"not base64!"})");
    EXPECT_EQ(readFile(values / "notes.txt"), "mine");
    DesktopUserDefaults again(tmp / "d", "app", "app", log);
    EXPECT_EQ(again.data("macros"), big);
    EXPECT_EQ(log.lines().size(), 3u);   // the unreadable one at each opening, the damaged one once
}

// Changes that come faster than the disk takes them (a cache of megabytes stored at every edit)
// queue no second write behind the one on its way, each holding its values: that one lands, and
// one write of the newest values follows it.
TEST(DesktopUserDefaults, changesFasterThanTheDiskWaitForTheWriteOnItsWay) {
    SteppedDefaults f;
    auto& [tmp, log, scheduler, file] = f;
    DesktopUserDefaults d(tmp / "d", "own", "own", log);
    d.coalesceOn(scheduler);
    // The fixture by name, not the structured binding, which a lambda may not capture.
    const auto writes = [&queues = f.scheduler.queues] {
        std::vector<std::size_t> at;
        for (std::size_t i = 0; i < queues.size(); ++i)
            if (queues[i] == "defaults-write") at.push_back(i);
        return at;
    };
    for (char c = 'a'; c <= 'k'; ++c) {
        d.setData("cache", std::string(100000, c));
        d.set("n", c - 'a');
        scheduler.runPosts();
    }
    ASSERT_EQ(writes().size(), 1u);
    scheduler.runJob(writes()[0]);
    ASSERT_EQ(writes().size(), 2u);
    scheduler.runJob(writes()[1]);
    EXPECT_EQ(readFile(file), R"({"n":10})");
    EXPECT_EQ(DesktopUserDefaults(tmp / "d", "other", "other", log).suite("own")->data("cache"), std::string(100000, 'k'));
    // Nothing changed since: nothing more to write.
    scheduler.runPosts();
    EXPECT_EQ(writes().size(), 2u);
    EXPECT_TRUE(log.lines().empty());
}

// A value file's write on the background queue never lands over a newer one written at a quit.
TEST(DesktopUserDefaults, aQueuedWriteOfAValueFileNeverLandsOverANewerOne) {
    SteppedDefaults f;
    auto& [tmp, log, scheduler, file] = f;
    const auto cache = tmp / "d" / "own.values" / "cache.json";
    DesktopUserDefaults d(tmp / "d", "own", "own", log);
    d.coalesceOn(scheduler);
    d.setData("cache", std::string(100000, 'a'));
    scheduler.runPosts();
    d.setData("cache", std::string(100000, 'b'));
    d.set("n", 1);
    DesktopUserDefaults::flushAll();
    ASSERT_EQ(scheduler.jobs.size(), 1u);
    scheduler.runJob(0);
    EXPECT_EQ(DesktopUserDefaults(tmp / "d", "other", "other", log).suite("own")->data("cache"), std::string(100000, 'b'));
    EXPECT_EQ(readFile(file), R"({"n":1})");
    EXPECT_TRUE(std::filesystem::exists(cache));
}

} // namespace
} // namespace varnok::platform
