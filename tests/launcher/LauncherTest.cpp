/*
 * Exercises Launcher on a virtual desktop whose clock and applications the tests control. The
 * completion runs before launch() returns when the application is missing or a running one just
 * comes forward, and later when something has to be opened; the launch() helper reports which of
 * the two happened. After a later completion, tests run the clock until idle before reading the
 * failure or the frontmost application. Notes in the desktop's journal tell a plain activation
 * from an open. The last two tests need no desktop and check belongs() and the path helpers
 * directly.
 */
#include "launcher/Launcher.h"

#include "keyboard/DesktopFixture.h"

namespace varnok {
namespace {

using platform::RunningApp;

class LauncherTest : public testing::DesktopFixture {
protected:
    LauncherTest() : launcher(platform) {
        notes = &app("com.example.Notes", "Notes");
    }

    platform::VirtualApp& app(const std::string& id, const std::string& name) { return installApp(id, name); }

    LaunchEntry entryFor(const platform::VirtualApp& a) {
        return LaunchEntry::make(a.info.name, a.info.location.string(), a.info.bundleID);
    }

    // Launches and reports whether the completion ran before launch() returned.
    bool launch(const LaunchEntry& entry) {
        // Cleared on each call, so a test that launches in a loop never reads the previous result.
        done = false;
        failure.reset();
        // The completion can run after this helper has returned, so it writes to members and not
        // to locals.
        launcher.launch(entry, [this](const std::optional<Launcher::Failure>& f) {
            EXPECT_FALSE(done) << "completion called twice";
            done = true;
            failure = f;
        });
        return done;
    }

    std::vector<std::string> workspaceNotes() const {
        // Keeps just the notes, in journal order, so a test can look for "open:" followed by a
        // bundle identifier.
        std::vector<std::string> out;
        for (const auto& h : desktop.journal)
            if (h.kind == platform::Happening::Kind::note) out.push_back(h.text);
        return out;
    }
    std::string front() const {
        auto f = desktop.workspace.frontmostApplication();
        return f ? f->bundleID : "";
    }

    Launcher launcher;
    platform::VirtualApp* notes = nullptr;
    bool done = false;
    std::optional<Launcher::Failure> failure;
};

TEST_F(LauncherTest, MissingApplicationFailsAtOnceAndOpensNothing) {
    // Neither the path nor the identifier is installed, so both ways of finding the application
    // fail.
    LaunchEntry entry = LaunchEntry::make("Gone", (root / "Applications/Gone.app").string(), "com.example.Gone");
    // Drops what the setup may have logged, so that a note found below comes from this launch.
    desktop.journal.clear();
    EXPECT_TRUE(launch(entry));
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->kind, Launcher::Failure::Kind::missingApp);
    EXPECT_EQ(failure->description(), "「Gone」が見つかりません。アプリを移動したか、削除した可能性があります。");
    EXPECT_TRUE(workspaceNotes().empty());
}

TEST_F(LauncherTest, MovedApplicationIsFoundByItsBundleIdentifier) {
    LaunchEntry entry = entryFor(*notes);
    // The stored path is stale and the identifier still matches, so the launch has to succeed
    // through the identifier.
    entry.appPath = (root / "Old/Notes.app").string();
    EXPECT_FALSE(launch(entry));
    clock.runUntilIdle();
    EXPECT_EQ(failure, std::nullopt);
    EXPECT_EQ(front(), "com.example.Notes");
}

TEST_F(LauncherTest, TildeFileOpensBelowHomeWhetherRunningOrNot) {
    for (bool running : {false, true}) {
        if (running) desktop.workspace.launchNow("com.example.Notes", false);
        // Both rounds use the same virtual application, so the files of the first round must go.
        notes->openedFiles.clear();
        LaunchEntry entry = entryFor(*notes);
        entry.openPath = "~/Documents/To do.txt";
        EXPECT_FALSE(launch(entry));
        clock.runUntilIdle();
        EXPECT_TRUE(done);
        EXPECT_EQ(failure, std::nullopt);
        // The application receives a file URL with the tilde replaced by the home folder and the
        // space in "To do.txt" written as %20.
        EXPECT_EQ(notes->openedFiles,
                  std::vector<std::string>{Launcher::fileURL(services.files.homeFolder() / "Documents/To do.txt")})
            << "running " << running;
        EXPECT_EQ(front(), "com.example.Notes");
    }
}

TEST_F(LauncherTest, RunningApplicationComesForwardWithoutReopening) {
    desktop.workspace.launchNow("com.example.Notes", false);
    LaunchEntry entry = entryFor(*notes);
    // With no window to reopen and no file to open, activation is all that is left, so the
    // completion runs at once.
    entry.reopenWindow = false;
    entry.openPath = "";
    desktop.journal.clear();
    EXPECT_TRUE(launch(entry));
    EXPECT_EQ(failure, std::nullopt);
    EXPECT_EQ(front(), "com.example.Notes");
    // rfind with position 0 matches only at the start of the note, so this rejects every note that
    // begins with "open:".
    for (const std::string& n : workspaceNotes()) EXPECT_EQ(n.rfind("open:", 0), std::string::npos) << n;
}

TEST_F(LauncherTest, ReopenWindowOpensAgainThenActivates) {
    desktop.workspace.launchNow("com.example.Notes", false);
    desktop.journal.clear();
    EXPECT_FALSE(launch(entryFor(*notes)));
    clock.runUntilIdle();
    EXPECT_TRUE(done);
    EXPECT_EQ(failure, std::nullopt);
    auto log = workspaceNotes();
    ASSERT_FALSE(log.empty());
    // The open has to be the first note, although the application was already running.
    EXPECT_EQ(log.front(), "open:com.example.Notes");
    EXPECT_EQ(front(), "com.example.Notes");
}

TEST_F(LauncherTest, RefusedActivationFallsBackToOpening) {
    desktop.workspace.launchNow("com.example.Notes", false);
    // The refusal turns a launch that would finish at once into an open, so the completion now
    // comes later.
    notes->refusesActivation = true;
    LaunchEntry entry = entryFor(*notes);
    entry.reopenWindow = false;
    EXPECT_FALSE(launch(entry));
    clock.runUntilIdle();
    EXPECT_EQ(failure, std::nullopt);
    auto log = workspaceNotes();
    EXPECT_NE(std::find(log.begin(), log.end(), "open:com.example.Notes"), log.end());
}

TEST_F(LauncherTest, WorkspaceErrorIsReportedWithItsText) {
    notes->launchError = "起動できません";
    EXPECT_FALSE(launch(entryFor(*notes)));
    clock.runUntilIdle();
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->kind, Launcher::Failure::Kind::open);
    EXPECT_EQ(failure->description(), "「Notes」を開けませんでした（起動できません）。");
}

