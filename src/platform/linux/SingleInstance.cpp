/*
 * Passes the URLs of a later start to the program already running, over a local socket. A start
 * takes the lock with beginStart, tries handOver, and calls listen when there is no server;
 * endStart then lets the next start go on. On the listening side accept checks who connects, and
 * receive gathers the bytes until the message is whole, answers, and calls onURLs or onReopen.
 * encode and decode are the two ends of one text format and must change together.
 */
#include "platform/linux/SingleInstance.h"

#include <QLocalSocket>
#include <QVariant>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace varnok::platform {

namespace fs = std::filesystem;

namespace {

// A folder of ours that no one else may enter; tightens our own folder's mode when asked.
std::string checkPrivate(const fs::path& folder, bool tighten) {
    // lstat looks at a link itself, not at its target, so a link fails the folder test below.
    struct stat st{};
    if (::lstat(folder.c_str(), &st) != 0) return folder.string() + ": " + std::strerror(errno);
    if (!S_ISDIR(st.st_mode)) return folder.string() + " is not a folder";
    if (st.st_uid != ::getuid()) return folder.string() + " belongs to another user";
    // The mask covers every group and other bit: mode 0750 leaves 050, which is refused or, with
    // tighten, cut down to 0700.
    if ((st.st_mode & 077) != 0) {
        if (!tighten) return folder.string() + " is open to other users";
        if (::chmod(folder.c_str(), 0700) != 0) return folder.string() + ": " + std::strerror(errno);
    }
    return {};
}

// The kernel records these credentials for the connection, so the peer cannot merely claim them in
// its message. When they cannot be read, the answer is no.
bool peerIsThisUser(QLocalSocket* socket) {
    struct ucred cred{};
    socklen_t len = sizeof cred;
    const auto fd = static_cast<int>(socket->socketDescriptor());
    if (fd < 0 || ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0) return false;
    return cred.uid == ::getuid();
}

} // namespace

SingleInstance::Folder SingleInstance::privateFolder(const Environment& env) {
    if (auto runtime = env.get("XDG_RUNTIME_DIR"); runtime && !runtime->empty()) {
        fs::path p(*runtime);
        // The runtime folder is only checked, never changed. When it does not pass, the reason is
        // dropped and the search goes on below.
        if (p.is_absolute() && checkPrivate(p, false).empty()) return {p, {}};
    }
    fs::path base = "/tmp";
    if (auto tmp = env.get("TMPDIR"); tmp && fs::path(*tmp).is_absolute()) base = *tmp;
    fs::path folder = base / ("varnok-" + std::to_string(::getuid()));
    // A folder that exists already is no error yet; checkPrivate decides whether it can be used.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return {{}, folder.string() + ": " + std::strerror(errno)};
    if (std::string why = checkPrivate(folder, true); !why.empty()) return {{}, why};
    return {folder, {}};
}

// One accepted URL gives three lines: the header, the URL and the trailer. With none accepted, the
// header and trailer remain, which decode returns as an empty list. A filter without an accept
// function lets nothing through.
std::string SingleInstance::encode(const std::vector<std::string>& urls, const LinkFilter& filter) {
    std::string out(header);
    out += '\n';
    for (const std::string& url : urls)
        if (filter.accept && filter.accept(url)) out += url + '\n';
    out += trailer;
    out += '\n';
    return out;
}

std::optional<std::vector<std::string>> SingleInstance::decode(std::string_view message, const LinkFilter& filter) {
    if (message.size() > maxMessageBytes) return std::nullopt;
    std::vector<std::string_view> lines;
    while (!message.empty()) {
        const auto nl = message.find('\n');
        if (nl == std::string_view::npos) return std::nullopt;   // a cut-off message
        lines.push_back(message.substr(0, nl));
        message.remove_prefix(nl + 1);
    }
    // Both marks are needed, so the shortest valid message has two lines.
    if (lines.size() < 2 || lines.front() != header || lines.back() != trailer) return std::nullopt;
    std::vector<std::string> urls;
    // Walks the lines between header and trailer. The limit counts accepted URLs, so refused lines
    // use none of it, and whatever follows the last one allowed is left out.
    for (std::size_t i = 1; i + 1 < lines.size() && urls.size() < filter.maxURLs; ++i)
        if (filter.accept && filter.accept(lines[i])) urls.emplace_back(lines[i]);
    return urls;
}

SingleInstance::SingleInstance(fs::path socketPath, LinkFilter filter)
    : path_(std::move(socketPath)), filter_(std::move(filter)) {}

SingleInstance::~SingleInstance() { end(); }

void SingleInstance::end() {
    endStart();
    if (server_) server_->close();
}

