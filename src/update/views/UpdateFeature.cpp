/*
 * Connects the shell's update calls with the check, the download and the window. One hooks object
 * takes the calls, passes them to any hooks that were plugged in earlier, and runs checks through
 * an UpdateCenter kept per version. The center calls back into show, which builds an UpdateModel
 * from modelServices and puts a window over it. The center, the model and the after-quit part get
 * functions that lead back to the same few methods here, so appName_ and version_ must be set
 * before a check or a window starts. Environment variables turn a launch into a test or a snapshot
 * run.
 */
#include "update/views/UpdateFeature.h"

#include "update/AfterQuit.h"
#include "update/Signature.h"
#include "update/UpdateCenter.h"
#include "update/UpdateModel.h"
#include "update/UpdateRecords.h"
#include "update/views/UpdateWindow.h"

#include "app/AppInfo.h"
#include "app/Core.h"
#include "base/L10n.h"
#include "base/Scheduler.h"
#include "look/SnapshotPicture.h"
#include "look/Theme.h"
#include "platform/BundleInfo.h"
#include "platform/Dialogs.h"
#include "platform/Environment.h"
#include "platform/FileInfo.h"
#include "platform/FileSystem.h"
#include "platform/Platform.h"
#include "platform/Processes.h"
#include "platform/SystemLog.h"
#include "platform/Workspace.h"
#include "platform/qt/QtHost.h"

#include <QApplication>
#include <QImage>


#include <memory>


namespace varnok::UpdateFeature {

namespace {

using namespace UpdatePrompt;
namespace fs = std::filesystem;

constexpr int offscreen = -10000;

// Used for both UPDATE_PROMPT_SNAPSHOT_PHASE and the snapshot modes. An unknown name gives
// nothing, and the callers then leave the model in the phase it already has. "offer-unsigned" is
// not known here, so drawSample turns it into "offer" first.
std::optional<Phase> phaseNamed(const std::string& name) {
    if (name == "offer") return Phase::offer;
    if (name == "downloading") return Phase::downloading;
    if (name == "installing") return Phase::installing;
    if (name == "failed") return Phase::failed;
    if (name == "uptodate") return Phase::upToDate;
    if (name == "checkfailed") return Phase::checkFailed;
    if (name == "notpublished") return Phase::notPublished;
    return std::nullopt;
}

// The sample values a snapshot shows in each phase.
void setSample(UpdateModel& model, Phase phase) {
    // The bar takes 0.56 as it stands, while the text below it is made from the byte counts and
    // reads "3.1 MB / 5.6 MB".
    if (phase == Phase::downloading) model.phase.set(PhaseState::downloading(0.56, 3'100'000, 5'600'000));
    else if (phase == Phase::failed)
        model.phase.set(PhaseState::failed(
            L("署名を確認できませんでした。"),
            L("ダウンロードしたものが、開発元の署名と一致しません。ダウンロードページから、もう一度インストールしてください。")));
    else model.phase.set(PhaseState::of(phase));
}

// Draws the window off every display once it has laid out, then hands the picture on.
void drawWindow(Scheduler& scheduler, std::shared_ptr<UpdateWindow> window, std::function<void(const QImage&)> done) {
    // Moved before it is shown, so it does not flash up on a display, and shown without
    // activating, so the program in front keeps the focus.
    window->move(offscreen, offscreen);
    window->setAttribute(Qt::WA_ShowWithoutActivating);
    window->show();
    // The waiting function shares ownership of the window. The callers let go of theirs on return,
    // so without this capture the window would be gone before the picture is taken.
    scheduler.after(0.8, [window, done = std::move(done)] { done(window->grab().toImage()); });
}

// Functions handed to the center, the after-quit part, the models and the snapshot modes capture a
// bare this, so the object has to outlive them. It owns the first two itself, and the plug's owner
// keeps it alive for the modes.
class UpdateCenterHooks final : public UpdateHooks {
public:
    UpdateCenterHooks(Core& core, UpdateHooks* others) : core_(core), others_(others) {
        const platform::Platform& p = core.platform();
        UpdateInstaller::AfterQuitServices s{*p.scheduler, *p.processes, *p.bundle, *p.env, *p.log, *p.defaults};
        s.pid = p.processes->ownId();
        s.home = p.files->homeFolder();
        s.trash = p.files->trashFolder();
        s.environment = UpdateInstaller::scriptEnvironment(p.processes->ownEnvironment());
        // Resolved when it is called: version_ is still empty here, and download reads it for the
        // checks on the new version.
        s.download = [this](const Feed& feed, UpdateInstaller::DownloadCallbacks callbacks) {
            return download(feed, std::move(callbacks));
        };
        s.terminate = [this] { terminate(); };
        afterQuit_ = std::make_unique<UpdateInstaller::AfterQuit>(std::move(s));
    }

