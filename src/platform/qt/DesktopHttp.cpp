/*
 * Runs HTTP GETs on one shared QNetworkAccessManager and tracks each in a DesktopCall, which
 * gathers the answer in memory or in a file. The reply's signals drive it: redirected judges each
 * hop, readyRead feeds take(), and finished sorts out the result and hands it to finish(). A limit
 * hit on the way is noted in the call before the reply is aborted, so that finished can name the
 * real cause. The completion doubles as the mark of an open call: once it is empty, nothing more
 * is reported. Answers need a running Qt event loop.
 */
#include "platform/qt/DesktopHttp.h"

#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>
#include <QUrl>

#include <cmath>

namespace varnok::platform {

namespace {

// A jar that keeps nothing and gives nothing.
class NoCookies final : public QNetworkCookieJar {
public:
    using QNetworkCookieJar::QNetworkCookieJar;
    QList<QNetworkCookie> cookiesForUrl(const QUrl&) const override { return {}; }
    bool setCookiesFromUrl(const QList<QNetworkCookie>&, const QUrl&) override { return false; }
};

class DesktopCall final : public HttpCall {
public:
    // Empties done before aborting, because abort() makes the reply emit finished, whose handler
    // would otherwise report a failure. After the call has finished this does nothing, so a
    // completed download keeps its file.
    void cancel() override {
        if (!done) return;
        done = nullptr;
        progress = nullptr;
        dropFile();
        if (reply) reply->abort();
    }

    // Moves done out before calling it, so a second finish(), or a cancel() from inside the
    // completion, finds the call already over. The file is closed by the time the completion runs.
    void finish(const HttpResponse& response) {
        if (!done) return;
        auto fn = std::move(done);
        done = nullptr;
        progress = nullptr;
        if (file) {
            // QFile buffers its writes, so a full disk may show only here; the answer then turns
            // into a failure and the file goes.
            const bool written = file->flush();
            file->close();
            if (response.failed()) dropFile();
            else if (!written) {
                dropFile();
                HttpResponse failure;
                failure.failure = HttpResponse::Failure::transport;
                failure.error = "The file could not be written.";
                return fn(failure);
            }
        }
        fn(response);
    }

    // Takes what arrived: into the file or the body, counted against the cap.
    void take(QByteArray data, std::size_t cap) {
        received += data.size();
        // With a cap of 1000 and 900 bytes taken, a chunk of 200 makes 1100 and stops the call
        // with none of that chunk stored; exactly 1000 passes.
        if (static_cast<std::size_t>(received) > cap) {
            // Set before abort(), which can run the finished handler before it returns.
            stopped = HttpResponse::Failure::tooLarge;
            if (reply) reply->abort();
            return;
        }
        if (!file) {
            body += data;
        } else if (file->write(data) != data.size()) {
            writeFailed = true;
            if (reply) reply->abort();
        }
    }

    void dropFile() {
        if (!file) return;
        file->close();
        file->remove();
    }