void SingleInstance::beginStart() {
    // A second call while the lock is held does nothing.
    if (lockFd_ >= 0) return;
    fs::path lock = path_;
    lock += ".lock";
    // O_NOFOLLOW refuses a link in the lock's place, and O_CLOEXEC keeps the lock from passing to
    // programs started later. flock then waits until another start lets go.
    lockFd_ = ::open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    // Without the lock the start goes on unserialised; the socket still decides.
    if (lockFd_ >= 0) ::flock(lockFd_, LOCK_EX);
}

void SingleInstance::endStart() {
    if (lockFd_ < 0) return;
    ::flock(lockFd_, LOCK_UN);
    ::close(lockFd_);
    // Marks the lock as released, so that end may call this again after the start has done so.
    lockFd_ = -1;
}

std::optional<std::int32_t> SingleInstance::holder(const fs::path& socketPath) {
    const std::string path = socketPath.string();
    sockaddr_un address{};
    // The closing zero must fit too: with the 108 bytes Linux gives sun_path, the longest path
    // taken is 107.
    if (path.size() >= sizeof address.sun_path) return std::nullopt;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return std::nullopt;
    std::optional<std::int32_t> pid;
    struct ucred cred{};
    socklen_t len = sizeof cred;
    // The kernel names the listening peer; a stranger's process is no copy of ours.
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 && cred.uid == ::getuid() && cred.pid > 0)
        pid = cred.pid;
    ::close(fd);
    return pid;
}

SingleInstance::HandOver SingleInstance::handOver(const std::vector<std::string>& urls, int timeoutMs) {
    QLocalSocket socket;
    socket.connectToServer(QString::fromStdString(path_.string()));
    if (!socket.waitForConnected(timeoutMs)) {
        const auto e = socket.error();
        // Only these two errors show that nobody listens. Any other, a timeout included, may mean
        // a program that is there but slow, so it is not reported as noServer.
        if (e == QLocalSocket::ServerNotFoundError || e == QLocalSocket::ConnectionRefusedError)
            return HandOver::noServer;
        return HandOver::failed;
    }
    const std::string message = encode(urls, filter_);
    socket.write(message.data(), static_cast<qint64>(message.size()));
    if (!socket.waitForBytesWritten(timeoutMs)) return HandOver::failed;
    // The answer says the running program has the message; only then may this one go.
    QByteArray answer;
    // The answer may come in parts, so it is gathered up to its line end.
    while (!answer.contains('\n')) {
        if (!socket.waitForReadyRead(timeoutMs)) return HandOver::failed;
        answer += socket.readAll();
    }
    return answer.startsWith("ok\n") ? HandOver::delivered : HandOver::failed;
}

bool SingleInstance::listen() {
    const QString name = QString::fromStdString(path_.string());
    // Whatever is left at the path belongs to a run that no longer answers.
    QLocalServer::removeServer(name);
    server_ = std::make_unique<QLocalServer>();
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server_->listen(name)) {
        error_ = path_.string() + ": " + server_->errorString().toStdString();
        server_.reset();
        return false;
    }
    // The server is also the context object, so the connection goes when the server does.
    QObject::connect(server_.get(), &QLocalServer::newConnection, server_.get(), [this] { accept(); });
    return true;
}

void SingleInstance::accept() {
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        if (!peerIsThisUser(socket)) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        // From here the socket frees itself when the connection ends, which is why receive can
        // simply abort it.
        QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        QObject::connect(socket, &QLocalSocket::readyRead, socket, [this, socket] { receive(socket); });
        // Bytes that came before readyRead was connected might raise no further signal, so they
        // are read now.
        if (socket->bytesAvailable() > 0) receive(socket);
    }
}

void SingleInstance::receive(QLocalSocket* socket) {
    // The unfinished message is kept on the socket itself, so connections cannot mix their bytes
    // and the buffer goes with its socket.
    QByteArray buffer = socket->property("varnokBuffer").toByteArray();
    buffer += socket->readAll();
    // Checked on each arrival, so a peer that never sends the trailer cannot make the buffer grow
    // without end.
    if (static_cast<std::size_t>(buffer.size()) > maxMessageBytes) {
        socket->abort();
        return;
    }
    const std::string_view text(buffer.constData(), static_cast<std::size_t>(buffer.size()));
    // The leading line break makes the trailer a line of its own: a URL that ends in "/end" does
    // not finish the message.
    const std::string end = "\n" + std::string(trailer) + "\n";
    if (text.size() < end.size() || text.substr(text.size() - end.size()) != end) {
        socket->setProperty("varnokBuffer", buffer);
        return;
    }
    socket->setProperty("varnokBuffer", QByteArray());
    auto urls = decode(text, filter_);
    if (!urls) {
        socket->abort();
        return;
    }
    // The answer goes out before the callbacks run, so the waiting start is not held up by what
    // they do.
    socket->write("ok\n");
    socket->flush();
    socket->disconnectFromServer();
    // Also the case when URLs were sent but the filter refused them all.
    if (urls->empty()) {
        if (onReopen) onReopen();
    } else if (onURLs) {
        onURLs(*urls);
    }
}

} // namespace varnok::platform
