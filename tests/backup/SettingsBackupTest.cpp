// The settings backup without the model: the file form and its refusals, the image folder, the
// safety copies and their pruning, and the dialogues over scripted panels with a recording host.

#include "backup/SettingsBackup.h"
#include "base/Files.h"
#include "base/Json.h"
#include "store/Store.h"
#include "support/SimulatedDesktop.h"

#include <gtest/gtest.h>

#include <fstream>

#if VARNOK_HOST_LINUX
#include "platform/linux/DesktopFileSystem.h"
#endif

namespace varnok::testing {
namespace {

namespace fs = std::filesystem;
using SettingsBackup::Content;

// One content for the whole run: the values' ids are random.
Content makeSample() {
    // The counts differ from list to list (three entries, five rules, two palettes, four macros,
    // one image), so a summary that mixed up two of them would show it.
    Content c;
    c.version = "0.38.1";
    c.madeAt = 1'767'600'309;
    c.mac = "Studio";
    c.entries = {LaunchEntry::make("A", "/Applications/A.app", "com.example.a"), LaunchEntry::make("B", "/b", "com.example.b"),
                 LaunchEntry::make("C", "/c", "com.example.c")};
    for (int i = 0; i < 5; ++i) c.rules.push_back(RemapRule::make(true, std::uint32_t(i), 0, RemapTrigger::press));
    c.palettes = {KeyPalette::make("P"), KeyPalette::make("Q", {PaletteItem::make(PaletteItem::Kind::text, "t", "x")})};
    for (const char* n : {"1", "2", "3", "4"}) c.macros.push_back(Macro::make(n, {MacroStep::make(MacroStep::Kind::wait)}));
    // The length is given because the bytes contain a zero, at which a plain C string would end.
    // The bytes that are not text have to survive the way through the file as well.
    c.images = {{"button.png", std::string("\x89PNG\r\n\x1a\n\0\xff", 10)}};
    WindowSettings w;
    w.move = true;
    c.window = w;
    c.present = PresentSettings{};
    return c;
}

const Content& sample() {
    // Built on the first call and then shared. A second makeSample() would get other ids and not
    // compare equal to the first.
    static const Content c = makeSample();
    return c;
}

// Pads to two digits, so 3 becomes "03" and 12 stays "12". The names made with it then sort as
// text in the order of their dates.
std::string twoDigits(int n) { return (n < 10 ? "0" : "") + std::to_string(n); }

TEST(SettingsBackupFileTest, TheRoundTripAndTheSummary) {
    const Content c = sample();
    // The window and present settings are part of the sample but are not counted in the summary.
    EXPECT_EQ(c.summary(), "ランチャー 3件・キーの割り当て 5件・パレット 2つ・マクロ 4つ・画像 1枚");
    const std::string text = SettingsBackup::encode(c);
    // 1'767'600'309 is 8:05:09 UTC on 5 January 2026, written to the whole second.
    EXPECT_NE(text.find("\"madeAt\": \"2026-01-05T08:05:09Z\""), std::string::npos) << text;
    EXPECT_EQ(SettingsBackup::decode(text), c);
    Content fraction = c;
    // The file has no place for fractions of a second: the added 0.7 is dropped on the way, not
    // rounded up.
    fraction.madeAt += 0.7;
    EXPECT_EQ(SettingsBackup::decode(SettingsBackup::encode(fraction)).madeAt, c.madeAt);
}

TEST(SettingsBackupFileTest, WhatIsRefusedAndWhatIsNot) {
    Json good = parseJson(SettingsBackup::encode(sample()));
    // True only if decode() throws a Failure with the one text meant for the user. Another message
    // gives false, and so does a decode that succeeds, while an exception of another type leaves
    // the lambda and fails the test.
    auto refused = [](const Json& j) {
        try {
            SettingsBackup::decode(j.dump());
        } catch (const SettingsBackup::Failure& f) {
            return std::string(f.what()) == "Varnokの設定のファイルとして読めませんでした";
        }
        return false;
    };
    // Each key is removed from a fresh copy, so every refusal is due to that one key alone. The
    // window and present keys are missing from this list because they are optional, as the end of
    // the test shows.
    for (const char* key : {"app", "version", "madeAt", "mac", "entries", "rules", "palettes", "macros", "images"}) {
        Json j = good;
        j.erase(key);
        EXPECT_TRUE(refused(j)) << key;
    }
    struct Case {
        const char* key;
        Json value;
    };
    // One wrong value at a time: another app's name, a time without its T, seconds and Z, broken
    // base64, base64 without its padding, and an object or array where the other kind belongs.
    for (const Case& c : std::vector<Case>{{"app", "Vornak"},
                                           {"madeAt", "2026-01-05 08:05"},
                                           {"images", Json{{"a.png", "not base64!"}}},
                                           {"images", Json{{"a.png", "QQ"}}},
                                           {"rules", Json::object()},
                                           {"window", Json::array()}}) {
        Json j = good;
        j[c.key] = c.value;
        EXPECT_TRUE(refused(j)) << c.key << " " << c.value.dump();
    }
    EXPECT_TRUE(refused(Json::array()));
    // Text that is not JSON at all has to come out as a Failure too, not as the JSON parser's own
    // exception. ADD_FAILURE is reached only if nothing is thrown.
    try {
        SettingsBackup::decode("{ broken");
        ADD_FAILURE();
    } catch (const SettingsBackup::Failure&) {
    }

    // A missing key and a null both read as no value, and an unknown key is ignored, so a file
    // with additional keys can still be read.
    Json bare = good;
    bare.erase("window");
    bare["present"] = nullptr;
    bare["later"] = "ignored";
    const Content read = SettingsBackup::decode(bare.dump());
    EXPECT_EQ(read.window, std::nullopt);
    EXPECT_EQ(read.present, std::nullopt);
}

TEST(SettingsBackupFileTest, PlainNames) {
    // Two dots within a name are allowed; only the whole names "." and ".." and a leading dot are
    // refused.
    for (const char* ok : {"button.png", "画像 1.png", "a..b"}) EXPECT_TRUE(SettingsBackup::plainName(ok)) << ok;
    // The names are built as std::string so that the last one keeps its zero byte, given by the
    // length 3. As a C string it would arrive as a plain "a" and be accepted.
    for (std::string bad : {std::string(), std::string("."), std::string(".."), std::string("../x.png"), std::string("a/b"),
                            std::string(".hidden"), std::string("a\0b", 3)})
        EXPECT_FALSE(SettingsBackup::plainName(bad)) << bad;
}

// The SimulatedDesktop base is constructed before the store member, which needs its platform.
class SafetyCopyTest : public ::testing::Test, public SimulatedDesktop {
public:
    SafetyCopyTest() : SimulatedDesktop("settings-backup"), store(platform) {
        services.defaults.set("syncMode", std::string("local"));
    }
    fs::path folder() const { return SettingsBackup::safetyFolder(store); }
    // Creates the parent folders as needed and replaces an existing file. The stream is a
    // temporary, so the file is closed and complete when put() returns.
    static void put(const fs::path& file, const std::string& text) {
        fs::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << text;
    }
    // A directory iterator has no fixed order, hence the sort. It throws if the folder is missing
    // or is a file, so a test that is not sure of the folder has to check first.
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(folder())) out.push_back(e.path().filename().string());
        std::sort(out.begin(), out.end());
        return out;
    }
    // Pruned copies go to the simulated file system's trash, where trashed() lists them in the
    // order of removal.
    SettingsBackup::Remove removal() { return SettingsBackup::trashRemoval(services.files); }
    Store store;
};

