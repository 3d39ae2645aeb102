// The model's side of the settings backup on the simulated desktop: what it gathers, what applying
// a backup changes (and what it leaves), and an import and an export through the scripted panels.

#include "support/AppModelFixture.h"
#include "base/Files.h"
#include "macro/MacrosFile.h"

#include <cmath>

namespace varnok::testing {
namespace {

// Adds the two folders that a backup touches and one incoming backup. The machine is named
// "Studio" and the backup "Office", so the two sources can be told apart.
class BackupModelTest : public ModelFixture {
public:
    BackupModelTest() { services.host.setMachineName("Studio"); }
    fs::path images() const { return localFolder() / "マクロの画像"; }
    fs::path safety() const { return SettingsBackup::safetyFolder(*store); }
    // Each list holds one item, enough to see that it replaced what the model had.
    SettingsBackup::Content incoming() {
        SettingsBackup::Content c;
        c.version = "0.1";
        c.mac = "Office";
        c.entries = {entry("New")};
        c.rules = {keyRule(1, 2)};
        c.palettes = {KeyPalette::make("P")};
        c.macros = {Macro::make("M")};
        // Just "ok.png" may be written. The others would leave the folder, make a hidden file, or
        // have no name at all.
        c.images = {{"ok.png", "PNG"}, {"../outside.png", "X"}, {".hidden", "X"}, {"", "X"}};
        return c;
    }
};

TEST_F(BackupModelTest, GatheringTakesEveryListAndTheImages) {
    AppModel& m = loaded();
    m.setEntries({entry("A")}, "x");
    m.macros.set({Macro::make("M")});
    write(images() / "a.png", "A");
    // A hidden file next to the image, which the gathered map below must not contain.
    write(images() / ".b.png", "B");
    const auto c = m.backupContent();
    EXPECT_EQ(c.app, "Varnok");
    EXPECT_EQ(c.mac, "Studio");
    // The time is kept in whole seconds, so the clock's fraction is cut off before comparing.
    EXPECT_EQ(c.madeAt, std::floor(clock.now()));
    EXPECT_EQ(c.entries, m.entries.get());
    EXPECT_EQ(c.macros, m.macros.get());
    EXPECT_EQ(c.images, (std::map<std::string, std::string>{{"a.png", "A"}}));
    EXPECT_EQ(c.window, m.windowSettings.get());
    EXPECT_EQ(c.present, m.presentSettings.get());
}

TEST_F(BackupModelTest, ApplyingReplacesTheListsAndUndoBringsTheEntriesBack) {
    AppModel& m = loaded();
    m.setEntries({entry("Old")}, "x");
    const auto before = m.entries.get();
    const WindowSettings window = m.windowSettings.get();
    SettingsBackup::Content c = incoming();
    // Move and resize are both on with the same modifiers. The lists must still be applied, and
    // the window settings stay as they were.
    WindowSettings clash;
    clash.move = clash.resize = true;
    clash.resizeMods = clash.moveMods;   // a problem: left out without a word
    c.window = clash;
    // Cleared first, so that a notice seen after the call can only come from applyBackup.
    m.notice.set(std::nullopt);
    EXPECT_TRUE(m.applyBackup(c));
    EXPECT_EQ(m.entries.get(), c.entries);
    EXPECT_EQ(m.rules.get(), c.rules);
    EXPECT_EQ(m.palettes.get(), c.palettes);
    // Read back from the file and not from the model, because the point is that the macros are
    // already on disk.
    EXPECT_EQ(loadMacros(*store, localFolder() / "macros.json").value, c.macros);   // written at once
    EXPECT_EQ(m.windowSettings.get(), window);
    EXPECT_EQ(m.notice.get(), std::nullopt);
    EXPECT_EQ(readFile(images() / "ok.png"), "PNG");
    // "../outside.png" taken from the images folder would land here, one level up.
    EXPECT_FALSE(fs::exists(localFolder() / "outside.png"));
    EXPECT_FALSE(fs::exists(images() / ".hidden"));

    EXPECT_EQ(m.undoManager().undoActionName(), "設定の読み込み");
    m.undoManager().undo();
    EXPECT_EQ(m.entries.get(), before);
}

// The images folder is a link to a folder elsewhere. Nothing may be written through it, and the
// log has to mention the link.
TEST_F(BackupModelTest, TheImagesFolderThatIsALinkGetsNoImage) {
    useSharedMode();
    const fs::path canary = root / "canary";
    write(canary / "keep.png", "canary");
    fs::create_directories(sharedFolder());
    fs::create_directory_symlink(canary, sharedFolder() / "マクロの画像");
    AppModel& m = loaded();
    m.applyBackup(incoming());
    // One entry means that "keep.png" is still alone; the next line checks that its content was
    // not replaced either.
    EXPECT_EQ(std::distance(fs::directory_iterator(canary), fs::directory_iterator()), 1);
    EXPECT_EQ(readFile(canary / "keep.png"), "canary");
    const auto lines = services.log.lines();
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& l) { return l.find("リンク") != std::string::npos; }));
}

TEST_F(BackupModelTest, AListThatCouldNotBeWrittenIsNotCalledRead) {
    AppModel& m = loaded();
    fs::remove(localFolder() / "remap-rules.json");
    // A folder with something in it stands where the rules file belongs, so the file can be
    // neither opened for writing nor moved into place.
    fs::create_directories(localFolder() / "remap-rules.json" / "in-the-way");
    EXPECT_FALSE(m.applyBackup(incoming()));
    EXPECT_TRUE(noticeFailed());
}

TEST_F(BackupModelTest, AnImportAndAnExportThroughThePanels) {
    AppModel& m = loaded();
    m.setEntries({entry("Old")}, "x");
    const fs::path file = root / "in.varnokbackup";
    write(file, SettingsBackup::encode(incoming()));
    // The answer is queued before the call, since the import asks for its file while it runs.
    dialogs.openAnswers.push_back(std::vector<fs::path>{file});
    m.importSettings();
    ASSERT_EQ(dialogs.alerts.size(), 1u);
    EXPECT_EQ(m.entries.get().at(0).title, "New");
    EXPECT_FALSE(noticeFailed());
    // rfind with position 0 looks at the start alone, so this tests a prefix and leaves the rest
    // of the text open.
    EXPECT_EQ(noticeText().rfind("設定を読み込みました（", 0), 0u) << noticeText();
    ASSERT_TRUE(fs::is_directory(safety()));
    const auto copy = fs::directory_iterator(safety())->path();
    // The safety copy holds "Old", which shows that it was made before the import replaced the
    // entries.
    EXPECT_EQ(SettingsBackup::decode(readFile(copy)).entries.at(0).title, "Old");

    dialogs.saveAnswers.push_back(root / "out.varnokbackup");
    m.exportSettings();
    // The exported file is decoded again, so this covers the way out and back and not the file's
    // exact bytes.
    EXPECT_EQ(SettingsBackup::decode(readFile(root / "out.varnokbackup")).entries, m.entries.get());

    m.revealSafetyFolder();
    ASSERT_FALSE(desktop.workspace.openedURLs.empty());
    EXPECT_EQ(desktop.workspace.openedURLs.back(), safety().string());
}

} // namespace
} // namespace varnok::testing
