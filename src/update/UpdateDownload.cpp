/*
 * Carries one update from an address to a verified folder. download() makes the work folder and
 * starts a DownloadRun: a web address fetches the signature and then the archive, a file address
 * copies the archive and reads the signature in the background, and both paths meet in verify().
 * Caller and run share a Task, whose flag the run checks between steps. Each ending of a run
 * passes through release(), and each one but success removes the work folder first.
 */
#include "update/UpdateDownload.h"

#include "platform/Http.h"

#include "base/L10n.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <utility>

namespace varnok::UpdateInstaller {

std::optional<std::filesystem::path> makeWorkFolder(const std::optional<std::string>& bundleIdentifier,
                                                    std::string& error) {
    std::string name = bundleIdentifier.value_or("app");
    // A slash would split the name into folders that do not exist, and mkdtemp would fail: "a/b"
    // becomes "a_b".
    for (char& c : name) {
        if (c == '/') c = '_';
    }
    std::error_code tempError;
    std::string pattern = (std::filesystem::temp_directory_path(tempError) / ("update-" + name + "-XXXXXX")).string();
    // mkdtemp makes the folder itself, 0700, and fails rather than reuse one that is there.
    if (!::mkdtemp(pattern.data())) {
        error = std::strerror(errno);
        return std::nullopt;
    }
    // mkdtemp has written the real name over the X's, so pattern is now the path of the new
    // folder.
    return std::filesystem::path(pattern);
}

// The exchange lets only the first call act. While a background step runs onCancel_ is empty, so
// the folder is left alone here and the run removes it when it next sees the flag.
void Task::cancel() {
    if (cancelled_.exchange(true)) return;
    // Nothing the run handed in stays here: the request and the cleanup go with the cancel.
    // The cleanup first: cancelling the call lets go of the run it would have answered.
    auto call = std::exchange(call_, nullptr);
    // Moved out before it runs, because it leads to release(), which clears onCancel_; otherwise
    // the function would be destroyed while still executing.
    if (auto cleanUp = std::exchange(onCancel_, nullptr)) cleanUp();
    if (call) call->cancel();
}

// One download, kept alive by the closures it hands to the scheduler and the HTTP call. It has to
// be created with make_shared, as its steps call shared_from_this(). Members are handed from step
// to step without a lock: a background step works on them alone, and the next step starts from its
// answer.
class DownloadRun : public std::enable_shared_from_this<DownloadRun> {
public:
    DownloadRun(const DownloadServices& services, std::shared_ptr<Task> task, std::filesystem::path work,
                Expected expected, DownloadCallbacks callbacks)
        : scheduler_(services.scheduler), http_(services.http), loopback_(services.loopbackAllowed),
          task_(std::move(task)), work_(std::move(work)), expected_(std::move(expected)),
          callbacks_(std::move(callbacks)) {}

    // The small signature comes first, so a release without one fails before up to 512 MiB are
    // fetched.
    void startRemote(const Url& zip) {
        platform::HttpRequest request;
        request.url = zip.text() + ".sig";
        request.timeout = 60;
        request.maxBytes = maxSignatureBytes;
        request.allowRedirect = redirectCheck();
        auto self = shared_from_this();
        watchCancel();
        task_->call_ = http_.get(request, [self, zip](const platform::HttpResponse& response) {
            // This request is over and its hook goes with it; fetchArchive() sets a new one for
            // the next request.
            self->task_->onCancel_ = nullptr;
            if (self->task_->cancelled()) return self->end();
            // The server answered, without the signature: nothing to verify against.
            if (!response.failed() && response.status != 200) return self->finish(signatureFailure());
            // Other statuses than 200 have ended above, so only a request that failed without a
            // usable answer is reported here: a 404 reads as a signature failure, a lost
            // connection as a download failure.
            if (const auto failure = self->responseFailure(response)) return self->finish(*failure);
            self->expected_.signature = response.body;
            self->fetchArchive(zip);
        });
    }

