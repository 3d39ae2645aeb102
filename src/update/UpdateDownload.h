#pragma once
// Fetching a feed's archive and its signature into a private work folder and verifying it in the
// background. Every report comes on the main thread; after cancel() none comes, and the work
// folder goes once the step in flight has ended.

#include "update/Feed.h"
#include "update/UpdateInstaller.h"

#include "base/Scheduler.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace varnok::platform {
class Http;
class HttpCall;
} // namespace varnok::platform

namespace varnok::UpdateInstaller {

inline constexpr std::size_t maxArchiveBytes = std::size_t{512} << 20;
inline constexpr std::size_t maxSignatureBytes = 4 * 1024;

// A new work folder "update-<identifier>-XXXXXX" in the temporary folder, made exclusively with
// mode 0700; none when it cannot be made (why in error).
std::optional<std::filesystem::path> makeWorkFolder(const std::optional<std::string>& bundleIdentifier,
                                                    std::string& error);

class Task {
public:
    void cancel();
    bool cancelled() const { return cancelled_.load(); }

private:
    friend class DownloadRun;
    std::atomic<bool> cancelled_{false};
    std::shared_ptr<platform::HttpCall> call_;
    // While a request is in flight: a cancelled one never answers, so the work folder goes here.
    std::function<void()> onCancel_;
};

struct DownloadServices {
    Scheduler& scheduler;
    platform::Http& http;
    bool loopbackAllowed = false;
};

struct DownloadCallbacks {
    std::function<void(double fraction, std::int64_t received, std::int64_t expected)> progress;
    std::function<void()> verifying;
    std::function<void(const Result&)> completion;
};

// zip: the feed's archive address; an https address (or a loopback one while allowed) is fetched,
// a file address (from a folder source) copied. expected carries the digest and the key; its
// signature is read from "<zip>.sig".
std::shared_ptr<Task> download(const DownloadServices& services, const Url& zip, Expected expected,
                               DownloadCallbacks callbacks);

} // namespace varnok::UpdateInstaller