TEST_F(SafetyCopyTest, ImagesLeaveOutHiddenNamesFoldersAndEmptyFiles) {
    const fs::path images = root / "images";
    put(images / "a.png", "A");
    put(images / ".hidden.png", "H");
    put(images / "empty.png", "");
    fs::create_directories(images / "folder.png");
    // Only the one visible file with content is left. The folder is skipped although its name ends
    // like an image, and a missing image folder gives an empty map instead of an error.
    EXPECT_EQ(SettingsBackup::images(images), (std::map<std::string, std::string>{{"a.png", "A"}}));
    EXPECT_TRUE(SettingsBackup::images(root / "none").empty());
}

TEST_F(SafetyCopyTest, ThirteenCopiesLeaveTheTenGreatestNames) {
    // Twelve old copies, dated 1 to 12 January 2026, and the new one make thirteen, three more
    // than are kept.
    for (int i = 0; i < 12; ++i) put(folder() / ("読み込む前 202601" + twoDigits(i + 1) + "-090000.varnokbackup"), "{}");
    put(folder() / "メモ.txt", "keep");
    // The ending is compared with its case, so this file does not count as a copy and is neither
    // pruned nor counted towards the ten.
    put(folder() / "大文字.VARNOKBACKUP", "keep");
    const fs::path written = SettingsBackup::writeSafetyCopy(sample(), folder(), 1'800'000'000, removal(), "UTC");
    EXPECT_EQ(written.filename().string(), "読み込む前 20270115-080000.varnokbackup");
    EXPECT_EQ(SettingsBackup::decode(readFile(written)), sample());
    ASSERT_EQ(services.files.trashed().size(), 3u);
    // The copies of the 1st, 2nd and 3rd go, and the surplus is removed from the greatest name
    // downwards: the 3rd comes first.
    EXPECT_EQ(services.files.trashed()[0].original.filename().string(), "読み込む前 20260103-090000.varnokbackup");
    // The files are moved and not deleted, so each one can still be found in the trash.
    for (const auto& t : services.files.trashed()) EXPECT_TRUE(fs::exists(t.trashed));
    EXPECT_EQ(names().size(), 12u);   // ten copies and the two other files
}

TEST_F(SafetyCopyTest, ACopyNeverReplacesAnotherAndTheNewOneIsSpared) {
    const TimePoint now = 1'800'000'000;
    const fs::path first = SettingsBackup::writeSafetyCopy(sample(), folder(), now, removal(), "UTC");
    // Half a second later falls into the same second and would give the same name. The writer
    // moves on to the next second, 080001, and leaves the first copy alone.
    const fs::path second = SettingsBackup::writeSafetyCopy(sample(), folder(), now + 0.5, removal(), "UTC");
    EXPECT_NE(first, second);
    EXPECT_EQ(second.filename().string(), "読み込む前 20270115-080001.varnokbackup");
    EXPECT_TRUE(fs::exists(first));

    // A clock set back: ten greater names already there.
    for (int i = 0; i < 10; ++i) put(folder() / ("読み込む前 203001" + twoDigits(i + 1) + "-090000.varnokbackup"), "{}");
    // 400 days back gives a name from December 2025, the smallest of thirteen. By name alone it
    // would be pruned at once. It is spared instead, and the two copies of 2027 and the first of
    // 2030 go, which leaves ten.
    const fs::path early = SettingsBackup::writeSafetyCopy(sample(), folder(), now - 86400 * 400, removal(), "UTC");
    EXPECT_TRUE(fs::exists(early));
    EXPECT_EQ(names().size(), 10u);
    EXPECT_FALSE(fs::exists(folder() / "読み込む前 20300101-090000.varnokbackup"));
}

#if VARNOK_HOST_LINUX
// On a Linux desktop the pruned copies go to the freedesktop trash, each with its info entry.
TEST_F(SafetyCopyTest, PrunedCopiesGoToTheDesktopTrash) {
    // All the desktop folders lie below the test's root, so the trash of the user who runs the
    // tests is not touched.
    platform::DesktopFileSystem desktopFiles{platform::XdgFolders{root / "home", root / "home/.config", root / "home/.local/share", {}},
                                             [] { return 1'767'603'600.0; }};
    for (int i = 0; i < 12; ++i) put(folder() / ("読み込む前 202601" + twoDigits(i + 1) + "-090000.varnokbackup"), "{}");
    SettingsBackup::writeSafetyCopy(sample(), folder(), 1'800'000'000, SettingsBackup::trashRemoval(desktopFiles), "UTC");
    EXPECT_EQ(names().size(), 10u);
    for (const char* day : {"01", "02", "03"}) {
        const std::string name = std::string("読み込む前 202601") + day + "-090000.varnokbackup";
        EXPECT_TRUE(fs::exists(desktopFiles.trashFolder() / "files" / name)) << name;
        // The info entry carries the full file name with .trashinfo added after its own ending.
        EXPECT_TRUE(fs::exists(desktopFiles.trashFolder() / "info" / (name + ".trashinfo"))) << name;
    }
}
#endif

TEST_F(SafetyCopyTest, AFileInThePlaceOfTheFolderStopsTheCopy) {
    put(folder(), "a plain file");
    // The error has to reach the caller: the import relies on it to stop before it replaces
    // settings that have no copy.
    EXPECT_ANY_THROW(SettingsBackup::writeSafetyCopy(sample(), folder(), 1'800'000'000, removal(), "UTC"));
}

// What the dialogues ask of the model, recorded.
struct RecordingHost final : SettingsBackup::Host {
    // What backupContent() hands out as the settings of the moment; a test may change it between
    // two calls.
    Content current;
    std::vector<Content> applied;
    int gathered = 0;
    // The answer of applyBackup(). Set to false, it plays a model that could not write one of its
    // lists and reports that itself.
    bool writes = true;
    std::function<void()> onGather;
    std::vector<std::pair<std::string, bool>> notices;
    Content backupContent() override {
        ++gathered;
        // Runs after the count has gone up and before current is returned, so a test can change
        // the settings at just the second question, for example.
        if (onGather) onGather();
        return current;
    }
    bool applyBackup(const Content& c) override {
        // Recorded before the outcome is decided, so applied counts the attempts, the failed ones
        // included.
        applied.push_back(c);
        if (!writes) notices.emplace_back("キーの割り当てを保存できませんでした（x）", true);
        return writes;
    }
    void backupNotice(const std::string& text, bool failed) override { notices.emplace_back(text, failed); }
};

class DialogueTest : public SafetyCopyTest {
public:
    // Put together anew for each call from the fixture's own parts, with UTC as the time zone so
    // that the expected dates do not depend on the machine.
    SettingsBackup::Dialogue dialogue() { return {host, dialogs, services.files, store, clock, "UTC"}; }
    // Always the same path: a second call overwrites the file, so only the last content can be
    // read from it.
    fs::path backupFile(const Content& c) {
        const fs::path f = root / "in.varnokbackup";
        put(f, SettingsBackup::encode(c));
        return f;
    }
    RecordingHost host;
};

TEST_F(DialogueTest, ExportProposesAnAsciiNameAndSaysWhatItWrote) {
    host.current = sample();
    dialogs.saveAnswers.push_back(root / "out.varnokbackup");
    SettingsBackup::exportFile(dialogue());
    ASSERT_EQ(dialogs.savePanels.size(), 1u);
    // The stamp is 09:00, the virtual clock's time, and not the 8:05 at which the sample says it
    // was made.
    EXPECT_EQ(dialogs.savePanels[0].name, "Varnokの設定 20260105-0900.varnokbackup");
    EXPECT_EQ(dialogs.savePanels[0].extensions, std::vector<std::string>{"varnokbackup"});
    EXPECT_EQ(SettingsBackup::decode(readFile(root / "out.varnokbackup")), sample());
    ASSERT_EQ(host.notices.size(), 1u);
    EXPECT_EQ(host.notices[0], (std::pair<std::string, bool>{"設定を書き出しました（" + sample().summary() + "）", false}));

    dialogs.saveAnswers.push_back(root / "no-folder" / "deeper" / "x.varnokbackup");
    fs::create_directories(root / "no-folder");
    // A file stands where a folder would be needed, so the write has to fail. The notice is then
    // marked as a failure, and only its beginning is compared, as the reason in brackets is left
    // open.
    put(root / "no-folder" / "deeper", "a file in the way");
    SettingsBackup::exportFile(dialogue());
    EXPECT_TRUE(host.notices.back().second);
    EXPECT_EQ(host.notices.back().first.rfind("設定を書き出せませんでした（", 0), 0u) << host.notices.back().first;

    // No answer is queued, which the scripted panel treats as cancelled; the count stays at the
    // two notices from before.
    SettingsBackup::exportFile(dialogue());   // cancelled: nothing
    EXPECT_EQ(host.notices.size(), 2u);
}

TEST_F(DialogueTest, ImportKeepsACopyOfTheSettingsAsTheyAreWhenConfirmed) {
    Content incoming = sample();
    incoming.mac = "Office";
    dialogs.openAnswers.push_back(std::vector<fs::path>{backupFile(incoming)});
    Content earlier;
    earlier.entries = {LaunchEntry::make("Old", "/old", "com.example.old")};
    host.current = earlier;
    // Another Mac's change arrives while the question is up.
    Content meanwhile = earlier;
    meanwhile.macros = {Macro::make("届いた")};
    // The settings are asked for twice: first for the summary in the question, then again after
    // the answer, for the safety copy. Changing them at the second call plays a change that
    // arrived in between.
    host.onGather = [&] {
        if (host.gathered == 2) host.current = meanwhile;
    };
    // No button answer is queued, and the scripted alert then takes the first button, which
    // replaces the settings.
    SettingsBackup::importFile(dialogue());
    ASSERT_EQ(dialogs.alerts.size(), 1u);
    const auto& alert = dialogs.alerts[0];
    EXPECT_EQ(alert.title, "今の設定を、読み込む設定と置き換えますか？");
    EXPECT_EQ(alert.buttons, (std::vector<std::string>{"置き換える", "キャンセル"}));
    // The question still shows the earlier settings, since it was put before the change. The date,
    // the Mac's name and the version come from the file being read.
    EXPECT_NE(alert.text.find("読み込む設定: " + incoming.summary() + "\n今の設定: " + earlier.summary() +
                              "\n書き出した日時: 2026年1月5日 8:05（Office・バージョン 0.38.1）\n\n"),
              std::string::npos)
        << alert.text;
    ASSERT_EQ(names().size(), 1u);
    EXPECT_EQ(names()[0].rfind("読み込む前 ", 0), 0u);
    // The copy holds the late change too. A copy made from the first answer would lose the macro
    // that arrived while the question was up.
    EXPECT_EQ(SettingsBackup::decode(readFile(folder() / names()[0])), meanwhile);
    ASSERT_EQ(host.applied.size(), 1u);
    EXPECT_EQ(host.applied[0], incoming);
    EXPECT_EQ(host.notices.back(),
              (std::pair<std::string, bool>{"設定を読み込みました（" + incoming.summary() + "）。前の設定は「読み込む前の控え」に書き出してあります", false}));
}

TEST_F(DialogueTest, WhatStopsAnImport) {
    struct Case {
        const char* name;
        std::function<void(DialogueTest&)> prepare;
        const char* notice;   // the start of the last notice; empty: none
        bool copied;
        bool applied;
    };
    // The cases stop at different points along one path: the panel, the reading of the file, the
    // question, the safety copy and at last the applying. Nothing is applied unless the copy was
    // written, so only the list that could not be written has both flags true.
    const std::vector<Case> cases{
        {"キャンセル in the alert", [](DialogueTest& t) { t.dialogs.buttonAnswers.push_back(1); }, "", false, false},
        {"another app", [](DialogueTest& t) {
             Content c = sample();
             c.app = "Other";
             // Overwrites the file that the loop has just prepared and replaces the queued answer,
             // instead of adding a second one.
             t.dialogs.openAnswers.back() = std::vector<fs::path>{t.backupFile(c)};
         },
         "設定を読み込めませんでした（Varnokの設定のファイルとして読めませんでした）", false, false},
        {"a plain file in place of the folder", [](DialogueTest& t) { t.put(t.folder(), "x"); },
         "今の設定の控えを書き出せなかったので、読み込みをやめました（", false, false},
        {"a list that could not be written", [](DialogueTest& t) { t.host.writes = false; }, "キーの割り当てを保存できませんでした", true, true},
        {"the panel cancelled", [](DialogueTest& t) { t.dialogs.openAnswers.back() = std::nullopt; }, "", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The case before may have left copies, or even a plain file, in this place; remove_all
        // clears either.
        fs::remove_all(folder());
        host = RecordingHost{};
        // A case that stops early does not use up its answers, and the leftovers would otherwise
        // be taken by the next one.
        dialogs.openAnswers.clear();
        dialogs.buttonAnswers.clear();
        // The usual answers come first, so that prepare() only has to change the one thing its
        // case is about.
        dialogs.openAnswers.push_back(std::vector<fs::path>{backupFile(sample())});
        c.prepare(*this);
        SettingsBackup::importFile(dialogue());
        // The folder is checked before names() is called, which would throw for a missing folder
        // or for the plain file of the third case.
        const bool copied = fs::is_directory(folder()) && !names().empty();
        EXPECT_EQ(copied, c.copied);
        EXPECT_EQ(host.applied.size(), c.applied ? 1u : 0u);
        // An empty text means that there must be no notice at all: cancelling is not a failure and
        // is not reported.
        if (*c.notice) {
            ASSERT_FALSE(host.notices.empty());
            EXPECT_EQ(host.notices.back().first.rfind(c.notice, 0), 0u) << host.notices.back().first;
            EXPECT_TRUE(host.notices.back().second);
        } else {
            EXPECT_TRUE(host.notices.empty());
        }
    }
}

TEST_F(DialogueTest, TheSafetyFolderIsMadeAndShown) {
    // Nothing in this test has created the folder beforehand, so revealing it has to make it
    // first.
    SettingsBackup::revealSafetyFolder(store, services.files, desktop.workspace);
    EXPECT_TRUE(fs::is_directory(folder()));
}

} // namespace
} // namespace varnok::testing
