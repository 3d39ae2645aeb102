// The update window's model on the virtual clock: its phases from the download's reports, the
// release notes it reads, what its buttons store and open, and closing in flight.

#include "update/UpdateModel.h"
#include "update/UpdateRecords.h"

#include "support/TempFolder.h"

#include "base/VirtualClock.h"
#include "platform/virtual/VirtualBundleInfo.h"
#include "platform/virtual/VirtualHttp.h"
#include "platform/virtual/VirtualSystemLog.h"
#include "platform/virtual/VirtualUserDefaults.h"

#include <gtest/gtest.h>

#include <fstream>

namespace varnok::UpdatePrompt {
namespace {

using UpdateInstaller::DownloadCallbacks;
using UpdateInstaller::Failure;
using UpdateInstaller::Result;

// Two versions, one dated in Japanese with full-width brackets, one in plain digits. For an update
// from 1.2.0 to 1.3.0 only the first belongs in the window, and its item is expected without the
// asterisks.
const char* const modelNotes = "# 改定履歴\n\n## 1.3.0（2026年12月10日）\n- **大きな**変更\n\n## 1.2.0 (2026-11-01)\n- `小さな`直し\n";

// The services around the model are replaced by lambdas that note each call in a member. A test
// plays the download itself by calling the stored callbacks in the order it wants, so no archive
// is fetched; the notes test is the one that moves the clock.
class UpdateModelTest : public ::testing::Test {
protected:
    VirtualClock clock;
    platform::VirtualHttp http{clock};
    platform::VirtualSystemLog log;
    platform::VirtualBundleInfo bundle;
    platform::VirtualUserDefaults defaults{bundle};
    bool replaceable = true;
    bool keyed = true;
    // The task of the latest download. It starts out as an unused one so that it is never null,
    // and each install that downloads replaces it.
    std::shared_ptr<UpdateInstaller::Task> task = std::make_shared<UpdateInstaller::Task>();
    // Those of the latest download: a second install overwrites them, so a test that needs the
    // earlier ones keeps a copy.
    DownloadCallbacks callbacks;
    int downloads = 0;
    std::vector<std::pair<std::filesystem::path, bool>> replaced;
    // Empty: the swap can go ahead. A text is the reason it can't, which the window is to show as
    // the detail.
    std::optional<std::string> replaceError;
    int terminated = 0;
    std::vector<std::optional<Url>> opened;
    int closed = 0;

