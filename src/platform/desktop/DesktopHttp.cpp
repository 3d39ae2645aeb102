/*
 * Runs GET requests through one Qt network manager and reports each result through a completion. A
 * DesktopCall is shared by the caller and the reply's handlers: it collects the body, notes why a
 * transfer was stopped, and holds the completion until it is used or cancelled. Handlers that stop
 * a transfer record the reason and abort, and the finished handler alone turns the outcome into a
 * response. Requests neither use the cache nor send or keep cookies.
 */
#include "platform/desktop/DesktopHttp.h"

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
    void cancel() override {
        // Cleared before the abort, because abort emits finished at once and that handler must
        // find nothing left to call.
        done = nullptr;
        if (reply) reply->abort();
    }

    void finish(const HttpResponse& response) {
        if (!done) return;
        // Moved out and cleared before the call, so the completion runs at most once even if it
        // cancels this call itself.
        auto fn = std::move(done);
        done = nullptr;
        fn(response);
    }

    // Becomes null when Qt deletes the reply, so a late cancel does not touch a dead object.
    QPointer<QNetworkReply> reply;
    HttpCompletion done;
    HttpResponse::Failure stopped = HttpResponse::Failure::none;
    QByteArray body;
};

HttpResponse failed(HttpResponse::Failure kind, const QString& error) {
    HttpResponse response;
    response.failure = kind;
    response.error = error.toStdString();
    return response;
}

} // namespace

DesktopHttp::DesktopHttp() : manager_(std::make_unique<QNetworkAccessManager>()) {
    manager_->setCookieJar(new NoCookies(manager_.get()));
}

DesktopHttp::~DesktopHttp() = default;

// The finished handler shares ownership of the call, so a caller who drops the returned pointer
// does not stop the request; only cancel does.
std::shared_ptr<HttpCall> DesktopHttp::get(const HttpRequest& asked, HttpCompletion done) {
    auto call = std::make_shared<DesktopCall>();
    call->done = std::move(done);
    const QUrl url(QString::fromStdString(asked.url), QUrl::StrictMode);
    const QString scheme = url.scheme();
    if (!url.isValid() || (scheme != "http" && scheme != "https")) {
        // Answered later, like every other answer.
        QTimer::singleShot(0, manager_.get(), [call] {
            call->finish(failed(HttpResponse::Failure::transport, "Not a web address."));
        });
        return call;
    }
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
    // Seconds become whole milliseconds, rounded up: 2.5 gives 2500. The lower bound makes a
    // timeout of 0 into 1 ms, since Qt takes 0 to mean no timeout.
    request.setTransferTimeout(static_cast<int>(std::ceil(std::max(asked.timeout, 0.001) * 1000)));

    QNetworkReply* reply = manager_->get(request);
    call->reply = reply;
    const std::size_t cap = asked.maxBytes;
    auto allow = asked.allowRedirect;
    std::weak_ptr<DesktopCall> weak = call;
    // The reply's own signals end with finished, which every path below leads to.
    QObject::connect(reply, &QNetworkReply::redirected, reply, [reply, weak, allow](const QUrl& to) {
        auto c = weak.lock();
        // Under this redirect policy Qt waits for redirectAllowed before it goes on. Without an
        // allow function each redirect is followed.
        if (allow && !allow(to.toString(QUrl::FullyEncoded).toStdString())) {
            if (c) c->stopped = HttpResponse::Failure::redirectRefused;
            reply->abort();
            return;
        }
        reply->redirectAllowed();
    });
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [reply, weak, cap] {
        auto c = weak.lock();
        if (!c) return;
        c->body += reply->readAll();
        // A body of exactly cap bytes passes. Checking on each arrival ends an oversized transfer
        // early instead of holding all of it in memory.
        if (static_cast<std::size_t>(c->body.size()) > cap) {
            c->stopped = HttpResponse::Failure::tooLarge;
            reply->abort();
        }
    });
    QObject::connect(reply, &QNetworkReply::finished, reply, [reply, call, cap] {
        reply->deleteLater();
        if (!call->done) return;
        // Takes what arrived since the last readyRead, which is why the size is checked once more
        // below. An aborted reply is already closed and is not read.
        if (call->stopped == HttpResponse::Failure::none && reply->isOpen()) call->body += reply->readAll();
        if (call->stopped == HttpResponse::Failure::none && static_cast<std::size_t>(call->body.size()) > cap)
            call->stopped = HttpResponse::Failure::tooLarge;
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (call->stopped == HttpResponse::Failure::redirectRefused)
            return call->finish(failed(call->stopped, "The redirect was refused."));
        if (call->stopped == HttpResponse::Failure::tooLarge)
            return call->finish(failed(call->stopped, "The answer is too large."));
        // Aborts made for a redirect or for size were answered above and a cancelled call returned
        // earlier, so what remains is the transfer timeout.
        if (reply->error() == QNetworkReply::OperationCanceledError || reply->error() == QNetworkReply::TimeoutError)
            return call->finish(failed(HttpResponse::Failure::timedOut, reply->errorString()));
        // No status means that no HTTP answer came. An error status such as 404 does have one and
        // is delivered below as an ordinary response.
        if (!status.isValid())
            return call->finish(failed(HttpResponse::Failure::transport, reply->errorString()));
        HttpResponse response;
        response.status = status.toInt();
        response.body = call->body.toStdString();
        response.contentType = reply->header(QNetworkRequest::ContentTypeHeader).toString().toStdString();
        response.finalURL = reply->url().toString(QUrl::FullyEncoded).toStdString();
        call->finish(response);
    });
    return call;
}

} // namespace varnok::platform
