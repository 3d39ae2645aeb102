// The other application of the X11 tests: one window that reports every key event it receives,
// a line each on standard output ("dn 38 4 61" — down or up, the X key code, Qt's modifiers, the
// text in hex), and "ready PID" once it is the active window. Ctrl+V pastes: it prints the
// clipboard's text after its key line ("paste HEX"). On standard input, "clip" prints the
// clipboard's text ("clip HEX") and "copy HEX" puts a text on the clipboard ("copied" once it is
// there). A click prints "click X Y" (in the window). The first argument names the window's class
// and its title; then options: "out=PATH" (the lines go there, a FIFO of the test's, rather than to
// standard output), "said=TEXT" (printed back as "said TEXT" at the start), "cwd" (prints "cwd PATH", the folder it started in), "min=WxH" (its smallest size), "size=WxH", "fixed=WxH" (the one size it takes), "at=X,Y", "color=RRGGBB" (its background), "patch=X,Y" (a 24 × 24 patch of four colours there).

#include <filesystem>
#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>
#include <QSocketNotifier>
#include <QWidget>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>
#include <sstream>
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
            if (e->type() == QEvent::KeyPress && k->key() == Qt::Key_V && k->modifiers() == Qt::ControlModifier)
                std::printf("paste %s\n", hex(QGuiApplication::clipboard()->text().toUtf8()).c_str());
            std::fflush(stdout);
            return true;
        }
        // A second press soon after the first comes as a double click.
        if (e->type() == QEvent::MouseButtonPress || e->type() == QEvent::MouseButtonDblClick) {
            const QPoint at = static_cast<QMouseEvent*>(e)->position().toPoint();
            std::printf("click %d %d\n", at.x(), at.y());
            std::fflush(stdout);
            return true;
        }
        return QWidget::event(e);
    }

public:
    std::optional<QPoint> patch;

protected:
    // A patch of four colours that nothing else on the screen has, for a picture search.
    void paintEvent(QPaintEvent* e) override {
        QWidget::paintEvent(e);
        if (!patch) return;
        QPainter p(this);
        p.fillRect(QRect(*patch, QSize(12, 12)), QColor(0xd0, 0x10, 0x90));
        p.fillRect(QRect(*patch + QPoint(12, 0), QSize(12, 12)), QColor(0x10, 0x20, 0xe0));
        p.fillRect(QRect(*patch + QPoint(0, 12), QSize(12, 12)), QColor(0xf0, 0xf0, 0x20));
        p.fillRect(QRect(*patch + QPoint(12, 12), QSize(12, 12)), QColor(0x00, 0x00, 0x00));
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
    if (argc > 1) probe.setWindowTitle(QString::fromUtf8(argv[1]));
    // "stay": an application started as the desktop starts one, with nobody on its input.
    bool stays = false;
    std::vector<std::string> said;
    bool cwd = false;
    for (int i = 2; i < argc; ++i) {
        const std::string option = argv[i];
        if (option == "stay") stays = true;
        if (option == "cwd") cwd = true;
        if (option.rfind("out=", 0) == 0 && !std::freopen(option.c_str() + 4, "w", stdout)) return 1;
        if (option.rfind("said=", 0) == 0) said.push_back(option.substr(5));
        int a = 0, b = 0;
        unsigned colour = 0;
        if (std::sscanf(option.c_str(), "min=%dx%d", &a, &b) == 2) probe.setMinimumSize(a, b);
        else if (std::sscanf(option.c_str(), "size=%dx%d", &a, &b) == 2) probe.resize(a, b);
        else if (std::sscanf(option.c_str(), "fixed=%dx%d", &a, &b) == 2) probe.setFixedSize(a, b);
        else if (std::sscanf(option.c_str(), "patch=%d,%d", &a, &b) == 2) probe.patch = QPoint(a, b);
        else if (std::sscanf(option.c_str(), "color=%x", &colour) == 1) {
            QPalette palette = probe.palette();
            palette.setColor(QPalette::Window, QColor::fromRgb(QRgb(colour)));
            probe.setPalette(palette);
            probe.setAutoFillBackground(true);
        }
        else if (std::sscanf(option.c_str(), "at=%d,%d", &a, &b) == 2) probe.move(a, b);
    }
    for (const std::string& s : said) std::printf("said %s\n", s.c_str());
    if (cwd) std::printf("cwd %s\n", std::filesystem::current_path().string().c_str());
    std::fflush(stdout);
    probe.show();
    QSocketNotifier input(0, QSocketNotifier::Read);
    std::string pending;
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char buffer[256];
        const auto n = ::read(0, buffer, sizeof buffer);
        if (n <= 0) {
            if (stays) input.setEnabled(false);
            else QApplication::quit();
            return;
        }
        pending.append(buffer, std::size_t(n));
        for (auto nl = pending.find('\n'); nl != std::string::npos; nl = pending.find('\n')) {
            std::istringstream line(pending.substr(0, nl));
            pending.erase(0, nl + 1);
            std::string command, text;
            line >> command >> text;
            if (command == "copy") {
                QGuiApplication::clipboard()->setText(QString::fromUtf8(QByteArray::fromHex(QByteArray::fromStdString(text))));
                std::printf("copied\n");
            } else {
                std::printf("clip %s\n", hex(QGuiApplication::clipboard()->text().toUtf8()).c_str());
            }
            std::fflush(stdout);
        }
    });
    return app.exec();
}