    // replaceable is read whenever the model asks, but keyed is copied here, so a test has to set
    // it before calling make. The counters belong to the fixture and add up over all models of a
    // test.
    std::shared_ptr<UpdateModel> make(Feed feed, std::optional<Source> source = std::nullopt, Phase phase = Phase::offer) {
        UpdateModelServices s{clock, &http, defaults, log};
        s.canReplace = [this] { return replaceable; };
        s.hasReleaseKey = keyed;
        // Gives the model a fresh task and keeps a second reference, so a test can still ask
        // whether it was cancelled when the model is gone.
        s.download = [this](const Feed&, DownloadCallbacks c) {
            ++downloads;
            callbacks = std::move(c);
            task = std::make_shared<UpdateInstaller::Task>();
            return task;
        };
        s.replaceAfterQuit = [this](const std::filesystem::path& p, bool relaunch) {
            replaced.emplace_back(p, relaunch);
            return replaceError;
        };
        s.terminate = [this] { ++terminated; };
        s.openPage = [this](const std::optional<Url>& page) { opened.push_back(page); };
        auto model = std::make_shared<UpdateModel>(s, "Varnok", "1.2.0", std::move(feed), std::move(source), phase);
        model->onClose = [this] { ++closed; };
        return model;
    }
    // The page is there even without an archive, as that is where install goes when it can't
    // download.
    static Feed offered(bool withZip = true) {
        Feed f;
        f.version = "1.3.0";
        f.page = Url::parse("https://example.com/apps/varnok/");
        if (withZip) f.zip = Url::parse("https://example.com/apps/varnok/Varnok-1.3.0.zip");
        return f;
    }
};

// The phase turns to downloading with zeros before the first report, and to installing when the
// verification starts. A path as the result asks for the swap, with a relaunch, and only then
// quits the app; by that time the model has let go of its task.
TEST_F(UpdateModelTest, InstallFollowsTheReportsThenQuitsForTheSwap) {
    auto model = make(offered());
    ASSERT_TRUE(model->canInstall());
    model->install();
    EXPECT_EQ(*model->phase, PhaseState::downloading(0, 0, 0));
    callbacks.progress(0.5, 50, 100);
    EXPECT_EQ(*model->phase, PhaseState::downloading(0.5, 50, 100));
    // A report without a known size. The model doesn't work out 70 against the earlier 100, nor
    // does it keep the higher fraction of 0.5.
    callbacks.progress(0, 70, 0);
    EXPECT_EQ(*model->phase, PhaseState::downloading(0, 70, 0)) << "stored as it came";
    callbacks.verifying();
    EXPECT_EQ(model->phase->phase, Phase::installing);
    callbacks.completion(Result(std::filesystem::path("/tmp/update-x/x/Varnok")));
    ASSERT_EQ(replaced.size(), 1u);
    EXPECT_TRUE(replaced[0].second) << "relaunched";
    EXPECT_EQ(terminated, 1);
    EXPECT_FALSE(model->hasTask());
    EXPECT_EQ(log.lines().back(), "UpdatePrompt: 確認が通りました。終了して差し替えます: /tmp/update-x/x/Varnok");
}

// Covers both places where an install can fail: the download reports a Failure, or the archive
// passes and the swap returns an error. Either one ends in the failed phase with headline and
// detail.
TEST_F(UpdateModelTest, FailuresShowAndAreLogged) {
    auto model = make(offered());
    model->install();
    callbacks.completion(Result(Failure{"署名を確認できませんでした。", "違います"}));
    EXPECT_EQ(*model->phase, PhaseState::failed("署名を確認できませんでした。", "違います"));
    EXPECT_EQ(log.lines().back(), "UpdatePrompt: インストールできませんでした: 署名を確認できませんでした。 違います");

    replaceError = "sh: not found";
    // A new model, because the first one already stands at failed. Its install replaces callbacks,
    // so the completion below reaches this model alone.
    auto second = make(offered());
    second->install();
    callbacks.completion(Result(std::filesystem::path("/tmp/update-x/x/Varnok")));
    EXPECT_EQ(*second->phase, PhaseState::failed("アプリを差し替えられませんでした。", "sh: not found"));
    // After a failed swap the app has to keep running: quitting would take the message away with
    // nothing put in the app's place.
    EXPECT_EQ(terminated, 0);
}

// Takes away one condition at a time. Each time install opens the page and closes the window,
// leaving the phase at offer; blockedByMissingKey singles out the case where an archive and a
// place are there but the key is not.
TEST_F(UpdateModelTest, WithoutAnArchiveAPlaceOrAKeyInstallOpensThePage) {
    const struct {
        const char* name;
        bool zip, replaceable, keyed, blockedByKey;
    } cases[] = {
        {"no archive", false, true, true, false},
        {"not replaceable", true, false, true, false},
        {"no release key", true, true, false, true},
    };
    for (const auto& c : cases) {
        replaceable = c.replaceable;
        keyed = c.keyed;
        opened.clear();
        closed = 0;
        auto model = make(offered(c.zip));
        EXPECT_FALSE(model->canInstall()) << c.name;
        EXPECT_EQ(model->blockedByMissingKey(), c.blockedByKey) << c.name;
        model->install();
        // Not reset between cases, since it has to stay 0 through all of them.
        EXPECT_EQ(downloads, 0) << c.name;
        EXPECT_EQ(model->phase->phase, Phase::offer) << c.name;
        ASSERT_EQ(opened.size(), 1u) << c.name;
        EXPECT_EQ(opened[0], offered().page) << c.name;
        EXPECT_EQ(closed, 1) << c.name;
    }
}

// Closing during the download and closing during the verification are treated alike: the task is
// cancelled and the model returns to offer, ready for another install.
TEST_F(UpdateModelTest, ClosingWhileDownloadingOrVerifyingCancels) {
    for (const bool verifying : {false, true}) {
        auto model = make(offered());
        model->install();
        if (verifying) callbacks.verifying();
        // Holds on to this run's task, whatever the member is set to later.
        auto running = task;
        model->windowClosing();
        EXPECT_TRUE(running->cancelled()) << verifying;
        EXPECT_EQ(model->phase->phase, Phase::offer) << verifying;
        EXPECT_FALSE(model->hasTask());
    }
    // Cancelled, a new install starts a new task.
    auto model = make(offered());
    model->install();
    model->cancelDownload();
    model->install();
    // Two downloads from the loop and two here make four. The last one shows that cancelDownload
    // leaves the model able to install again.
    EXPECT_EQ(downloads, 4);
}

// The copied callbacks play a download that reports after its window has gone. Dropping the model
// cancels the task, and a late success must not start a swap nobody is waiting for.
TEST_F(UpdateModelTest, AReportAfterTheModelIsGoneChangesNothing) {
    auto model = make(offered());
    model->install();
    auto late = callbacks;
    model.reset();
    late.progress(0.5, 1, 2);
    late.completion(Result(std::filesystem::path("/tmp/update-x/x/Varnok")));
    EXPECT_TRUE(replaced.empty());
    EXPECT_TRUE(task->cancelled());
}

// The automatic install setting is stored as soon as it is set, without a button. skip and later
// both close the window without opening a page; only skip is checked for a stored version.
TEST_F(UpdateModelTest, ButtonsStoreAndOpen) {
    auto model = make(offered());
    model->autoInstall.set(true);
    EXPECT_TRUE(autoInstall(defaults)) << "stored at once";
    model->skip();
    EXPECT_TRUE(isSkipped(defaults, "1.3.0"));
    EXPECT_EQ(closed, 1);
    model->later();
    EXPECT_EQ(closed, 2);
    EXPECT_TRUE(opened.empty());

    // A portal has no page address, so openPage passes on an empty one and still closes the
    // window. closed reaches 3 because both models count into the same member.
    auto portal = make(Feed{"1.3.0"}, Source::portal("varnok"));
    EXPECT_FALSE(portal->pageURL());
    portal->openPage();
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_FALSE(opened[0]);
    EXPECT_EQ(closed, 3);
    // A feed without a page of its own falls back to the folder of the address it came from.
    EXPECT_EQ(make(Feed{"1.3.0"}, Source::remote("https://example.com/apps/varnok/version.json"))->pageURL()->text(),
              "https://example.com/apps/varnok/");
}

TEST_F(UpdateModelTest, NotesFromTheWebOrAFile) {
    const std::string notesURL = "https://example.com/apps/varnok/notes.md";
    testing::TempFolder temp{"varnok-notes"};
    std::ofstream(temp / "改定履歴.md") << modelNotes;
    // The bytes FF and FE never occur in UTF-8. The heading above them is well formed, so it is
    // the encoding alone that leaves the list empty.
    std::ofstream(temp / "bad.md") << "## 1.3.0\n- \xff\xfe\n";
    const struct {
        const char* name;
        std::string url;
        // 0 marks the file cases, for which nothing is published.
        int status;
        std::size_t count;
    } cases[] = {
        {"web", notesURL, 200, 1},
        {"web 404", notesURL, 404, 0},
        {"unreachable", "https://example.com/none.md", 200, 0},
        {"plain http", "http://example.com/apps/varnok/notes.md", 200, 0},
        {"file", "file://" + (temp / "改定履歴.md").string(), 0, 1},
        {"not UTF-8", "file://" + (temp / "bad.md").string(), 0, 0},
        {"missing file", "file://" + (temp / "none.md").string(), 0, 0},
    };
    for (const auto& c : cases) {
        http.routes.clear();
        if (c.status) {
            platform::VirtualHttp::Route route;
            route.status = c.status;
            route.body = modelNotes;
            http.routes[notesURL] = route;
            // The plain http address would answer with good notes, so the empty list in that case
            // comes from refusing the scheme and not from a missing route.
            http.routes["http://example.com/apps/varnok/notes.md"] = route;
        }
        Feed feed = offered();
        feed.notes = Url::parse(c.url);
        auto model = make(feed);
        int loaded = 0;
        model->loadNotes([&] { ++loaded; });
        // Holds for files and refused addresses too: with a notes address set, the end is not
        // reported within the call but once the clock moves.
        EXPECT_FALSE(*model->notesLoaded) << c.name;
        clock.advance(1);
        // Failure counts as loaded as well, with an empty list and the callback called once, so a
        // window waiting for the notes doesn't wait forever.
        EXPECT_TRUE(*model->notesLoaded) << c.name;
        EXPECT_EQ(loaded, 1) << c.name;
        ASSERT_EQ(model->notes->size(), c.count) << c.name;
        if (c.count) {
            EXPECT_EQ((*model->notes)[0].version, "1.3.0");
            EXPECT_EQ((*model->notes)[0].items, std::vector<std::string>{"大きな変更"});
        }
    }
    auto none = make(offered());
    // Called without a callback, which has to be allowed, and without moving the clock afterwards.
    none->loadNotes();
    EXPECT_TRUE(*none->notesLoaded) << "no notes address: loaded at once";
}

} // namespace
} // namespace varnok::UpdatePrompt
