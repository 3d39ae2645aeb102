/*
 * Pins down how the window settings are read, checked, and kept on disk. The first tests work on
 * values in memory: decoding JSON, the defaults, which problem is reported first, and how the
 * raise mode maps to two flags. The rest use a fixture with a store in a temporary folder and
 * follow a value through save and load. There, a file that is absent is told apart from one that
 * is broken or has not arrived yet, and saving over the last kind is refused.
 */
#include "window/WindowSettings.h"

#include "base/Files.h"
#include "base/Json.h"
#include "base/L10n.h"
#include "support/TempFolder.h"
#include "platform/virtual/VirtualServices.h"

#include <gtest/gtest.h>

#include <functional>

namespace varnok {
namespace {

using WindowEdit = std::function<void(WindowSettings&)>;

// Returns the defaults with one edit applied. An empty function is allowed and means plain
// defaults; calling it without the check would throw.
WindowSettings windowWith(const WindowEdit& edit) {
    WindowSettings s;
    if (edit) edit(s);
    return s;
}

// One document and its outcome. The expectation has two kinds of empty: no value means decoding
// must throw, while an empty function means it succeeds and gives the defaults.
struct WindowReadCase {
    const char* name;
    const char* json;
    std::optional<WindowEdit> expect;   // none: the document fails
};

// An unknown corner, even one of the wrong type, falls back to the default, while a wrong type for
// a switch, a mask or the exclusion list fails the whole document. The highest mask is 4294967295,
// so 4294967296 is the first value that no longer fits 32 bits.
const WindowReadCase kWindowReads[] = {
    {"empty object is the defaults", "{}", WindowEdit{}},
    {"nulls keep their defaults",
     R"({"move":null,"moveMods":null,"excluded":null,"corner":null,"snap":null})", WindowEdit{}},
    {"unknown keys are ignored", R"({"later":[1,2],"move":true})", [](WindowSettings& s) { s.move = true; }},
    {"every key read",
     R"({"move":true,"resize":true,"moveMods":2048,"resizeMods":4096,"raise":true,"raiseSameApp":false,
         "excluded":{"com.example.Paint":"Paint"},"hover":false,"corner":"nearest","snap":false,
         "snapWide":false,"resizeLive":false})",
     [](WindowSettings& s) {
         s.move = s.resize = true;
         // The JSON gives masks in decimal: 2048 is 0x800 and 4096 is 0x1000.
         s.moveMods = 0x800;
         s.resizeMods = 0x1000;
         s.raise = true;
         s.raiseSameApp = false;
         s.excluded = {{"com.example.Paint", "Paint"}};
         s.hover = s.snap = s.snapWide = s.resizeLive = false;
         s.corner = ResizeCorner::nearest;
     }},
    {"unknown corner is the default corner", R"({"corner":"topLeft"})", WindowEdit{}},
    {"corner of another type is the default corner", R"({"corner":5,"snap":false})",
     [](WindowSettings& s) { s.snap = false; }},
    {"corner names are exact", R"({"corner":"Nearest"})", WindowEdit{}},
    {"text for a boolean fails", R"({"move":"yes"})", std::nullopt},
    {"number for a boolean fails", R"({"hover":1})", std::nullopt},
    {"negative mask fails", R"({"moveMods":-1})", std::nullopt},
    {"mask beyond 32 bits fails", R"({"resizeMods":4294967296})", std::nullopt},
    {"excluded as a list fails", R"({"excluded":["com.example.Paint"]})", std::nullopt},
    {"excluded name of another type fails", R"({"excluded":{"com.example.Paint":1}})", std::nullopt},
    {"a list at the top fails", "[]", std::nullopt},
    {"broken text fails", R"({"move":true)", std::nullopt},
};

TEST(WindowSettings, ReadsByItsRules) {
    for (const WindowReadCase& c : kWindowReads) {
        SCOPED_TRACE(c.name);
        if (c.expect) {
            // Compares whole settings, so a case also fails when a key it does not mention ends up
            // changed.
            EXPECT_EQ(WindowSettings::decode(c.json), windowWith(*c.expect));
        } else {
            EXPECT_THROW(WindowSettings::decode(c.json), JsonError);
        }
    }
}

