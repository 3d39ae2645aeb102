// The other application of the X11 tests: one window that reports every key event it receives,
// a line each on standard output ("dn 38 4 61" — down or up, the X key code, Qt's modifiers, the
// text in hex), and "ready PID" once it is the active window. "clip" on standard input prints
// the clipboard's text ("clip HEX"). The first argument names the window's class.

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QSocketNotifier>
#include <QWidget>

#include <cstdio>
#include <string>
#include <unistd.h>

namespace {

std::string hex(const QByteArray& bytes) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out.empty() ? "-" : out;
}

class Probe : public QWidget {
protected:
    bool event(QEvent* e) override {
        if (e->type() == QEvent::WindowActivate && !ready_) {
            ready_ = true;
            std::printf("ready %d\n", int(::getpid()));
            std::fflush(stdout);
        }
        if (e->type() == QEvent::KeyPress || e->type() == QEvent::KeyRelease) {
            auto* k = static_cast<QKeyEvent*>(e);
            std::printf("%s %u %d %s\n", e->type() == QEvent::KeyPress ? "dn" : "up", k->nativeScanCode(),
                        int(k->modifiers()), hex(k->text().toUtf8()).c_str());
            std::fflush(stdout);
            return true;
        }
        return QWidget::event(e);
    }

private:
    bool ready_ = false;
};

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // The window's class, which the desktop entries of the tests name.
    if (argc > 1) QCoreApplication::setApplicationName(argv[1]);
    Probe probe;
    probe.resize(200, 100);
    probe.show();
    QSocketNotifier input(0, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char buffer[64];
        const auto n = ::read(0, buffer, sizeof buffer);
        if (n <= 0) {
            QApplication::quit();
            return;
        }
        std::printf("clip %s\n", hex(QGuiApplication::clipboard()->text().toUtf8()).c_str());
        std::fflush(stdout);
    });
    return app.exec();
}