    // Members are destroyed in reverse order, which would take the strings and the tint before the
    // window. Dropping the window by hand first lets its teardown find the rest of the object
    // whole.
    ~UpdateCenterHooks() override { window_.reset(); }

    // UpdateHooks
    bool beginLaunch() override {
        // Asked first and remembered, so that the answer of the other hooks counts on both ways
        // out, even when this program does not run from an install folder.
        const bool othersStop = others_ && others_->beginLaunch();
        const platform::Platform& p = core_.platform();
        if (!p.bundle->installFolder()) {
            // A developer's line: a build tree says it at every start.
            p.log->journal("UpdatePrompt: インストール先のフォルダ（Info.json のあるフォルダ）から動いていないので、アップデートしません");
            return othersStop;
        }
        // Our own call stands on the left of the || on purpose: with othersStop first, a true
        // there would skip it, and the bookkeeping of this launch with it.
        return afterQuit_->beginLaunch([this](const std::string& version) { showCompleted(version); }) || othersStop;
    }
    void setTint(std::uint32_t light, std::uint32_t dark) override {
        if (others_) others_->setTint(light, dark);
        // Read when a window is made. One that is already open keeps the copy it was given.
        tint_ = Tint{light, dark};
    }
    void checkAtLaunch(const std::string& appName, const std::string& version, const Source& source) override {
        if (others_) others_->checkAtLaunch(appName, version, source);
        const platform::Platform& p = core_.platform();
        // The records go before anything below can read them. The snapshot comes before the
        // install folder test, so a build tree can be pictured although it makes no check at
        // launch.
        if (envIs("UPDATE_PROMPT_TEST_RESET", "1")) clearRecords(*p.defaults);
        if (snapshotting()) return snapshotAtLaunch(appName, version, source);
        if (!p.bundle->installFolder()) return;
        centerFor(appName, version).checkAtLaunch(effective(source));
    }
    void checkNow(const std::string& appName, const std::string& version, const Source& source) override {
        if (others_) others_->checkNow(appName, version, source);
        // Without the install folder test of checkAtLaunch, so a check by hand is passed on from a
        // build tree too.
        centerFor(appName, version).checkNow(effective(source));
    }
    void willTerminate() override {
        if (others_) others_->willTerminate();
        afterQuit_->willTerminate();
        // The window's download goes with it, its work folder too, before an end that takes
        // nothing down.
        window_.reset();
    }

    // Each name becomes a mode such as "update:offer-unsigned". The mode's first argument is
    // ignored, since the samples bring their own contents.
    std::vector<SnapshotMode> snapshotModes() {
        std::vector<SnapshotMode> modes;
        for (const char* name : {"offer", "offer-unsigned", "downloading", "installing", "failed", "uptodate",
                                 "checkfailed", "notpublished"}) {
            SnapshotMode mode;
            mode.name = std::string("update:") + name;
            mode.draw = [this, phase = std::string(name)](const std::string&, std::function<void(int)> finish) {
                drawSample(phase, std::move(finish));
            };
            modes.push_back(std::move(mode));
        }
        return modes;
    }

private:
    // An unset variable is false and the match is exact: for the switches compared with "1", a
    // value of "true" does not count.
    bool envIs(const char* name, const char* value) const {
        const auto v = core_.platform().env->get(name);
        return v && *v == value;
    }
    bool snapshotting() const {
        const auto v = core_.platform().env->get("UPDATE_PROMPT_SNAPSHOT");
        return v && !v->empty();
    }
    bool loopback() const { return envIs("UPDATE_PROMPT_TEST_LOOPBACK", "1"); }
    bool hasKey() const { return !publicKey().empty(); }