TEST(WindowSettings, DefaultsAndLabels) {
    const WindowSettings s;
    EXPECT_FALSE(s.move);
    EXPECT_FALSE(s.resize);
    EXPECT_EQ(s.moveMods, 0x1200u);
    EXPECT_EQ(s.resizeMods, 0x1100u);
    // The default mode stands for raise off with raiseSameApp on, the same pair that the saved
    // file shows.
    EXPECT_EQ(s.raiseMode(), WindowSettings::RaiseMode::sameApp);
    EXPECT_TRUE(s.hover && s.snap && s.snapWide && s.resizeLive);
    EXPECT_EQ(s.corner, ResizeCorner::bottomRight);
    EXPECT_FALSE(s.anyOn());
    // The defaults pass because both features are off and, apart from that, their masks are
    // neither empty nor equal.
    EXPECT_EQ(s.problem(), std::nullopt);

    EXPECT_EQ(label(ResizeCorner::bottomRight), "いつも右下の角");
    EXPECT_EQ(label(ResizeCorner::nearest), "いちばん近い角");
    using R = WindowSettings::RaiseMode;
    // The order of the modes is part of the check. The extra parentheses keep the commas of the
    // template and the braces from splitting the macro's arguments.
    EXPECT_EQ((allCases<R>()), (std::array{R::never, R::sameApp, R::always}));
    EXPECT_EQ(label(R::never), "出さない");
    EXPECT_EQ(label(R::sameApp), "同じアプリのときだけ");
    EXPECT_EQ(label(R::always), "いつも");
}

// The rules apply in a fixed order: an empty move mask, then an empty resize mask, then equal
// masks. Each mask counts only while its feature is on, and equality only while both are.
TEST(WindowSettings, ProblemFirstRuleWins) {
    const std::string moveMsg = "移動の修飾キーを選んでください";
    const std::string sizeMsg = "大きさの修飾キーを選んでください";
    const std::string sameMsg = "移動と大きさの修飾キーが同じ組み合わせです。別の組み合わせにしてください";
    struct Case {
        bool move, resize;
        std::uint32_t moveMods, resizeMods;
        std::optional<std::string> problem;
    };
    // In the first row both masks are 0 and both features are on, so all three rules would match;
    // the move message must win. With one feature off, as in the row with 0x1200 twice and only
    // moving on, equal masks are accepted.
    const Case cases[] = {
        {true, true, 0, 0, moveMsg},
        {true, false, 0, 0x1100, moveMsg},
        {false, true, 0x1200, 0, sizeMsg},
        {true, true, 0x1200, 0x1200, sameMsg},
        {false, false, 0x1200, 0x1200, std::nullopt},
        {false, false, 0, 0, std::nullopt},
        {true, false, 0x1200, 0x1200, std::nullopt},
        {true, true, 0x1200, 0x1100, std::nullopt},
    };
    for (const Case& c : cases) {
        WindowSettings s;
        s.move = c.move;
        s.resize = c.resize;
        s.moveMods = c.moveMods;
        s.resizeMods = c.resizeMods;
        SCOPED_TRACE(::testing::Message() << c.move << c.resize << " " << c.moveMods << " " << c.resizeMods);
        EXPECT_EQ(s.problem(), c.problem);
        EXPECT_EQ(s.anyOn(), c.move || c.resize);
    }
}

TEST(WindowSettings, RaiseModeIsTheTwoFlags) {
    using R = WindowSettings::RaiseMode;
    struct Case {
        R mode;
        bool raise, sameApp;
    };
    for (const Case& c : {Case{R::never, false, false}, Case{R::sameApp, false, true}, Case{R::always, true, true}}) {
        WindowSettings s;
        // Both flags start as the opposite of what is expected, so setRaiseMode has to write each
        // of them; one left untouched fails the check.
        s.raise = !c.raise;
        s.raiseSameApp = !c.sameApp;
        s.setRaiseMode(c.mode);
        EXPECT_EQ(s.raise, c.raise);
        EXPECT_EQ(s.raiseSameApp, c.sameApp);
        EXPECT_EQ(s.raiseMode(), c.mode);
    }
    // A pair that setRaiseMode does not produce but a file can contain. When raise is on the mode
    // is always, whatever the other flag says.
    WindowSettings odd;
    odd.raise = true;
    odd.raiseSameApp = false;
    EXPECT_EQ(odd.raiseMode(), R::always);
}

// Process 7 is compared with the front application. In sameApp mode an unknown front application
// counts as no match, so nothing is raised; always and never ignore the front application
// altogether.
TEST(WindowSettings, ShouldRaise) {
    using R = WindowSettings::RaiseMode;
    struct Case {
        R mode;
        std::optional<std::int32_t> front;
        bool raise;
    };
    const Case cases[] = {
        {R::always, std::nullopt, true}, {R::always, 99, true},      {R::sameApp, std::nullopt, false},
        {R::sameApp, 7, true},           {R::sameApp, 99, false},    {R::never, 7, false},
    };
    for (const Case& c : cases) {
        WindowSettings s;
        s.setRaiseMode(c.mode);
        EXPECT_EQ(WindowSettings::shouldRaise(s, 7, c.front), c.raise) << caseName(c.mode);
    }
}

// Gives each test its own store over virtual services in a fresh temporary folder, so no test sees
// a file saved by another.
class WindowSettingsFile : public ::testing::Test {
protected:
    WindowSettingsFile() {
        services.env.set("VARNOK_CONFIG_DIR", (tmp / "config").string());
    }
    std::filesystem::path path() const { return WindowSettings::file(store); }