    // failure and size are shared by both closures: the background step fills them, the answer
    // step reads them and is the only one to touch the callbacks.
    void startLocal(const std::filesystem::path& zip) {
        auto self = shared_from_this();
        auto failure = std::make_shared<std::optional<Failure>>();
        auto size = std::make_shared<std::int64_t>(0);
        scheduler_.background(
            "update",
            [self, zip, failure, size] {
                std::error_code error;
                const auto bytes = std::filesystem::file_size(zip, error);
                // A missing and an empty file get the same answer, as either can mean that the
                // sync has not delivered it yet.
                if (error || bytes == 0) {
                    *failure = Failure{L("アップデートのファイルが、まだこの Mac にありません。"),
                                       L("Dropbox の同期が終わってから、もう一度お試しください。")};
                    return;
                }
                // Checked before the copy, so an oversized file takes no space in the work folder;
                // exactly 536870912 bytes still pass.
                if (bytes > maxArchiveBytes) {
                    *failure = Failure{L("アップデートのファイルを読み込めませんでした。"), "more than 512 MiB"};
                    return;
                }
                // What gets verified is this private copy, so a later change to the source file
                // has no effect.
                std::filesystem::copy_file(zip, self->work_ / "update.zip", error);
                if (error) {
                    *failure = Failure{L("アップデートのファイルを読み込めませんでした。"), error.message()};
                    return;
                }
                std::ifstream in(zip.string() + ".sig", std::ios::binary);
                // The one extra byte reveals a file over the limit without reading it all: 4096
                // bytes pass, a 5000-byte file yields 4097 and is not used.
                std::string signature(maxSignatureBytes + 1, '\0');
                in.read(signature.data(), static_cast<std::streamsize>(signature.size()));
                signature.resize(static_cast<std::size_t>(in.gcount()));
                // A missing or oversized signature is no failure yet: expected_.signature stays as
                // it was, and if unset unpackAndVerify() refuses the archive.
                if (in.gcount() > 0 && signature.size() <= maxSignatureBytes) self->expected_.signature = signature;
                *size = static_cast<std::int64_t>(bytes);
            },
            [self, failure, size] {
                // The flag comes before the failure, so a cancelled run reports neither.
                if (self->task_->cancelled()) return self->end();
                if (*failure) return self->finish(**failure);
                if (self->callbacks_.progress) self->callbacks_.progress(1.0, *size, *size);
                self->verify();
            });
    }

private:
    // Copies the flag rather than this, so the closure does not depend on the run's lifetime. A
    // target that cannot be parsed is refused.
    std::function<bool(const std::string&)> redirectCheck() const {
        const bool loopback = loopback_;
        return [loopback](const std::string& to) {
            const auto target = Url::parse(to);
            return target && UpdatePrompt::isAllowedWebAddress(*target, loopback);
        };
    }

    std::optional<Failure> responseFailure(const platform::HttpResponse& response) const {
        if (response.failed()) return Failure{L("ダウンロードできませんでした。"), response.error};
        if (response.status != 200) {
            return Failure{L("ダウンロードできませんでした。"), L("サーバーの応答: %@", std::to_string(response.status))};
        }
        return std::nullopt;
    }

    // The run owns the task and the task owns this hook, so a strong pointer here would close a
    // cycle.
    void watchCancel() {
        std::weak_ptr<DownloadRun> weak = shared_from_this();
        task_->onCancel_ = [weak] {
            if (auto self = weak.lock()) self->end();
        };
    }

    void fetchArchive(const Url& zip) {
        platform::HttpRequest request;
        request.url = zip.text();
        request.timeout = 60;
        request.maxBytes = maxArchiveBytes;
        request.allowRedirect = redirectCheck();
        auto self = shared_from_this();
        std::weak_ptr<DownloadRun> weak = self;
        watchCancel();
        auto progress = [weak](std::int64_t received, std::int64_t expected) {
            auto run = weak.lock();
            if (!run || run->task_->cancelled() || !run->callbacks_.progress) return;
            // An expected size below 1 gives no ratio and reports 0; otherwise 256 of 1024 bytes
            // give 0.25.
            const double fraction = expected >= 1 ? static_cast<double>(received) / static_cast<double>(expected) : 0.0;
            run->callbacks_.progress(fraction, received, expected);
        };
        task_->call_ = http_.download(request, work_ / "update.zip", progress,
                                      [self](const platform::HttpResponse& response) {
            // Has to go before verify(): a cancel would otherwise delete the folder while the
            // background step is unpacking into it.
            self->task_->onCancel_ = nullptr;
            if (self->task_->cancelled()) return self->end();
            if (const auto failure = self->responseFailure(response)) return self->finish(*failure);
            self->verify();
        });
    }

