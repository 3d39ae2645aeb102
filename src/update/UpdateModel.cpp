/*
 * Carries one update offer from its window to the quit: it reads the release notes, starts the
 * download and hands the verified path to the replacement step. install() sets the downloading
 * phase, the callbacks move it on to installing, and completed() ends in the failed phase or asks
 * the program to terminate. Service functions may be empty and are tested before use, so install()
 * without a download function opens the page instead. The closing operations meet in close(),
 * which cancels a running task before it calls onClose.
 */
#include "update/UpdateModel.h"

#include "update/UpdateRecords.h"

#include "base/L10n.h"
#include "base/Scheduler.h"
#include "base/Text.h"
#include "platform/Http.h"
#include "platform/SystemLog.h"
#include "platform/UserDefaults.h"

#include <fstream>
#include <utility>

namespace varnok::UpdatePrompt {

UpdateModel::UpdateModel(UpdateModelServices services, std::string name, std::string version, Feed offered,
                         std::optional<Source> from, Phase initial)
    : appName(std::move(name)), currentVersion(std::move(version)), feed(std::move(offered)), source(std::move(from)),
      phase(PhaseState::of(initial)), autoInstall(UpdatePrompt::autoInstall(services.defaults)),
      services_(std::move(services)) {
    // The effect is set after the stored switch has been read into autoInstall, and it writes
    // through services_, which has taken over the services by then.
    autoInstall.setEffect([this](const bool&, const bool& now) { setAutoInstall(services_.defaults, now); });
}

UpdateModel::~UpdateModel() {
    *alive_ = false;
    if (task_) task_->cancel();
}

bool UpdateModel::canReplace() const { return services_.canReplace && services_.canReplace(); }

// Differs from blockedByMissingKey() in the release key alone, so the two are never true together;
// both are false without an archive or a replaceable folder.
bool UpdateModel::canInstall() const { return feed.zip && services_.hasReleaseKey && canReplace(); }

bool UpdateModel::blockedByMissingKey() const { return feed.zip && !services_.hasReleaseKey && canReplace(); }

std::optional<Url> UpdateModel::pageURL() const {
    if (feed.page) return feed.page;
    return fallbackURL(source, services_.home);
}

void UpdateModel::loadNotes(std::function<void()> loaded) {
    if (!feed.notes) {
        // With no notes address there is nothing to wait for, so loaded runs before loadNotes
        // returns.
        notesLoaded.set(true);
        if (loaded) loaded();
        return;
    }
    // The weak pointer expires when the model's alive_ is destroyed, so a late answer can test it
    // without keeping the model alive or touching a dead this.
    std::weak_ptr<bool> alive = alive_;
    auto deliver = [this, alive, loaded](std::optional<std::string> text) {
        if (alive.expired()) return;
        deliverNotes(std::move(text), loaded);
    };
    const Url notesURL = *feed.notes;
    if (notesURL.isFile()) {
        // Shared by both functions below: the first leaves it empty when the file cannot be opened
        // or is too long, the second hands it to deliver.
        auto text = std::make_shared<std::optional<std::string>>();
        services_.scheduler.background(
            "update",
            [text, path = notesURL.decodedPath()] {
                std::ifstream in(path, std::ios::binary);
                if (!in) return;
                // One byte above the limit tells a full file from an oversized one: 1048576 bytes
                // are accepted, while a read that yields 1048577 drops the notes instead of
                // showing them cut off.
                std::string bytes(maxNotesBytes + 1, '\0');
                in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
                bytes.resize(static_cast<std::size_t>(in.gcount()));
                if (bytes.size() <= maxNotesBytes) *text = std::move(bytes);
            },
            [text, deliver] { deliver(std::move(*text)); });
        return;
    }
    if (!services_.http || !isAllowedWebAddress(notesURL, services_.loopbackAllowed)) {
        services_.scheduler.post([deliver] { deliver(std::nullopt); });
        return;
    }
    platform::HttpRequest request;
    request.url = notesURL.text();
    request.timeout = 15;
    request.maxBytes = maxNotesBytes;
    // A redirect target must pass the same test as the first address, and one that does not parse
    // is refused.
    request.allowRedirect = [loopback = services_.loopbackAllowed](const std::string& to) {
        const auto target = Url::parse(to);
        return target && isAllowedWebAddress(*target, loopback);
    };
    services_.http->get(request, [deliver](const platform::HttpResponse& response) {
        if (response.failed() || response.status != 200 || response.body.empty()) return deliver(std::nullopt);
        deliver(response.body);
    });
}

void UpdateModel::deliverNotes(std::optional<std::string> text, std::function<void()> loaded) {
    // Missing text and invalid UTF-8 both end as an empty list. The list is set before
    // notesLoaded, so whoever reacts to that flag finds the final notes.
    if (text && isValidUtf8(*text)) notes.set(UpdateReleaseNotes::parse(*text, currentVersion, feed.version));
    else notes.set({});
    notesLoaded.set(true);
    if (loaded) loaded();
}

void UpdateModel::install() {
    if (!canInstall() || !services_.download) return openPage();
    // A held task means a download is under way, so a second press starts nothing.
    if (task_) return;
    phase.set(PhaseState::downloading(0, 0, 0));
    std::weak_ptr<bool> alive = alive_;
    UpdateInstaller::DownloadCallbacks callbacks;
    callbacks.progress = [this, alive](double fraction, std::int64_t received, std::int64_t expected) {
        if (!alive.expired()) phase.set(PhaseState::downloading(fraction, received, expected));
    };
    callbacks.verifying = [this, alive] {
        if (!alive.expired()) phase.set(PhaseState::of(Phase::installing));
    };
    callbacks.completion = [this, alive](const UpdateInstaller::Result& result) {
        if (!alive.expired()) completed(result);
    };
    task_ = services_.download(feed, std::move(callbacks));
}

void UpdateModel::completed(const UpdateInstaller::Result& result) {
    // Letting go of the finished task first lets install() start again after a failure and leaves
    // close() nothing to cancel.
    task_.reset();
    if (const auto* failure = std::get_if<UpdateInstaller::Failure>(&result)) {
        services_.log.write("UpdatePrompt: インストールできませんでした: " + failure->headline + " " + failure->detail);
        phase.set(PhaseState::failed(failure->headline, failure->detail));
        return;
    }
    const auto& verified = std::get<std::filesystem::path>(result);
    // The second argument asks for a relaunch, hence the negated flag. An empty function counts as
    // a failure and takes the same path as a returned reason.
    const auto error = services_.replaceAfterQuit ? services_.replaceAfterQuit(verified, !services_.noRelaunch)
                                                  : std::optional<std::string>("no installer");
    if (error) {
        services_.log.write("UpdatePrompt: 差し替えを始められませんでした: " + *error);
        phase.set(PhaseState::failed(L("アプリを差し替えられませんでした。"), *error));
        return;
    }
    services_.log.write("UpdatePrompt: 確認が通りました。終了して差し替えます: " + verified.string());
    if (services_.terminate) services_.terminate();
}

void UpdateModel::cancelDownload() {
    // task_ is emptied before the cancel, so a callback run from within it finds no task held.
    // Setting the offer phase afterwards overrides what such a callback may have set.
    if (auto task = std::exchange(task_, nullptr)) task->cancel();
    phase.set(PhaseState::of(Phase::offer));
}

void UpdateModel::skip() {
    UpdatePrompt::skip(services_.defaults, feed.version);
    close();
}

void UpdateModel::later() { close(); }

void UpdateModel::openPage() {
    if (services_.openPage) services_.openPage(pageURL());
    close();
}

void UpdateModel::close() {
    if (task_) task_->cancel();
    if (onClose) {
        // The action may end this model's window, and with it the model.
        auto self = weak_from_this().lock();
        onClose();
    }
}

void UpdateModel::windowClosing() {
    const Phase now = phase->phase;
    if (now == Phase::downloading || now == Phase::installing) cancelDownload();
}

} // namespace varnok::UpdatePrompt