TEST(LauncherBelongsTest, ByBundleIdentifierElseByLocation) {
    const std::filesystem::path appURL = "/Applications/Notes.app";
    LaunchEntry withID = LaunchEntry::make("Notes", appURL.string(), "com.example.Notes");
    LaunchEntry withoutID = LaunchEntry::make("Notes", appURL.string(), std::nullopt);
    struct Case {
        const char* name;
        RunningApp app;
        bool withID;
        bool withoutID;
    };
    // An entry with an identifier is matched by that alone: the same path with an empty identifier
    // does not belong. An entry without one compares locations after normalising, so a trailing
    // slash or "/./" makes no difference, and an empty location matches nothing.
    const Case cases[] = {
        {"same id elsewhere", {"com.example.Notes", "Notes", "/Other/Notes.app", 1}, true, false},
        {"same place", {"com.example.Notes", "Notes", "/Applications/Notes.app/", 2}, true, true},
        {"unnormalised place", {"", "Notes", "/Applications/./Notes.app", 3}, false, true},
        {"copy at another path", {"", "Notes", "/Users/me/Notes.app", 4}, false, false},
        {"no id, no place", {"", "Notes", "", 5}, false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Launcher::belongs(c.app, withID, appURL), c.withID) << c.name;
        EXPECT_EQ(Launcher::belongs(c.app, withoutID, appURL), c.withoutID) << c.name;
    }
}

TEST(LauncherTildeTest, OnlyALeadingTildeIsHome) {
    const std::filesystem::path home = "/Users/me";
    EXPECT_EQ(Launcher::expandTilde("~", home), home);
    EXPECT_EQ(Launcher::expandTilde("~/a/b.txt", home), "/Users/me/a/b.txt");
    // A tilde inside the path is an ordinary character and stays.
    EXPECT_EQ(Launcher::expandTilde("/tmp/~/x", home), "/tmp/~/x");
    // Escaping works on UTF-8 bytes, so ç becomes the two escapes %C3%A7, while the slashes are
    // kept.
    EXPECT_EQ(Launcher::fileURL("/a b/ç.txt"), "file:///a%20b/%C3%A7.txt");
}

} // namespace
} // namespace varnok