    // An unset variable, text that does not parse and an address without a scheme all give
    // nothing, and the real source stays in use.
    std::optional<Url> testFeed() const {
        const auto test = core_.platform().env->get("UPDATE_PROMPT_TEST_FEED");
        auto url = test ? Url::parse(*test) : std::nullopt;
        if (!url || url->scheme.empty()) return std::nullopt;
        return url;
    }

    // The test feed stands in for the source when it forms an address.
    Source effective(const Source& source) const {
        // Only a test address that is not a file replaces the source. A file goes round it,
        // through testFeedFile in readerServices, so the two methods together cover both kinds.
        if (const auto test = testFeed(); test && !test->isFile()) return Source::remote(test->text());
        return source;
    }

    FeedReaderServices readerServices() {
        const platform::Platform& p = core_.platform();
        FeedReaderServices s{*p.scheduler, *p.http, *p.log, loopback()};
        s.home = p.files->homeFolder();
        if (const auto test = testFeed(); test && test->isFile()) s.testFeedFile = test->decodedPath();
        return s;
    }

    // The center is kept from check to check and built anew only when the version differs, so what
    // it holds carries over. The snapshot and reset switches are read at that moment and stay
    // fixed for its life, while appName_ is refreshed at every call.
    UpdateCenter& centerFor(const std::string& appName, const std::string& version) {
        appName_ = appName;
        if (!center_ || version != version_) {
            version_ = version;
            UpdatePrompt::UpdateCenterHooks hooks;
            hooks.showWindow = [this](const Feed& feed, const std::optional<Source>& source, Phase phase) {
                show(feed, source, phase);
            };
            hooks.prepareForQuit = [this](const Feed& feed) { afterQuit_->prepareForQuit(feed); };
            // Without a release key nothing installs, so nothing is made ready silently either.
            hooks.canReplace = [this] { return hasKey() && afterQuit_->canReplaceRunningApp(); };
            hooks.snapshotting = snapshotting();
            hooks.resetRecords = envIs("UPDATE_PROMPT_TEST_RESET", "1");
            center_ = std::make_unique<UpdateCenter>(readerServices(), *core_.platform().defaults, std::move(hooks), version);
        }
        return *center_;
    }

    // Shared by the window's model and the after-quit part, so both hold a download to the same
    // expectations: this bundle's identifier, the running version, the feed's hash and the public
    // key.
    std::shared_ptr<UpdateInstaller::Task> download(const Feed& feed, UpdateInstaller::DownloadCallbacks callbacks) {
        const platform::Platform& p = core_.platform();
        UpdateInstaller::Expected expected;
        expected.bundleIdentifier = p.bundle->identifier();
        expected.currentVersion = version_;
        expected.sha256 = feed.sha256;
        expected.publicKey = std::string(publicKey());
        // A feed without a zip gets an empty task and not a null pointer. No transfer starts and
        // the callbacks are not called.
        if (!feed.zip) return std::make_shared<UpdateInstaller::Task>();
        return UpdateInstaller::download({*p.scheduler, *p.http, loopback()}, *feed.zip, std::move(expected),
                                         std::move(callbacks));
    }

    void terminate() {
        // The shell's own way to quit goes first and is looked up at each call. Qt's quit serves
        // when the shell has set none.
        if (const auto& quit = core_.shellLinks().terminate) quit();
        else QApplication::quit();
    }

    void openPage(const std::optional<Url>& page) {
        const platform::Platform& p = core_.platform();
        if (!page) return;
        // A web page opens as it is. A file address is taken as a folder: its newest zip is shown
        // in the file manager, and the address itself is opened when there is no zip or no file
        // manager service.
        if (!page->isFile()) {
            if (p.workspace) p.workspace->openURL(page->text());
            return;
        }
        if (const auto zip = newestZip(page->decodedPath()); zip && p.fileInfo) return p.fileInfo->showInFileManager(*zip);
        if (p.workspace) p.workspace->openURL(page->text());
    }

