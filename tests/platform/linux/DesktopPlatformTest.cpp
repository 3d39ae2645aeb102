/*
 * Checks which parts of the platform rest on the real Qt desktop and which stay simulated. By
 * default the screens, pointer and workspace are the desktop's own, while VARNOK_PLATFORM set to
 * "virtual" swaps in simulated ones. The choice is made when a DesktopPlatform is constructed, so
 * the tests set the variable beforehand. The fixture points the home and XDG folders at a
 * temporary one before a test body runs and puts the environment back afterwards. The last test
 * needs no platform and drives the open dialog directly.
 */
#include "platform/qt/DesktopDialogs.h"
#include "platform/linux/DesktopPlatform.h"
#include "platform/qt/DesktopScreens.h"
#include "platform/qt/DesktopWorkspace.h"
#include "platform/Browser.h"
#include "platform/ScreenCapture.h"
#include "support/TempFolder.h"

#include "../PlatformApplication.h"

#include <QAbstractItemView>
#include <QAbstractProxyModel>
#include <QApplication>
#include <QCursor>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QScreen>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>

namespace varnok::platform {
namespace {

// The platform over a private home, so nothing of the person running the tests is read or written.
class DesktopPlatformTest : public ::testing::Test {
protected:
    // Records the old environment before changing it. A variable that was not set is stored as
    // nullopt, which keeps it apart from one set to an empty text, so the destructor can unset it
    // again. The values are copied into strings because the pointer from getenv may not survive a
    // later setenv.
    DesktopPlatformTest() {
        ensureApplication();
        for (const char* key : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_RUNTIME_DIR", "VARNOK_PLATFORM"})
            if (const char* v = std::getenv(key)) saved_.emplace_back(key, v);
            else saved_.emplace_back(key, std::nullopt);
        ::setenv("HOME", home.path().c_str(), 1);
        ::unsetenv("XDG_CONFIG_HOME");
        ::unsetenv("XDG_DATA_HOME");
        ::setenv("XDG_RUNTIME_DIR", home.path().c_str(), 1);
        ::unsetenv("VARNOK_PLATFORM");
    }
    // Runs once the test body's platform is gone. The members are destroyed after this body, so
    // the environment no longer points at the temporary home by the time that folder goes away.
    ~DesktopPlatformTest() override {
        for (const auto& [key, value] : saved_)
            if (value) ::setenv(key.c_str(), value->c_str(), 1);
            else ::unsetenv(key.c_str());
    }
    // Initialised before the constructor's body runs, which is why its path can already be used
    // there for HOME and XDG_RUNTIME_DIR.
    varnok::testing::TempFolder home{"varnok-desktop-platform"};

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST_F(DesktopPlatformTest, TheScreensAndThePointerAreTheDesktops) {
    DesktopPlatform desktop({});
    Platform& p = desktop.platform();
    ASSERT_NE(dynamic_cast<DesktopScreens*>(p.screens), nullptr);
    const auto displays = p.screens->displays();
    // ASSERT rather than EXPECT, because front() below would be undefined on an empty list.
    ASSERT_EQ(displays.size(), static_cast<std::size_t>(QGuiApplication::screens().size()));
    const QRect primary = QGuiApplication::primaryScreen()->geometry();
    // The primary screen must come first in the list, and mainDisplay must agree with it. Qt gives
    // whole-number geometry, converted here to the platform's doubles.
    EXPECT_EQ(displays.front().frame, (Rect{double(primary.x()), double(primary.y()), double(primary.width()),
                                            double(primary.height())}));
    EXPECT_EQ(p.screens->mainDisplay(), displays.front());

    p.eventPost->warpPointer({120, 45});
    EXPECT_EQ(QCursor::pos(), QPoint(120, 45));
    EXPECT_EQ(p.eventPost->pointerLocation(), (Point{120, 45}));
    QCursor::setPos(300, 200);   // the user moves it
    EXPECT_EQ(p.eventPost->pointerLocation(), (Point{300, 200}));
    // Posting a mouse move is a second way to move the pointer and must have the same effect as a
    // warp, so the location read back is that of the event.
    Event move;
    move.type = EventType::mouseMoved;
    move.location = {64, 32};
    p.eventPost->post(move, PostLocation::hid);
    EXPECT_EQ(p.eventPost->pointerLocation(), (Point{64, 32}));
    // 1e300 cannot be held by the integer coordinates of a Qt cursor, so the whole request is
    // dropped. The 5 is not applied either, and the pointer remains at 64, 32.
    p.eventPost->warpPointer({1e300, 5});   // nowhere: stays
    EXPECT_EQ(p.eventPost->pointerLocation(), (Point{64, 32}));

    int heard = 0;
    const auto id = p.screens->observeChanges([&] { ++heard; });
    // The signal is emitted by hand because a test cannot change the real screens. The count is
    // checked straight away with no event loop between, so observers have to be called
    // synchronously.
    emit qGuiApp->primaryScreenChanged(QGuiApplication::primaryScreen());
    EXPECT_EQ(heard, 1);
    p.screens->removeObserver(id);
    // After removal the same signal must leave the count at 1. The observer captures a local by
    // reference, so a late call would be a real hazard in other code too.
    emit qGuiApp->primaryScreenChanged(QGuiApplication::primaryScreen());
    EXPECT_EQ(heard, 1);
}

TEST_F(DesktopPlatformTest, PagesOpenForRealWhileTheBrowserCannotBeDriven) {
    {
        // The block destroys this platform before the variable changes and the second one is
        // built, so the two do not exist at the same time.
        DesktopPlatform desktop({});
        Platform& p = desktop.platform();
        EXPECT_NE(dynamic_cast<DesktopWorkspace*>(p.workspace), nullptr);
        ASSERT_NE(p.browser, nullptr);
        // The browser object exists but reports itself unavailable. Callers therefore have to ask
        // available() and cannot take a non-null pointer as a sign that it can be driven.
        EXPECT_FALSE(p.browser->available());
        ASSERT_NE(p.screenCapture, nullptr) << "the simulated desktop's screen picture";
        std::string error;
        const auto pictured = p.screenCapture->displays(error);
        ASSERT_TRUE(pictured) << error;
        // Builds the expected list from the ids and frames of the real screens, in the same order,
        // since the comparison below is by position.
        std::vector<CaptureDisplay> real;
        for (const Display& d : p.screens->displays()) real.push_back({d.id, d.frame});
        EXPECT_EQ(*pictured, real) << "the picture stands on the real displays";
    }
    ::setenv("VARNOK_PLATFORM", "virtual", 1);
    DesktopPlatform simulated({});
    EXPECT_EQ(dynamic_cast<DesktopWorkspace*>(simulated.platform().workspace), nullptr);
    ASSERT_NE(simulated.platform().browser, nullptr);
    EXPECT_TRUE(simulated.platform().browser->available()) << "the simulated browser";
}

TEST_F(DesktopPlatformTest, TheSimulatedOnlyDesktopKeepsItsOwnScreensAndPointer) {
    ::setenv("VARNOK_PLATFORM", "virtual", 1);
    DesktopPlatform desktop({});
    Platform& p = desktop.platform();
    EXPECT_EQ(dynamic_cast<DesktopScreens*>(p.screens), nullptr);
    // Parks the real cursor at a known place first. The simulated warp to 500, 400 must then show
    // in pointerLocation while QCursor still reads 10, 10.
    QCursor::setPos(10, 10);
    p.eventPost->warpPointer({500, 400});
    EXPECT_EQ(p.eventPost->pointerLocation(), (Point{500, 400}));
    EXPECT_EQ(QCursor::pos(), QPoint(10, 10));
}

// A key typed into one of the program's windows reaches the local monitors as that window's, so
// that a monitor that watches one window lets the others' keys through: the titled window by its
// mirror, a panel by the key status it took.
TEST_F(DesktopPlatformTest, AKeyReachesTheMonitorsAsItsWindows) {
    DesktopPlatform desktop({});
    Platform& p = desktop.platform();
    std::vector<std::uint64_t> windows;
    // The callback writes to a local vector by reference. That vector is destroyed before the
    // platform, so the monitor is removed further down while both are still alive.
    const std::uint64_t monitor = p.eventTaps->addLocalMonitor(eventMaskBit(EventType::keyDown), [&](Event& e) {
        windows.push_back(e.ownWindow);
        return true;
    });
    QWidget titled;
    titled.show();
    const auto ids = p.ownWindows->visibleTitledWindows();
    // Exactly one titled window is expected, and the check has to stop the test on failure because
    // ids[0] is read at the end.
    ASSERT_EQ(ids.size(), 1u);
    QKeyEvent a(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a");
    // sendEvent delivers before it returns, so the event may live on the stack and the monitor has
    // already recorded the window when the next step starts.
    QApplication::sendEvent(&titled, &a);
    QWidget panel(nullptr, Qt::Tool | Qt::FramelessWindowHint);
    panel.show();
    const OwnWindows::Id panelId = p.ownWindows->add({"Panel", {0, 0, 10, 10}, 0, true, false, false, false, true}, {}, {});
    // The panel widget has no title bar and is not passed to add, so nothing here ties it to
    // panelId directly. Making that id key is what gets the next keystroke reported under it.
    p.ownWindows->makeKey(panelId);
    QKeyEvent b(QEvent::KeyPress, Qt::Key_B, Qt::NoModifier, "b");
    QApplication::sendEvent(&panel, &b);
    p.eventTaps->removeLocalMonitor(monitor);
    EXPECT_EQ(windows, (std::vector<std::uint64_t>{ids[0], panelId}));
}

// Files and folders together: Qt's own dialog, several at once, a selected folder taken as it stands.
TEST(DesktopDialogsTest, FilesAndFoldersAreChosenTogether) {
    // This test does not use the fixture, so it has to make sure of the application itself before
    // a widget is created.
    ensureApplication();
    testing::TempFolder folder("varnok-dialogs");
    std::filesystem::create_directory(folder.path() / "書類");
    std::ofstream(folder.path() / "a.txt") << "a";

    OpenPanel panel;
    panel.prompt = "追加";
    panel.chooseFiles = panel.chooseFolders = panel.multiple = true;
    panel.folder = folder.path();
    std::unique_ptr<QFileDialog> dialog = DesktopDialogs::makeOpenDialog(panel, nullptr);
    EXPECT_TRUE(dialog->testOption(QFileDialog::DontUseNativeDialog));
    EXPECT_EQ(dialog->labelText(QFileDialog::Accept).toStdString(), "追加");

    auto* model = dialog->findChild<QFileSystemModel*>();
    ASSERT_NE(model, nullptr);
    const QString root = QString::fromStdString(folder.path().string());
    // The listing arrives from the model's own thread.
    QSignalSpy loaded(model, &QFileSystemModel::directoryLoaded);
    while (model->rowCount(model->index(root)) < 2) ASSERT_TRUE(loaded.wait(10000));
    auto* list = dialog->findChild<QAbstractItemView*>("listView");
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->selectionMode(), QAbstractItemView::ExtendedSelection);
    for (const char* name : {"a.txt", "書類"}) {
        QModelIndex shown = model->index(root + "/" + QString::fromUtf8(name));
        // The view may show the file model through a proxy, and an index belongs to the model that
        // made it. Selecting with the source index would then pick nothing, so it is translated
        // first.
        if (auto* proxy = qobject_cast<QAbstractProxyModel*>(list->model())) shown = proxy->mapFromSource(shown);
        list->selectionModel()->select(shown, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    // QFileDialog makes accept protected while QDialog has it public. The cast gives access, and
    // as the method is virtual, the file dialog's own version still runs.
    static_cast<QDialog*>(dialog.get())->accept();   // what the dialog's own button does
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    std::vector<std::filesystem::path> chosen = DesktopDialogs::chosen(*dialog);
    // The order of the selection is not part of the contract, so it is sorted. The ASCII name
    // comes first because its bytes are lower than the first UTF-8 byte of the Japanese one.
    std::sort(chosen.begin(), chosen.end());
    EXPECT_EQ(chosen, (std::vector<std::filesystem::path>{folder.path() / "a.txt", folder.path() / "書類"}));
}

} // namespace
} // namespace varnok::platform
