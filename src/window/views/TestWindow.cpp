/*
 * Runs a small on-top window that counts left presses and keeps the count in a file. run() is the
 * helper process's whole life: it builds the application, shows the window and polls its parent
 * until that goes away. In between, an application-wide event filter feeds count_, and each
 * counted press rewrites the file.
 */
#include "window/views/TestWindow.h"

#include "base/Files.h"
#include "base/L10n.h"
#include "platform/qt/QtHost.h"

#include <QApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include <unistd.h>

namespace varnok {

TestWindow::TestWindow(std::filesystem::path countFile) : file_(std::move(countFile)) {
    window_ = std::make_unique<QWidget>(nullptr, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                                     Qt::WindowStaysOnTopHint);
    window_->setWindowTitle(QString::fromStdString(L("Varnok 試しのウインドウ")));
    const QScreen* primary = QGuiApplication::primaryScreen();
    const int h = primary ? primary->geometry().height() : 0;
    // Qt measures y from the top, so the bottom-left origin is turned over: on a screen 1080 high,
    // 1080 - 220 - 340 puts the top edge at 520.
    window_->setGeometry(x, h - y - height, width, height);
    write();
    qApp->installEventFilter(this);
}

TestWindow::~TestWindow() {
    if (qApp) qApp->removeEventFilter(this);
}

bool TestWindow::eventFilter(QObject* watched, QEvent* event) {
    // A press reaches the window first and then its widgets: count it once, at the window.
    if (event->type() == QEvent::MouseButtonPress && watched->isWindowType() &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        ++count_;
        write();
    }
    return false;
}

void TestWindow::write() const {
    try {
        writeFileAtomically(file_, std::to_string(count_));
    } catch (...) {
        // The window and the counting go on; the file stays missing or stale.
    }
}

int TestWindow::run(const std::string& countFile) {
    // Read before anything slow happens. When the parent ends, the system gives this process
    // another parent, so a differing getppid() in the timer below means it is time to quit.
    const pid_t parent = ::getppid();
    static int argc = 1;
    static char name[] = "varnok";
    static char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    TestWindow helper{std::filesystem::path(countFile)};
    helper.window()->show();
    platform::QtHost::raise(*helper.window());
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [parent] {
        if (::getppid() != parent) QCoreApplication::exit(0);
    });
    watch.start(500);
    QApplication::exec();
    return 0;
}

} // namespace varnok