    UpdateModelServices modelServices() {
        const platform::Platform& p = core_.platform();
        UpdateModelServices s{*p.scheduler, p.http, *p.defaults, *p.log};
        // Leaves the key out, unlike the center's canReplace. The model gets the key as a flag of
        // its own, so the window can tell a missing key from a place that cannot be replaced.
        s.canReplace = [this] { return afterQuit_->canReplaceRunningApp(); };
        s.hasReleaseKey = hasKey();
        s.download = [this](const Feed& feed, UpdateInstaller::DownloadCallbacks callbacks) {
            return download(feed, std::move(callbacks));
        };
        s.replaceAfterQuit = [this](const fs::path& verified, bool relaunch) {
            return afterQuit_->replaceAfterQuit(verified, relaunch);
        };
        s.terminate = [this] { terminate(); };
        s.openPage = [this](const std::optional<Url>& page) { openPage(page); };
        s.noRelaunch = envIs("UPDATE_PROMPT_TEST_NO_RELAUNCH", "1");
        s.loopbackAllowed = loopback();
        s.home = p.files->homeFolder();
        return s;
    }

    void show(const Feed& feed, const std::optional<Source>& source, Phase phase) {
        // One window at a time; closing the last cancels what it was downloading.
        if (window_) window_->close();
        window_.reset();
        auto model = std::make_shared<UpdateModel>(modelServices(), appName_, version_, feed, source, phase);
        // A snapshot run leaves before window_ is set; its window belongs to the drawing functions
        // alone.
        if (snapshotting()) return snapshotAndQuit(model);
        window_ = std::make_unique<UpdateWindow>(model, tint_);
        UpdateWindow::setCurrent(window_.get());
        // The window's view is already watching the model, so notes that arrive later rebuild it.
        model->loadNotes();
        window_->show();
        platform::QtHost::raise(*window_);
        platform::QtHost::activate(*window_);
        if (envIs("UPDATE_PROMPT_TEST_ACTION", "install")) {
            // Held weakly, so a window closed within the half second takes its model along and no
            // install starts.
            std::weak_ptr<UpdateModel> weak = model;
            core_.platform().scheduler->after(0.5, [weak] {
                if (auto m = weak.lock()) m->install();
            });
        }
    }

    void showCompleted(const std::string& version) {
        const platform::Platform& p = core_.platform();
        if (!p.dialogs) return;
        platform::Alert alert;
        alert.style = platform::Alert::Style::informational;
        alert.title = L("アップデートが完了しました");
        alert.text = L("%@はバージョン %@ になりました。", AppInfo::name(*p.bundle), version);
        alert.buttons = {L("OK")};
        p.dialogs->alert(alert);
    }

    // The update module's own screenshot: the launch check fetches at once and draws its window.
    void snapshotAtLaunch(const std::string& appName, const std::string& version, const Source& source) {
        appName_ = appName;
        version_ = version;
        // When no feed comes back, one that carries the running version takes its place, so a
        // picture is still drawn and the run still ends.
        fetchChecked(readerServices(), effective(source), [this, version](std::optional<Feed> feed, bool) {
            show(feed.value_or(Feed{version}), std::nullopt, Phase::offer);
        });
    }

    void snapshotAndQuit(std::shared_ptr<UpdateModel> model) {
        const platform::Platform& p = core_.platform();
        const std::string path = p.env->get("UPDATE_PROMPT_SNAPSHOT").value_or("/dev/null");
        if (const auto phase = phaseNamed(p.env->get("UPDATE_PROMPT_SNAPSHOT_PHASE").value_or("offer")))
            if (*phase != Phase::offer) setSample(*model, *phase);
        // Any value other than "dark" forces the light look, and an unset variable leaves the look
        // alone. It has to be settled before the window is drawn.
        if (const auto look = p.env->get("UPDATE_PROMPT_APPEARANCE"))
            Theme::force(*look == "dark" ? Look::dark : Look::light);
        // The notes come first and the window after them, so the picture does not catch the
        // loading message. Quitting comes last, once the image is saved.
        model->loadNotes([this, model, path] {
            auto window = std::make_shared<UpdateWindow>(model, tint_);
            drawWindow(*core_.platform().scheduler, window, [this, window, path](const QImage& image) {
                image.save(QString::fromStdString(path), "PNG");
                core_.platform().log->write("UpdatePrompt: 検証用の画像を書きました: " + path);
                terminate();
            });
        });
    }