    // The order of these members matters: the services take the folder's path, the platform comes
    // from the services, and the store is built on the platform. Destruction runs the other way,
    // with the folder last.
    testing::TempFolder tmp;
    platform::VirtualServices services{tmp.path()};
    platform::Platform platform = services.platform();
    Store store{platform};
};

TEST_F(WindowSettingsFile, LivesInTheConfigurationFolder) {
    EXPECT_EQ(path(), store.folder() / "window-settings.json");
}

TEST_F(WindowSettingsFile, SavesEveryKeySortedAndReadsItBack) {
    WindowSettings().save(store);
    // The comparison is byte for byte: sorted keys, two-space indent, an empty object for no
    // exclusions and a final line break. The masks are written in decimal, so 0x1200 appears as
    // 4608 and 0x1100 as 4352.
    EXPECT_EQ(readFile(path()),
              "{\n"
              "  \"corner\": \"bottomRight\",\n"
              "  \"excluded\": {},\n"
              "  \"hover\": true,\n"
              "  \"move\": false,\n"
              "  \"moveMods\": 4608,\n"
              "  \"raise\": false,\n"
              "  \"raiseSameApp\": true,\n"
              "  \"resize\": false,\n"
              "  \"resizeLive\": true,\n"
              "  \"resizeMods\": 4352,\n"
              "  \"snap\": true,\n"
              "  \"snapWide\": true\n"
              "}\n");
    EXPECT_EQ(WindowSettings::load(store), Loaded<WindowSettings>::loaded(WindowSettings()));
}

TEST_F(WindowSettingsFile, RoundTripsEveryField) {
    // A field lost on the way would come back as its default, so the masks, switches and corner
    // set here differ from theirs. The second excluded name adds non-ASCII text and a slash.
    WindowSettings s;
    s.move = s.resize = true;
    s.moveMods = 0x900;
    s.resizeMods = 0x300;
    s.setRaiseMode(WindowSettings::RaiseMode::never);
    s.excluded = {{"com.example.Paint", "Paint"}, {"jp.example.メモ", "メモ/帳"}};
    s.hover = s.snap = s.snapWide = s.resizeLive = false;
    s.corner = ResizeCorner::nearest;
    s.save(store);
    EXPECT_EQ(WindowSettings::load(store), Loaded<WindowSettings>::loaded(s));
}

TEST_F(WindowSettingsFile, MissingUnreadableAndNotArrived) {
    // With no file at all the result is none, which is not a failure.
    EXPECT_TRUE(WindowSettings::load(store).isNone());

    // This text is valid JSON with a wrong type, so it fails in decoding and gets the message
    // about an unreadable file.
    writeFileAtomically(path(), R"({"move":"yes"})");
    auto bad = WindowSettings::load(store);
    ASSERT_TRUE(bad.isFailed());
    EXPECT_NE(bad.message.find("ウインドウの設定のファイルを読めませんでした"), std::string::npos) << bad.message;

    // An empty file is not treated as broken JSON: it stands for one whose content has not
    // arrived, and gets the store's own message for that.
    writeFileAtomically(path(), "");
    EXPECT_EQ(WindowSettings::load(store), Loaded<WindowSettings>::failed(Store::notHereMessage("ウインドウの設定")));
}

TEST_F(WindowSettingsFile, SaveRefusesAFileThatHasNotArrived) {
    struct Stub {
        const char* name;
        bool emptyFile;   // else only the cloud placeholder is there
    };
    for (const Stub& stub : {Stub{"empty file", true}, Stub{"cloud placeholder", false}}) {
        SCOPED_TRACE(stub.name);
        // Clears what the previous round left. Without this the empty settings file from the first
        // round would still be there in the placeholder round, which expects no such file.
        std::filesystem::remove_all(store.folder());
        const auto target = stub.emptyFile ? path() : Store::placeholder(path());
        writeFileAtomically(target, stub.emptyFile ? "" : "placeholder");

        // A placeholder by itself must make loading fail as well. Reporting none would look like a
        // first start with no settings.
        EXPECT_TRUE(WindowSettings::load(store).isFailed());
        WindowSettings s;
        s.move = true;
        // A try block is used because the error's domain and code are checked too; reaching the
        // line after save is itself the failure.
        try {
            s.save(store);
            ADD_FAILURE() << "saved over a file that has not arrived";
        } catch (const StoreError& e) {
            EXPECT_EQ(e.domain(), "Store");
            EXPECT_EQ(e.code(), 1);
        }
        // The refusal must come before anything is written: the stub keeps its content, and in the
        // placeholder case no settings file appears beside it.
        EXPECT_EQ(readFile(target), stub.emptyFile ? "" : "placeholder");
        if (!stub.emptyFile) {
            EXPECT_FALSE(std::filesystem::exists(path()));
        }
    }
}

} // namespace
} // namespace varnok
