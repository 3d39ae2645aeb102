#pragma once
// A web server for tests on 127.0.0.1 at a port the system picks, answering canned routes: a status
// and body, a redirect, or never. It records the target of every request it reads. Needs the Qt
// event loop (and Qt Network) of the test that starts it.

#include <QByteArray>
#include <QEventLoop>
#include <QHostAddress>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace varnok::testing {

class LocalHttpServer {
public:
    struct Route {
        int status = 200;
        std::string body;
        std::string contentType = "text/html; charset=utf-8";
        // A redirect (status 302 unless set otherwise) to this address.
        std::string location;
        bool never = false;
    };

    LocalHttpServer() {
        server_.listen(QHostAddress(QHostAddress::LocalHost), 0);
        QObject::connect(&server_, &QTcpServer::newConnection, &server_, [this] {
            while (QTcpSocket* socket = server_.nextPendingConnection()) serve(socket);
        });
    }

    quint16 port() const { return server_.serverPort(); }
    // "http://127.0.0.1:<port>" followed by path.
    std::string url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port()) + path;
    }

    // Routes by request target (path and query); a target without a route gets 404.
    std::map<std::string, Route> routes;
    std::vector<std::string> requests;

    // A port on 127.0.0.1 that refuses connections: one the system gave and that was let go.
    static quint16 refusedPort() {
        QTcpServer probe;
        probe.listen(QHostAddress(QHostAddress::LocalHost), 0);
        const quint16 port = probe.serverPort();
        probe.close();
        return port;
    }

private:
    void serve(QTcpSocket* socket) {
        auto buffer = std::make_shared<QByteArray>();
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
            *buffer += socket->readAll();
            const qsizetype end = buffer->indexOf("\r\n\r\n");
            if (end < 0) return;
            const QList<QByteArray> line = buffer->left(buffer->indexOf("\r\n")).split(' ');
            const std::string target = line.size() >= 2 ? line[1].toStdString() : std::string();
            requests.push_back(target);
            buffer->clear();
            const auto it = routes.find(target);
            Route route = it != routes.end() ? it->second : Route{404, "<p>not found</p>"};
            if (route.never) return;
            if (!route.location.empty() && route.status == 200) route.status = 302;
            QByteArray answer = "HTTP/1.1 " + QByteArray::number(route.status) + " X\r\n";
            if (!route.location.empty()) answer += "Location: " + QByteArray::fromStdString(route.location) + "\r\n";
            answer += "Content-Type: " + QByteArray::fromStdString(route.contentType) + "\r\n";
            answer += "Content-Length: " + QByteArray::number(qsizetype(route.body.size())) + "\r\n";
            answer += "Connection: close\r\n\r\n";
            answer += QByteArray::fromStdString(route.body);
            socket->write(answer);
            socket->disconnectFromHost();
        });
    }

    QTcpServer server_;
};

// Runs the event loop until done() holds, or gives up after limitSeconds (a guard against a hang,
// never a measure). Returns done().
inline bool spinUntil(const std::function<bool()>& done, int limitSeconds = 10) {
    QEventLoop loop;
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, &loop, &QEventLoop::quit);
    guard.start(limitSeconds * 1000);
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done()) loop.quit();
    });
    poll.start(5);
    if (!done()) loop.exec();
    return done();
}

} // namespace varnok::testing