    // A snapshot mode: a sample offer of the next version over the program's own release notes.
    void drawSample(const std::string& name, std::function<void(int)> finish) {
        const platform::Platform& p = core_.platform();
        // The feed offers the program's own version. The phases marked older below pretend that
        // 0.38.0 is running, which makes this version the new one.
        Feed feed{std::string(AppInfo::version)};
        feed.page = Url::parse("https://example.com/apps/varnok/");
        feed.zip = Url::parse("https://example.com/apps/varnok/Varnok.zip");
        Url notes;
        notes.scheme = "file";
        notes.host = "";
        // A Url holds encoded text, which decodedPath turns back, and this file name is not ASCII.
        notes.path = percentEncoded((p.bundle->resourcesFolder() / "改定履歴.md").string(), "/");
        feed.notes = notes;
        UpdateModelServices s = modelServices();
        // The screens as a user of an installed, signed build sees them.
        s.canReplace = [] { return true; };
        s.hasReleaseKey = name != "offer-unsigned";
        // The sample has nothing to download with, so drawing it cannot start a transfer.
        s.download = nullptr;
        const std::string phaseName = name == "offer-unsigned" ? "offer" : name;
        // Up to date and the failed checks speak of the version that runs; the others of an older one.
        const bool older = phaseName == "offer" || phaseName == "downloading" || phaseName == "installing" ||
                           phaseName == "failed";
        auto model = std::make_shared<UpdateModel>(s, AppInfo::name(*p.bundle), older ? "0.38.0" : std::string(AppInfo::version),
                                                   feed, Source::remote("https://example.com/apps/varnok/version.json"),
                                                   Phase::offer);
        if (const auto phase = phaseNamed(phaseName); phase && *phase != Phase::offer) setSample(*model, *phase);
        model->loadNotes([this, model, finish = std::move(finish)]() mutable {
            // Uses a default Tint and not tint_, so the picture does not depend on whether setTint
            // has run.
            auto window = std::make_shared<UpdateWindow>(model, Tint{});
            drawWindow(*core_.platform().scheduler, window, [this, window, finish](const QImage& image) {
                // Reports the result of the writing and leaves the program running, where
                // snapshotAndQuit ends it.
                finish(writeSnapshotPicture(image, core_.platform().env));
            });
        });
    }

    Core& core_;
    // Not owned, and null when no other hooks were there first.
    UpdateHooks* others_;
    std::unique_ptr<UpdateInstaller::AfterQuit> afterQuit_;
    std::unique_ptr<UpdateCenter> center_;
    std::unique_ptr<UpdateWindow> window_;
    // Empty until setTint is called; the palette then falls back to its built-in accent.
    std::optional<Tint> tint_;
    std::string appName_;
    // The version center_ was built for, which centerFor compares, and the one a download is
    // checked against.
    std::string version_;
};

} // namespace

FeatureMaker maker() {
    FeatureMaker m;
    m.name = "update";
    m.make = [](Core& core) {
        // The hooks in place so far are read here, before the plug names this object as the new
        // ones. That is what forms the chain.
        auto center = std::make_shared<UpdateCenterHooks>(core, core.shellLinks().updates);
        FeaturePlug plug;
        plug.shell.updates = center.get();
        plug.snapshotModes = center->snapshotModes();
        // The plug's updates pointer and its modes hold bare pointers to the object; this
        // reference keeps them valid.
        plug.owner = center;
        return plug;
    };
    return m;
}

} // namespace varnok::UpdateFeature
