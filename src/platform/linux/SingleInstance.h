#pragma once
// One running program per user. A later start hands its URLs (or, with none, a plain reopen) to the
// running one through a local socket in a folder only this user can enter, and exits. The socket
// listens before the model loads, so nothing a second start sends is lost.

#include "platform/Environment.h"
#include "platform/LaterStarts.h"

#include <QLocalServer>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class QLocalSocket;

namespace varnok::platform {

class SingleInstance {
public:
    static constexpr std::string_view header = "varnok-handover 1";
    static constexpr std::string_view trailer = "end";
    static constexpr std::size_t maxMessageBytes = 600 * 1024;
    static constexpr const char* socketName = "varnok.sock";

    struct Folder {
        std::filesystem::path path;
        std::string error;   // set when no private folder could be had
    };
    // $XDG_RUNTIME_DIR when it is an absolute folder of this user's that no one else can enter;
    // else <$TMPDIR or /tmp>/varnok-<uid>, made with mode 0700, its owner checked and its mode
    // tightened when it is ours. A folder of another user's, or a link, is refused.
    static Folder privateFolder(const Environment& env);

    // What one hand-over carries: the URLs the filter accepts, in order (none: a reopen).
    static std::string encode(const std::vector<std::string>& urls, const LinkFilter& filter);
    // None when the message is not a whole hand-over; lines the filter refuses are dropped.
    static std::optional<std::vector<std::string>> decode(std::string_view message, const LinkFilter& filter);

    // The process that listens at the path, when it is this user's; none when nothing listens.
    static std::optional<std::int32_t> holder(const std::filesystem::path& socketPath);

    enum class HandOver { delivered, noServer, failed };

    SingleInstance(std::filesystem::path socketPath, LinkFilter filter);
    ~SingleInstance();   // end()
    // Lets the start's lock go and stops listening, which removes the socket.
    void end();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    const std::filesystem::path& socketPath() const { return path_; }

    // Holds a lock beside the socket from the hand-over until listening, so that two programs
    // started at the same moment cannot both find no one and both listen.
    void beginStart();
    void endStart();

    // Waits for the running program's answer, at most timeoutMs (a blocking wait: this runs before
    // the event loop). noServer: nothing listens at the path, or only a stale socket remains.
    HandOver handOver(const std::vector<std::string>& urls, int timeoutMs = 3000);

    // Removes a stale socket and listens; false with error() on failure. Needs a Qt event loop to
    // deliver.
    bool listen();
    std::string error() const { return error_; }

    // Called on the main thread for each hand-over from a process of this user.
    std::function<void(const std::vector<std::string>& urls)> onURLs;
    std::function<void()> onReopen;

private:
    void accept();
    void receive(QLocalSocket* socket);

    std::filesystem::path path_;
    LinkFilter filter_;
    std::unique_ptr<QLocalServer> server_;
    std::string error_;
    int lockFd_ = -1;
};

} // namespace varnok::platform
