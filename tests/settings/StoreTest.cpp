/*
 * Checks where the store keeps its documents, how it chooses between the local and the shared
 * folder, and when it refuses to read or overwrite a file. The fixture builds virtual platform
 * services over a temporary folder, so a test can set the environment and defaults and then
 * inspect files, log lines and download requests. Tests that go through files first point
 * VARNOK_CONFIG_DIR into that folder, ask the store for a path, and then save or load there. The
 * one-time move of the old local folder has its own parameterized test, which prepares disk,
 * defaults and environment before it builds a store.
 */
#include "store/Store.h"

#include "base/Files.h"
#include "base/L10n.h"
#include "store/StoreDocuments.h"
#include "support/TempFolder.h"
#include "platform/virtual/VirtualServices.h"

#include <gtest/gtest.h>

namespace varnok {
namespace {

namespace fs = std::filesystem;
using testing::TempFolder;

class StoreTest : public ::testing::Test {
protected:
    // The order of these members matters: the services take the folder's path, the platform comes
    // from the services, and the store takes the platform. Destruction runs backwards, so the
    // folder outlives everything that uses it.
    TempFolder tmp;
    platform::VirtualServices v{tmp.path()};
    platform::Platform p = v.platform();
    Store store{p};

    fs::path support() const { return v.files.applicationSupportFolder(); }
    fs::path cloud() const { return tmp / "home/Library/Mobile Documents/com~apple~CloudDocs"; }
    // The store already exists when a test calls this, so it must read the variable at each use
    // and not once at construction.
    void useConfigDir() { v.env.set("VARNOK_CONFIG_DIR", (tmp / "cfg").string()); }
    // One entry has a bundle identifier, a key and a title outside ASCII, the other has no
    // identifier and no key, so a round trip covers optional fields both present and absent.
    static std::vector<LaunchEntry> sample() {
        auto a = LaunchEntry::make("メモ", "/Applications/Notes.app", std::string("com.example.notes"));
        a.key = KeyCombo{45, KeyCombo::command};
        auto b = LaunchEntry::make("Safari", "/Applications/Safari.app", std::nullopt);
        return {a, b};
    }
};

TEST_F(StoreTest, configDirHoldsTheLocalFolderAndItsDropboxSubfolder) {
    // The old folder is put there so that the checks at the end can show it was not moved.
    fs::create_directories(support() / "Varnok");
    useConfigDir();
    const fs::path cfg = tmp / "cfg";
    const std::pair<fs::path, fs::path> expected[] = {
        {store.file(SyncMode::local), cfg / "entries.json"},
        {store.file(SyncMode::dropbox), cfg / "dropbox/entries.json"},
        {store.rulesFile(SyncMode::local), cfg / "remap-rules.json"},
        {store.rulesFile(SyncMode::dropbox), cfg / "dropbox/remap-rules.json"},
        {store.localFolder(), cfg},
        {store.dropboxFolder(), cfg / "dropbox"},
    };
    for (const auto& [got, want] : expected) EXPECT_EQ(got, want);
    // With the override in force, asking for the local folder moves nothing: the old folder stays
    // and none appears under the bundle identifier.
    EXPECT_TRUE(fs::exists(support() / "Varnok"));
    EXPECT_FALSE(fs::exists(support() / std::string(Store::ownBundleID)));

    // An empty value is no folder.
    v.env.set("VARNOK_CONFIG_DIR", "");
    EXPECT_EQ(store.testDir(), std::nullopt);
}

TEST_F(StoreTest, syncModeIsDropboxOnlyForExactlyDropbox) {
    struct Case { std::optional<std::string> stored; SyncMode mode; };
    const Case cases[] = {
        {std::nullopt, SyncMode::local}, {"dropbox", SyncMode::dropbox}, {"Dropbox", SyncMode::local},
        {"local", SyncMode::local}, {"", SyncMode::local}, {"icloud", SyncMode::local},
    };
    for (const auto& c : cases) {
        // The cases share one set of defaults, so a case without a value has to remove what an
        // earlier one may have left.
        if (c.stored) v.defaults.set("syncMode", *c.stored);
        else v.defaults.remove("syncMode");
        EXPECT_EQ(store.mode(), c.mode) << c.stored.value_or("(none)");
        // modeIsSet tells whether a string is stored, not whether it is a known one: "Dropbox"
        // reads as local and still counts as set.
        EXPECT_EQ(store.modeIsSet(), c.stored.has_value());
    }
    // A number is no stored mode at all. Unlike an unknown string, it leaves modeIsSet false.
    v.defaults.set("syncMode", 1);
    EXPECT_EQ(store.mode(), SyncMode::local);
    EXPECT_FALSE(store.modeIsSet());
    store.setMode(SyncMode::dropbox);
    EXPECT_EQ(v.defaults.string("syncMode"), "dropbox");
}

// Matching is exact here too, but the fallback is the other way round from the sync mode: "Local"
// with a capital gives iCloud, not local.
TEST_F(StoreTest, sharedPlaceFallsBackToICloud) {
    struct Case { std::optional<std::string> stored; SharedPlace place; };
    const Case cases[] = {
        {std::nullopt, SharedPlace::iCloud}, {"local", SharedPlace::local}, {"folder", SharedPlace::folder},
        {"iCloud", SharedPlace::iCloud}, {"Local", SharedPlace::iCloud}, {"FOLDER", SharedPlace::iCloud},
        {"icloud", SharedPlace::iCloud}, {"dropbox", SharedPlace::iCloud},
    };
    for (const auto& c : cases) {
        if (c.stored) v.defaults.set("sharedPlace", *c.stored);
        else v.defaults.remove("sharedPlace");
        EXPECT_EQ(store.sharedPlace(), c.place) << c.stored.value_or("(none)");
    }
}

// The chosen folder counts only when the place is folder. With iCloud and /Volumes/share chosen
// the result is still the iCloud folder, and with folder but nothing chosen it falls back to the
// iCloud folder as well.
TEST_F(StoreTest, sharedFolderFollowsPlaceAndChosenFolder) {
    struct Case { SharedPlace place; std::optional<fs::path> chosen; fs::path folder; };
    const Case cases[] = {
        {SharedPlace::iCloud, std::nullopt, cloud() / "Varnok"},
        {SharedPlace::iCloud, fs::path("/Volumes/share"), cloud() / "Varnok"},
        {SharedPlace::folder, fs::path("/Volumes/share"), "/Volumes/share"},
        {SharedPlace::folder, std::nullopt, cloud() / "Varnok"},
    };
    for (const auto& c : cases) {
        store.setSharedPlace(c.place);
        store.setCustomFolder(c.chosen);
        EXPECT_EQ(store.customFolder(), c.chosen);
        EXPECT_EQ(store.dropboxFolder(), c.folder);
    }
    // The last case chose no folder, which has to remove the key and not store some value for
    // "none".
    EXPECT_FALSE(v.defaults.has("sharedFolder"));

    // The stored place is folder by now, but no mode has been set, so the current place is local.
    // Switching the mode brings the stored place out.
    EXPECT_EQ(store.currentPlace(), SharedPlace::local);
    store.setMode(SyncMode::dropbox);
    EXPECT_EQ(store.currentPlace(), SharedPlace::folder);
    // No folder is chosen at this point, so the path is the iCloud one although currentPlace
    // reports folder.
    EXPECT_EQ(store.folder(), cloud() / "Varnok");
    // Availability follows the existence of the CloudDocs folder itself; the Varnok folder inside
    // it is not needed.
    EXPECT_FALSE(store.iCloudAvailable());
    fs::create_directories(cloud());
    EXPECT_TRUE(store.iCloudAvailable());
}

// A file of zero bytes counts as one whose contents have not arrived yet. Loading fails with the
// "not here" message instead of giving an empty list, and saving is refused, since it would
// replace contents still on their way.
TEST_F(StoreTest, emptyFileIsAStubInEitherPlace) {
    useConfigDir();
    const std::string notHere = Store::notHereMessage(L("ランチャー"));
    EXPECT_NE(notHere.find("ランチャー"), std::string::npos);
    for (SyncMode mode : {SyncMode::local, SyncMode::dropbox}) {
        const fs::path file = store.file(mode);
        writeFileAtomically(file, "");
        EXPECT_TRUE(store.isStub(file));
        EXPECT_EQ(store.load(file), Store::LoadResult::failed(notHere));
        try {
            store.save(sample(), file);
            // Without this line a save that returned normally would skip the catch block and the
            // test would pass.
            ADD_FAILURE() << "a stub was overwritten";
        } catch (const StoreError& e) {
            EXPECT_EQ(e.domain(), "Store");
            EXPECT_EQ(e.code(), 1);
            EXPECT_STREQ(e.what(), "共有フォルダのファイルがまだ届いていないため、書き込みませんでした");
        }
        EXPECT_EQ(fs::file_size(file), 0u);
    }
}

TEST_F(StoreTest, placeholderMeansExistingStubAndAsksForTheDownload) {
    useConfigDir();
    const fs::path file = store.file(SyncMode::dropbox);
    // The placeholder for entries.json is the same name with a leading dot and .icloud at the end,
    // in the same folder.
    writeFileAtomically(file.parent_path() / ".entries.json.icloud", "placeholder");
    // exists answers true from the placeholder alone; the last check of this test shows that the
    // real file is not on disk.
    EXPECT_TRUE(store.exists(file));
    EXPECT_TRUE(store.isEvicted(file));
    EXPECT_TRUE(store.isStub(file));
    // This stops the test here if the list is empty, because back() on an empty container is
    // undefined.
    ASSERT_FALSE(v.files.downloadRequests().empty());
    EXPECT_EQ(v.files.downloadRequests().back(), file);
    EXPECT_TRUE(store.load(file).isFailed());
    EXPECT_THROW(store.save(sample(), file), StoreError);
    EXPECT_FALSE(fs::exists(file));
}

TEST_F(StoreTest, loadingReportsMissingBrokenAndWrongDocuments) {
    useConfigDir();
    const fs::path file = store.file(SyncMode::local);
    // A missing file is "none" and not a failure, so a caller can tell a first start from a broken
    // document.
    EXPECT_TRUE(store.load(file).isNone());
    EXPECT_FALSE(store.exists(file));
    EXPECT_EQ(store.modified(file), std::nullopt);
    // Three ways to be unreadable: an object where a list is expected, JSON cut off in the middle,
    // and a well-formed list whose entry holds a tap value the reader does not accept.
    for (const char* text : {R"({"title": "x"})", "[1, 2", R"([{"tap": "quadruple"}])"}) {
        writeFileAtomically(file, text);
        auto r = store.load(file);
        ASSERT_TRUE(r.isFailed()) << text;
        // rfind with position 0 can match only at the very start, so a result of 0 means the
        // message begins with this text. The same idiom is used for the other prefixes below.
        EXPECT_EQ(r.message.rfind("ランチャーのファイルを読めませんでした（", 0), 0u) << r.message;
        EXPECT_TRUE(r.message.ends_with("）")) << r.message;
    }
}

// A link in the shared folder could carry a private file's text into it at the next save.
TEST_F(StoreTest, aLinkIsReadInTheLocalFolderOnly) {
    useConfigDir();
    // Both modes link to the same valid file, so the folder the link sits in is the only thing
    // that can change the outcome.
    const fs::path target = tmp / "elsewhere.json";
    writeFileAtomically(target, "[]");
    for (SyncMode mode : {SyncMode::local, SyncMode::dropbox}) {
        const fs::path file = store.file(mode);
        // create_symlink makes no missing folders, and no save has created this one.
        fs::create_directories(file.parent_path());
        fs::create_symlink(target, file);
        auto r = store.load(file);
        if (mode == SyncMode::local) {
            EXPECT_EQ(r, Store::LoadResult::loaded({}));
        } else {
            ASSERT_TRUE(r.isFailed());
            EXPECT_NE(r.message.find("ふつうのファイルではありません"), std::string::npos) << r.message;
            // A refused load must leave the link in place and not remove or replace it.
            EXPECT_TRUE(fs::is_symlink(file));
        }
    }
}

TEST_F(StoreTest, saveCreatesTheFolderAndLoadGivesTheSameList) {
    useConfigDir();
    const fs::path file = store.file(SyncMode::dropbox);
    // Makes sure that it is the save, and not the setup, that creates the folder.
    ASSERT_FALSE(fs::exists(file.parent_path()));
    const auto entries = sample();
    store.save(entries, file);
    EXPECT_EQ(store.load(file), Store::LoadResult::loaded(entries));
    EXPECT_TRUE(store.modified(file).has_value());

    const std::string text = readFile(file);
    // The written text has a fixed form: slashes are escaped as \/ and appPath comes before title.
    EXPECT_NE(text.find(R"("appPath": "\/Applications\/Notes.app")"), std::string::npos) << text;
    EXPECT_LT(text.find("\"appPath\""), text.find("\"title\""));
    // The value is the four characters a, backslash, slash, b. The backslash becomes two and the
    // slash gets its own, giving a\\\/b, so a slash after a backslash is not taken for one already
    // escaped. Parsing restores the four characters.
    EXPECT_EQ(Store::encode(Json{{"p", "a\\/b"}}), "{\n  \"p\": \"a\\\\\\/b\"\n}\n");
    EXPECT_EQ(parseJson(Store::encode(Json{{"p", "a\\/b"}}))["p"], "a\\/b");
}

TEST_F(StoreTest, conflictCopiesAndTheirNotice) {
    const std::vector<std::string> names = {
        "remap-rules (x conflicted copy).json", "macros-trash.json", "entries (Mac-C1 の競合コピー 2026-12-07).json",
        "remap-rules.json.bak", "entries.json", "Entries conflict.json",
    };
    const std::vector<std::string> copies = {
        "entries (Mac-C1 の競合コピー 2026-12-07).json", "remap-rules (x conflicted copy).json"};
    // The plain file, the .bak file, the trash file and the capitalised name all drop out. The
    // result is ordered by name: the rules copy comes first in the input and second here.
    EXPECT_EQ(Store::conflictedCopies(names), copies);
    EXPECT_EQ(Store::conflictNotice(copies),
              "共有フォルダにランチャーとキーの割り当ての競合のコピーがあります（entries (Mac-C1 の競合コピー 2026-12-07).json、"
              "remap-rules (x conflicted copy).json）。2台で同時に変えたときにできます。中身を確認してから削除してください");
    // With one copy the notice names only that copy's kind, without the launcher.
    EXPECT_EQ(Store::conflictNotice({copies[1]}),
              "共有フォルダにキーの割り当ての競合のコピーがあります（remap-rules (x conflicted copy).json）。"
              "2台で同時に変えたときにできます。中身を確認してから削除してください");

    useConfigDir();
    for (const auto& n : names) writeFileAtomically(store.dropboxFolder() / n, "[]");
    EXPECT_TRUE(store.conflictedCopies().empty());   // local mode
    store.setMode(SyncMode::dropbox);
    EXPECT_EQ(store.conflictedCopies(), copies);
    // A shared folder that does not exist gives an empty list and no exception.
    v.env.set("VARNOK_CONFIG_DIR", (tmp / "nowhere").string());
    EXPECT_TRUE(store.conflictedCopies().empty());
}

// The state before one start and whether the old folder should move. It moves only if it exists,
// the new one does not, no other installation has a mode stored, and no special mode is on.
struct MoveCase {
    const char* name;
    bool oldExists;
    bool newExists;
    bool othersOwnOld;       // another installation's defaults hold a mode
    const char* env;         // a special mode at start, or nullptr
    bool moved;
};

const MoveCase kMoves[] = {
    {"first start after the update", true, false, false, nullptr, true},
    {"both exist", true, true, false, nullptr, false},
    {"no old folder", false, false, false, nullptr, false},
    {"old belongs to another installation", true, false, true, nullptr, false},
    {"snapshot mode", true, false, false, "VARNOK_SNAPSHOT", false},
    {"self-test mode", true, false, false, "VARNOK_SELFTEST", false},
};

// Holds no store of its own, because each case must be in place before one is built.
class LocalFolderMove : public ::testing::TestWithParam<MoveCase> {};

TEST_P(LocalFolderMove, movesTheOldFolderOnceWhenItIsOurs) {
    const auto& c = GetParam();
    TempFolder tmp;
    platform::VirtualServices v(tmp.path());
    const fs::path support = v.files.applicationSupportFolder();
    std::string id(Store::ownBundleID);
    if (c.othersOwnOld) {
        // This build runs under another identifier while the shipped one has its own settings.
        id = "app.varnok.dev";
        v.bundle.setIdentifier(id);
        // Goes into the defaults of the shipped identifier, not those of the running build. A mode
        // stored there marks the old folder as belonging to that installation.
        v.defaults.domain(std::string(Store::ownBundleID))->set("syncMode", "local");
    }
    if (c.env) v.env.set(c.env, "");
    if (c.oldExists) writeFileAtomically(support / "Varnok/entries.json", "[]");
    // The new folder is left empty, so its existence alone must hold back the move.
    if (c.newExists) fs::create_directories(support / id);
    platform::Platform p = v.platform();
    Store store(p);

    // This call sets off the move, so it has to come before the two checks of the disk. The path
    // is the new one in every case, even where nothing moved.
    EXPECT_EQ(store.localFolder(), support / id);
    EXPECT_EQ(fs::exists(support / id / "entries.json"), c.moved);
    EXPECT_EQ(fs::exists(support / "Varnok"), c.oldExists && !c.moved);

    // Worked out once: a folder that turns up later stays where it is.
    if (c.moved) {
        writeFileAtomically(support / "Varnok/late.json", "[]");
        EXPECT_EQ(store.localFolder(), support / id);
        EXPECT_TRUE(fs::exists(support / "Varnok/late.json"));
    }
}

INSTANTIATE_TEST_SUITE_P(All, LocalFolderMove, ::testing::ValuesIn(kMoves), [](const auto& info) {
    std::string n = info.param.name;
    // GoogleTest allows only letters, digits and underscores in these names: "self-test mode"
    // becomes self_test_mode. The cast is needed because isalnum is undefined for negative char
    // values.
    for (char& ch : n)
        if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return n;
});

TEST_F(StoreTest, unreadableBundleIdentifierFallsBackToTheShippedOne) {
    v.bundle.setIdentifierReadable(false);
    EXPECT_EQ(store.localFolder(), support() / std::string(Store::ownBundleID));
}

TEST_F(StoreTest, failedMoveIsLoggedAndTheOldFolderStays) {
    writeFileAtomically(tmp / "old/entries.json", "[]");
    // A regular file where a parent folder is needed makes the move fail without relying on
    // permissions.
    writeFileAtomically(tmp / "blocker", "a file where a folder should be");
    EXPECT_FALSE(store.moveLocalFolder(tmp / "old", tmp / "blocker/new", false));
    EXPECT_TRUE(fs::exists(tmp / "old/entries.json"));
    auto lines = v.log.lines();
    // Exactly one line per failed move; the check also guards the index below.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].rfind("Varnok: この Mac だけの置き場所を移せませんでした: ", 0), 0u) << lines[0];
    // The failed attempt left the old folder whole, so the same move works with another target,
    // and the missing parents are created on the way.
    EXPECT_TRUE(store.moveLocalFolder(tmp / "old", tmp / "deep/er/new", false));
    EXPECT_TRUE(fs::exists(tmp / "deep/er/new/entries.json"));
}

// A type the store knows nothing about, to show that documents need only a JsonTraits
// specialization. The comparison operator is there for EXPECT_EQ on the vectors.
struct Tally {
    std::string name;
    int count = 0;
    bool operator==(const Tally&) const = default;
};

} // namespace

// A specialization has to stand in the namespace of its template, so the unnamed namespace is
// closed before it and opened again after. It must also come before the first use with Tally.
template <>
struct JsonTraits<Tally> {
    static Tally read(const JsonValue& v) { return {v.get<std::string>("name", ""), v.get<int>("count", 0)}; }
    static Json write(const Tally& t) { return JsonObjectWriter().set("name", t.name).set("count", t.count).json(); }
};

namespace {

TEST_F(StoreTest, otherDocumentsUseTheSameRules) {
    useConfigDir();
    // The kind supplies the name used in the "not here" message and the function that wraps the
    // reason a document could not be read.
    const DocumentKind kind{"パレット", [](const std::string& why) { return "読めません（" + why + "）"; }};
    const fs::path file = store.folder() / "tallies.json";
    const std::vector<Tally> tallies = {{"a", 1}, {"b", 2}};
    EXPECT_TRUE(store.loadDocument<std::vector<Tally>>(file, kind).isNone());
    store.saveDocument(tallies, file);
    EXPECT_EQ(store.loadDocument<std::vector<Tally>>(file, kind).value, tallies);
    // A missing count would read as 0, but one of the wrong type has to fail the whole document.
    writeFileAtomically(file, R"([{"count": "many"}])");
    EXPECT_EQ(store.loadDocument<std::vector<Tally>>(file, kind).message.rfind("読めません（", 0), 0u);
    writeFileAtomically(file, "");
    EXPECT_EQ(store.loadDocument<std::vector<Tally>>(file, kind).message, Store::notHereMessage("パレット"));
    EXPECT_THROW(store.saveDocument(tallies, file), StoreError);
}

TEST(SharedPlaceLabel, namesEveryPlace) {
    EXPECT_EQ(label(SharedPlace::local), "この Mac だけ");
    EXPECT_EQ(label(SharedPlace::iCloud), "iCloud Drive");
    EXPECT_EQ(label(SharedPlace::folder), "ほかのフォルダ…");
    EXPECT_EQ(Store::sharedName(), "共有フォルダ");
    EXPECT_EQ(Store::sharedIn(), "共有フォルダに");
}

} // namespace
} // namespace varnok