    // Becomes null by itself once the reply is deleted, since the caller may hold the call for
    // longer.
    QPointer<QNetworkReply> reply;
    HttpCompletion done;
    HttpProgress progress;
    std::unique_ptr<QFile> file;
    HttpResponse::Failure stopped = HttpResponse::Failure::none;
    bool writeFailed = false;
    qint64 received = 0;
    // The size Qt expects in total, or 0 while it is unknown (Qt then gives -1).
    qint64 announced = 0;
    QByteArray body;
};

HttpResponse failed(HttpResponse::Failure kind, const QString& error) {
    HttpResponse response;
    response.failure = kind;
    response.error = error.toStdString();
    return response;
}

void startRequest(QNetworkAccessManager& manager, const HttpRequest& asked, const std::shared_ptr<DesktopCall>& call) {
    const QUrl url(QString::fromStdString(asked.url), QUrl::StrictMode);
    const QString scheme = url.scheme();
    if (!url.isValid() || (scheme != "http" && scheme != "https")) {
        // Answered later, like every other answer.
        QTimer::singleShot(0, &manager, [call] {
            call->finish(failed(HttpResponse::Failure::transport, "Not a web address."));
        });
        return;
    }
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    // Qt holds each redirect until redirectAllowed() is emitted, which leaves the decision to the
    // handler below.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
    // Whole milliseconds, rounded up: 1.2345 s becomes 1235. The lower bound gives 1 ms for a
    // timeout of 0, because 0 would switch Qt's limit off. It limits the time without any bytes
    // moving, not the whole transfer.
    request.setTransferTimeout(static_cast<int>(std::ceil(std::max(asked.timeout, 0.001) * 1000)));

    QNetworkReply* reply = manager.get(request);
    call->reply = reply;
    const std::size_t cap = asked.maxBytes;
    auto allow = asked.allowRedirect;
    std::weak_ptr<DesktopCall> weak = call;
    // The reply's own signals end with finished, which every path below leads to.
    QObject::connect(reply, &QNetworkReply::redirected, reply, [reply, weak, allow](const QUrl& to) {
        auto c = weak.lock();
        const std::string target = to.toString(QUrl::FullyEncoded).toStdString();
        // Without an allowRedirect, every target that passes isWebAddress is followed.
        if (!isWebAddress(target) || (allow && !allow(target))) {
            if (c) c->stopped = HttpResponse::Failure::redirectRefused;
            reply->abort();
            return;
        }
        reply->redirectAllowed();
    });
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [reply, weak, cap] {
        auto c = weak.lock();
        if (!c || !c->done || c->stopped != HttpResponse::Failure::none) return;
        c->take(reply->readAll(), cap);
    });
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [weak](qint64, qint64 total) {
        auto c = weak.lock();
        if (!c || !c->done || !c->progress || c->stopped != HttpResponse::Failure::none) return;
        // What was taken so far, not what the socket holds unread.
        c->announced = total > 0 ? total : 0;
        c->progress(c->received, c->announced);
    });
    // Holding the call here keeps it alive as long as the reply, even if the caller drops its
    // handle.
    QObject::connect(reply, &QNetworkReply::finished, reply, [reply, call, cap] {
        reply->deleteLater();
        if (!call->done) return;
        // Fetches what no readyRead delivered. This can itself pass the cap or fail to write, so
        // those checks come after it. An aborted reply is closed and has nothing to read.
        if (call->stopped == HttpResponse::Failure::none && reply->isOpen()) call->take(reply->readAll(), cap);
        if (call->writeFailed) return call->finish(failed(HttpResponse::Failure::transport, "The file could not be written."));
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (call->stopped == HttpResponse::Failure::redirectRefused)
            return call->finish(failed(call->stopped, "The redirect was refused."));
        if (call->stopped == HttpResponse::Failure::tooLarge)
            return call->finish(failed(call->stopped, "The answer is too large."));
        // Our own aborts also show up as OperationCanceledError, so they have to be ruled out
        // above; what is left here is the transfer timeout.
        if (reply->error() == QNetworkReply::OperationCanceledError || reply->error() == QNetworkReply::TimeoutError)
            return call->finish(failed(HttpResponse::Failure::timedOut, reply->errorString()));
        // No status means no HTTP answer came, as when the host is not found. A 404 has one and
        // goes on as an ordinary response.
        if (!status.isValid())
            return call->finish(failed(HttpResponse::Failure::transport, reply->errorString()));
        // A redirect Qt itself would not follow (to a file, say) is no answer of the server's.
        const int code = status.toInt();
        if ((code == 301 || code == 302 || code == 303 || code == 307 || code == 308) &&
            reply->hasRawHeader("Location"))
            return call->finish(failed(HttpResponse::Failure::redirectRefused, "The redirect was refused."));
        HttpResponse response;
        response.status = status.toInt();
        response.body = call->body.toStdString();
        response.contentType = reply->header(QNetworkRequest::ContentTypeHeader).toString().toStdString();
        response.finalURL = reply->url().toString(QUrl::FullyEncoded).toStdString();
        // A last report, so that progress ends on the full count even when the final bytes were
        // only read above.
        if (call->file && call->progress) call->progress(call->received, call->announced);
        call->finish(response);
    });
}

} // namespace

DesktopHttp::DesktopHttp() : manager_(std::make_unique<QNetworkAccessManager>()) {
    manager_->setCookieJar(new NoCookies(manager_.get()));
}

DesktopHttp::~DesktopHttp() = default;

std::shared_ptr<HttpCall> DesktopHttp::get(const HttpRequest& asked, HttpCompletion done) {
    auto call = std::make_shared<DesktopCall>();
    call->done = std::move(done);
    startRequest(*manager_, asked, call);
    return call;
}

std::shared_ptr<HttpCall> DesktopHttp::download(const HttpRequest& asked, const std::filesystem::path& file,
                                                HttpProgress progress, HttpCompletion done) {
    auto call = std::make_shared<DesktopCall>();
    call->done = std::move(done);
    call->progress = std::move(progress);
    call->file = std::make_unique<QFile>(QString::fromStdString(file.string()));
    // NewOnly makes this fail when the file already exists, so a download never overwrites one.
    if (!call->file->open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::NewOnly)) {
        const QString why = call->file->errorString();
        // Without this, finish() would remove the file at that path, which may be one that was
        // there before.
        call->file.reset();
        QTimer::singleShot(0, manager_.get(), [call, why] { call->finish(failed(HttpResponse::Failure::transport, why)); });
        return call;
    }
    // Narrowed to the owner before the request starts, so before any byte is written.
    call->file->setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    startRequest(*manager_, asked, call);
    return call;
}

} // namespace varnok::platform
