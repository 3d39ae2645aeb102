/*
 * Moves a model's settings between this Mac, iCloud Drive and another folder, and checks which
 * side wins for each kind of file. A test first fills the folders, then makes the model, then
 * calls setPlace. When the place holds something different or unreadable, setPlace only raises
 * askSyncChoice, and the move waits for switchMode, whose second argument says whether to
 * overwrite the place, or for cancelPlaceChoice. Otherwise the move happens at once. Results are
 * read both from the model and from the files, since the two must agree after a move.
 */
#include "support/AppModelFixture.h"

namespace varnok::testing {
namespace {

class PlaceTest : public ModelFixture {
public:
    fs::path iCloudFolder() const { return store->iCloudRoot() / "Varnok"; }
    fs::path otherFolder() const { return root / "Dropbox" / "Settings"; }

    // This Mac with one entry and one rule of its own, in local mode.
    AppModel& withLocalSettings() {
        // Only the iCloud root is made, not the folder inside it, so a move to iCloud starts from
        // a place without files.
        fs::create_directories(store->iCloudRoot());
        writeEntries(localFolder(), {mine});
        writeRules(localFolder(), {mineRule});
        return loaded();
    }

    // The tests compare whole entries and rules, so each is made once and the same value serves
    // for writing the files and for the expectation.
    LaunchEntry mine = entry("Mine");
    RemapRule mineRule = keyRule(0, 11);
    LaunchEntry theirs = entry("Theirs");
    RemapRule theirRule = keyRule(1, 12);
};

TEST_F(PlaceTest, MovingToAnEmptyICloudFolderWritesEveryKind) {
    AppModel& m = withLocalSettings();
    // An edit made just before the move: the file at the new place must hold the model's current
    // settings.
    m.windowSettings.modify([](WindowSettings& w) { w.snap = false; });
    m.setPlace(SharedPlace::iCloud, std::nullopt);
    EXPECT_FALSE(m.askSyncChoice.get());
    EXPECT_EQ(m.syncMode.get(), SyncMode::dropbox);
    EXPECT_EQ(m.currentPlace.get(), SharedPlace::iCloud);
    EXPECT_EQ(entriesIn(iCloudFolder()), std::vector<LaunchEntry>{mine});
    EXPECT_EQ(rulesIn(iCloudFolder()), std::vector<RemapRule>{mineRule});
    EXPECT_FALSE(WindowSettings::load(*store, iCloudFolder() / WindowSettings::fileName).value.snap);
    // The presentation settings were never changed here, yet they get a file too, so the place
    // ends up complete.
    EXPECT_TRUE(fs::exists(iCloudFolder() / PresentSettings::fileName));
    EXPECT_EQ(m.notice.get(),
              (Notice{"設定を「iCloud Drive」に置きました。ほかの Mac でも同じ場所を選ぶと、設定が同じになります", false}));
}

// The question comes when any kind at the place differs from this Mac's, or cannot be read.
struct AskCase {
    const char* name;
    // Runs before the model is made and puts the case's files into otherFolder(); this Mac's side
    // is the same in each case.
    std::function<void(PlaceTest&)> prepare;
    bool asks;
};

TEST_F(PlaceTest, TheQuestionComesWhenAnyKindDiffers) {
    const AskCase cases[] = {
        {"other entries", [](PlaceTest& t) { t.writeEntries(t.otherFolder(), {t.theirs}); }, true},
        {"other rules only", [](PlaceTest& t) { t.writeRules(t.otherFolder(), {t.theirRule}); }, true},
        {"other window settings",
         [](PlaceTest& t) {
             WindowSettings w;
             w.resize = true;
             w.save(*t.store, t.otherFolder() / WindowSettings::fileName);
         },
         true},
        {"a damaged launcher file", [](PlaceTest& t) { t.write(t.otherFolder() / "entries.json", "{"); }, true},
        {"a rules file not arrived yet",
         [](PlaceTest& t) { t.write(Store::placeholder(t.otherFolder() / "remap-rules.json"), ""); }, true},
        {"the same entries", [](PlaceTest& t) { t.writeEntries(t.otherFolder(), {t.mine}); }, false},
        {"nothing there", [](PlaceTest&) {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(otherFolder());
        fs::remove_all(localFolder());
        // A case that asks nothing ends in shared mode with its folder stored. Without these
        // removals "nothing there", which follows "the same entries", would start with its model
        // already at otherFolder() and not as a move from this Mac.
        services.defaults.remove("syncMode");
        services.defaults.remove("sharedPlace");
        services.defaults.remove("sharedFolder");
        c.prepare(*this);
        AppModel& m = withLocalSettings();
        m.setPlace(SharedPlace::folder, otherFolder());
        EXPECT_EQ(m.askSyncChoice.get(), c.asks);
        // While the question is open the stored mode must not be the shared one yet; without a
        // question the switch is already done when setPlace returns.
        EXPECT_EQ(store->modeIsSet() && store->mode() == SyncMode::dropbox, !c.asks);
    }
}

TEST_F(PlaceTest, CancellingRestoresThePlaceAndTheFolder) {
    // A place and folder stored earlier, but no mode: the model still starts in local mode, and
    // the folder is there to be restored.
    services.defaults.set("sharedPlace", std::string("folder"));
    store->setCustomFolder(root / "Earlier");
    writeEntries(otherFolder(), {theirs});
    AppModel& m = withLocalSettings();
    m.setPlace(SharedPlace::folder, otherFolder());
    ASSERT_TRUE(m.askSyncChoice.get());
    // setPlace stores the new folder before the question is answered, which is why cancelling has
    // to put the earlier one back.
    EXPECT_EQ(store->customFolder(), otherFolder());
    m.cancelPlaceChoice();
    EXPECT_FALSE(m.askSyncChoice.get());
    EXPECT_EQ(store->customFolder(), root / "Earlier");
    EXPECT_EQ(m.syncMode.get(), SyncMode::local);
    EXPECT_EQ(m.currentPlace.get(), SharedPlace::local);
    EXPECT_EQ(entriesIn(otherFolder()), std::vector<LaunchEntry>{theirs});
}

TEST_F(PlaceTest, UsingThePlacesSettingsReadsThemAndFillsOnlyWhatIsMissing) {
    writeEntries(otherFolder(), {theirs});
    writeRules(otherFolder(), {theirRule});
    AppModel& m = withLocalSettings();
    m.setPlace(SharedPlace::folder, otherFolder());
    ASSERT_TRUE(m.askSyncChoice.get());
    // False takes what the place holds: its entries and rules replace those of this Mac. It has no
    // window settings file, so that one is written from here.
    m.switchMode(SyncMode::dropbox, false);
    EXPECT_EQ(m.entries.get(), std::vector<LaunchEntry>{theirs});
    EXPECT_EQ(m.rules.get(), std::vector<RemapRule>{theirRule});
    EXPECT_EQ(entriesIn(otherFolder()), std::vector<LaunchEntry>{theirs});
    EXPECT_TRUE(fs::exists(otherFolder() / WindowSettings::fileName));
    EXPECT_EQ(m.currentPlace.get(), SharedPlace::folder);
    EXPECT_EQ(noticeText(), "設定を「ほかのフォルダ」に置きました。ほかの Mac でも同じ場所を選ぶと、設定が同じになります");
}

TEST_F(PlaceTest, AnEmptyListHereNeverReplacesAFullOneThere) {
    writeEntries(otherFolder(), {theirs});
    writeRules(otherFolder(), {theirRule});
    // A stored empty list gives a model without rules. A cache that does not decode would make it
    // build the default rules, and the list here would not be empty.
    services.defaults.setData("remapRules", "[]");
    fs::create_directories(store->iCloudRoot());
    AppModel& m = loaded();
    ASSERT_TRUE(m.entries.get().empty());
    ASSERT_TRUE(m.rules.get().empty());
    m.setPlace(SharedPlace::folder, otherFolder());
    // The lists differ, but with nothing here to lose there is no choice to make: the move reads
    // the place's lists and leaves its files as they were.
    EXPECT_FALSE(m.askSyncChoice.get());
    EXPECT_EQ(entriesIn(otherFolder()), std::vector<LaunchEntry>{theirs});
    EXPECT_EQ(rulesIn(otherFolder()), std::vector<RemapRule>{theirRule});
    EXPECT_EQ(m.entries.get(), std::vector<LaunchEntry>{theirs});
    EXPECT_EQ(m.rules.get(), std::vector<RemapRule>{theirRule});
}

TEST_F(PlaceTest, ADamagedFileIsReplacedOnlyByTheExplicitOverwrite) {
    for (bool overwrite : {false, true}) {
        SCOPED_TRACE(overwrite);
        fs::remove_all(otherFolder());
        // The first pass ends in shared mode. Dropping the mode makes the second pass start on
        // this Mac again, so that setPlace asks once more.
        services.defaults.remove("syncMode");
        write(otherFolder() / "entries.json", "{ damaged");
        AppModel& m = withLocalSettings();
        m.setPlace(SharedPlace::folder, otherFolder());
        ASSERT_TRUE(m.askSyncChoice.get());
        m.switchMode(SyncMode::dropbox, overwrite);
        if (overwrite) {
            EXPECT_EQ(entriesIn(otherFolder()), std::vector<LaunchEntry>{mine});
            EXPECT_FALSE(noticeFailed());
        } else {
            EXPECT_EQ(read(otherFolder() / "entries.json"), "{ damaged");
            EXPECT_TRUE(noticeFailed());
            // The refusal has to outlast the move: an ordinary edit afterwards saves the entries,
            // and that save must not reach the damaged file either.
            m.upsert(entry("Later"));
            EXPECT_EQ(read(otherFolder() / "entries.json"), "{ damaged");
        }
    }
}

TEST_F(PlaceTest, AFileThatHasNotArrivedIsNeverWrittenAndTheMoveSaysSo) {
    write(Store::placeholder(otherFolder() / "entries.json"), "");
    AppModel& m = withLocalSettings();
    m.setPlace(SharedPlace::folder, otherFolder());
    ASSERT_TRUE(m.askSyncChoice.get());
    // Even the explicit overwrite is refused here, unlike for a damaged file: the placeholder says
    // that a real file exists whose content is not known yet.
    m.switchMode(SyncMode::dropbox, true);
    EXPECT_FALSE(fs::exists(otherFolder() / "entries.json"));
    EXPECT_TRUE(noticeFailed());
    // rfind from position 0 can match only at the start, so a result of 0 means that the notice
    // begins with this text.
    EXPECT_EQ(noticeText().rfind("ランチャーの設定を書き込めませんでした（", 0), 0u) << noticeText();
}

TEST_F(PlaceTest, WriteFailuresNameWhatWasNotWritten) {
    // A plain file at the folder's path makes each write below it fail, so all four kinds must
    // turn up in one notice.
    write(otherFolder(), "a file where the folder should be");
    AppModel& m = withLocalSettings();
    m.setPlace(SharedPlace::folder, otherFolder());
    EXPECT_TRUE(noticeFailed());
    const std::string text = noticeText();
    for (const char* kind : {"キーの割り当て", "ウインドウの設定", "プレゼンの設定", "ランチャーの設定"})
        EXPECT_NE(text.find(kind), std::string::npos) << kind << " in " << text;
    EXPECT_NE(text.find("を書き込めませんでした（"), std::string::npos);
}

TEST_F(PlaceTest, BackOnThisMacMissingFilesAreFilledAndExistingOnesRead) {
    useSharedMode();
    writeEntries(iCloudFolder(), {theirs});
    writeRules(iCloudFolder(), {theirRule});
    // Rules exist in the local folder and entries do not, so one move back shows both outcomes:
    // the rules are read from the file, while the entries the model holds are written out.
    RemapRule localRule = keyRule(2, 13);
    writeRules(localFolder(), {localRule});
    AppModel& m = loaded();
    ASSERT_EQ(m.entries.get(), std::vector<LaunchEntry>{theirs});
    m.setPlace(SharedPlace::local, std::nullopt);
    EXPECT_EQ(m.syncMode.get(), SyncMode::local);
    EXPECT_EQ(m.currentPlace.get(), SharedPlace::local);
    EXPECT_EQ(m.rules.get(), std::vector<RemapRule>{localRule});
    EXPECT_EQ(entriesIn(localFolder()), std::vector<LaunchEntry>{theirs});
    EXPECT_EQ(m.entries.get(), std::vector<LaunchEntry>{theirs});
    EXPECT_TRUE(fs::exists(localFolder() / WindowSettings::fileName));
    // The notice that names a shared place must not appear for a move back; having no notice at
    // all is fine as well.
    EXPECT_FALSE(m.notice.get() && m.notice.get()->text.find("置きました") != std::string::npos);
}

TEST_F(PlaceTest, TheSameFolderChangesNothingAndAnotherOneMovesAgain) {
    AppModel& m = withLocalSettings();
    m.setPlace(SharedPlace::folder, otherFolder());
    ASSERT_EQ(m.syncMode.get(), SyncMode::dropbox);
    // Cleared so that a second move to the same folder would give itself away by its notice.
    m.notice.set(std::nullopt);
    m.setPlace(SharedPlace::folder, otherFolder());
    EXPECT_EQ(m.notice.get(), std::nullopt);
    m.setPlace(SharedPlace::iCloud, std::nullopt);
    EXPECT_EQ(m.currentPlace.get(), SharedPlace::iCloud);
    EXPECT_EQ(entriesIn(iCloudFolder()), std::vector<LaunchEntry>{mine});
}

} // namespace
} // namespace varnok::testing