    void verify() {
        if (callbacks_.verifying) callbacks_.verifying();
        // The verifying callback may itself have cancelled; then no background work is started.
        if (task_->cancelled()) return end();
        auto self = shared_from_this();
        // The empty path is only a starting value; the background step overwrites it before the
        // answer step looks.
        auto result = std::make_shared<Result>(std::filesystem::path());
        scheduler_.background(
            "update", [self, result] { *result = unpackAndVerify(self->work_, self->expected_); },
            [self, result] {
                if (self->task_->cancelled()) return self->end();
                if (std::holds_alternative<Failure>(*result)) return self->finish(std::get<Failure>(*result));
                // No removeWork() on success: the result is a path inside the work folder, which
                // now falls to the receiver to remove.
                auto completion = self->release();
                if (completion) completion(*result);
            });
    }

    // The completion runs last, when the run holds neither folder nor callbacks, so it may start
    // another download or drop its owner.
    void finish(const Failure& failure) {
        removeWork();
        auto completion = release();
        if (completion) completion(failure);
    }

    // A cancelled run: its folder goes, and nothing is reported.
    void end() {
        removeWork();
        // The returned completion is dropped uncalled, which keeps a cancelled run silent.
        release();
    }

    // Whatever ended the run, it lets go of the request and the callbacks that may hold their
    // owner, so no cycle through the task keeps it alive; gives the completion to call last.
    std::function<void(const Result&)> release() {
        task_->call_.reset();
        task_->onCancel_ = nullptr;
        // Taken out before the next line empties the whole struct.
        auto completion = std::move(callbacks_.completion);
        callbacks_ = {};
        return completion;
    }

    void removeWork() {
        // With an error code a failed removal does not throw; the run ends the same way.
        std::error_code error;
        std::filesystem::remove_all(work_, error);
    }

    // Held by reference, so scheduler and HTTP service must outlive every run.
    Scheduler& scheduler_;
    platform::Http& http_;
    bool loopback_;
    std::shared_ptr<Task> task_;
    std::filesystem::path work_;
    Expected expected_;
    DownloadCallbacks callbacks_;
};

// Failures found here are posted rather than called directly, so the caller holds its Task before
// the completion can come and can still cancel it.
std::shared_ptr<Task> download(const DownloadServices& services, const Url& zip, Expected expected,
                               DownloadCallbacks callbacks) {
    auto task = std::make_shared<Task>();
    std::string error;
    const auto work = makeWorkFolder(expected.bundleIdentifier, error);
    if (!work) {
        auto completion = callbacks.completion;
        services.scheduler.post([task, completion, error] {
            if (!task->cancelled() && completion) completion(Failure{L("作業用のフォルダを作れませんでした。"), error});
        });
        return task;
    }
    if (zip.isFile()) {
        std::make_shared<DownloadRun>(services, task, *work, std::move(expected), std::move(callbacks))
            ->startLocal(zip.decodedPath());
    } else if (UpdatePrompt::isAllowedWebAddress(zip, services.loopbackAllowed)) {
        std::make_shared<DownloadRun>(services, task, *work, std::move(expected), std::move(callbacks))
            ->startRemote(zip);
    } else {
        // A feed from the web names no other scheme; this one only reaches here by mistake.
        std::error_code removeError;
        // No run was created for this address, so nobody else would remove the folder.
        std::filesystem::remove_all(*work, removeError);
        services.scheduler.post([task, completion = callbacks.completion] {
            if (!task->cancelled() && completion) {
                completion(Failure{L("ダウンロードできませんでした。"), L("このアドレスからはダウンロードしません。")});
            }
        });
    }
    return task;
}

} // namespace varnok::UpdateInstaller
