// The application picker on a real X server: the installed desktop entries by their localised
// names, those a menu hides left out; the user types part of a name and Return, and the program
// stores the entry's desktop file id, which names the running application as the desktop does.

#include "base/L10n.h"
#include "look/AppPicker.h"
#include "platform/AppID.h"
#include "platform/Platform.h"
#include "platform/linux/DesktopAppDirectory.h"
#include "platform/linux/DesktopFileInfo.h"
#include "x11panels/X11Panels.h"

#include <QApplication>
#include <QTimer>

#include <fstream>

namespace varnok::x11test {
namespace {

class X11AppPicker : public X11QtKeys {
protected:
    void SetUp() override {
        X11QtKeys::SetUp();
        if (HasFatalFailure()) return;
        const auto at = folder_->path();
        const auto write = [](const std::filesystem::path& path, const std::string& text) {
            std::filesystem::create_directories(path.parent_path());
            std::ofstream(path) << "[Desktop Entry]\nType=Application\n" << text;
        };
        write(at / "beta.desktop", "Name=Beta\nExec=beta\n");
        write(at / "alpha.desktop", "Name=Alpha\nName[ja]=アルファ\nExec=alpha\nIcon=utilities-terminal\n");
        write(at / "menu-hidden.desktop", "Name=Unseen\nNoDisplay=true\nExec=x\n");
        write(at / "deleted.desktop", "Name=Deleted\nHidden=true\nExec=x\n");
        write(at / "kde" / "gamma.desktop", "Name=Gamma 10\nExec=gamma\n");
        write(at / "gamma9.desktop", "Name=Gamma 9\nExec=gamma\n");
        std::ofstream(at / "link.desktop") << "[Desktop Entry]\nType=Link\nName=Link\nURL=https://example.com\n";
        apps_.setApplicationFolders({at});
        files_.setApplicationFolders({at});
        platform_.apps = &apps_;
        platform_.fileInfo = &files_;
    }

    // Keys of the user's, once the picker has the keyboard.
    void typeWhenShown(std::vector<std::int64_t> keys) {
        QTimer::singleShot(0, [this, keys] {
            ASSERT_TRUE(untilQt([] { return dynamic_cast<AppPickerDialog*>(QApplication::activeWindow()) != nullptr; }));
            auto* picker = dynamic_cast<AppPickerDialog*>(QApplication::activeWindow());
            shown_ = picker->shownNames();
            for (std::int64_t k : keys) {
                XServer::get().key(platform::X11Session::placeOf(k), true);
                XServer::get().key(platform::X11Session::placeOf(k), false);
            }
            // A picker that did not close by now is closed, so the test goes on.
            QTimer::singleShot(kDeadlineMs, picker, [picker] { picker->reject(); });
        });
    }

    platform::DesktopAppDirectory apps_;
    platform::DesktopFileInfo files_;
    platform::Platform platform_;
    std::vector<std::string> shown_;
};

TEST_F(X11AppPicker, ListsTheEntriesByNameAndTheChosenOneIsStoredByItsDesktopFileID) {
    namespace K = KeyCode;
    typeWhenShown({K::g, K::a, K::m, K::downArrow, K::returnKey});
    const auto chosen = AppPicker::choose(platform_, L("選択"));
    EXPECT_EQ(shown_, (std::vector<std::string>{"Beta", "Gamma 9", "Gamma 10", "Probe", "アルファ"}));
    ASSERT_TRUE(chosen);
    ASSERT_EQ(chosen->size(), 1u);
    EXPECT_EQ(chosen->front(), folder_->path() / "kde" / "gamma.desktop");
    EXPECT_EQ(files_.bundleIdentifier(chosen->front()), std::optional<std::string>("kde-gamma.desktop"));
    EXPECT_EQ(files_.displayName(chosen->front()), "Gamma 10");

    // The probe's entry, chosen as a user would: its id is the running probe's.
    typeWhenShown({K::p, K::r, K::o, K::returnKey});
    const auto probe = AppPicker::choose(platform_, L("選択"));
    ASSERT_TRUE(probe && !probe->empty());
    const auto id = files_.bundleIdentifier(probe->front());
    ASSERT_TRUE(id);
    EXPECT_EQ(*id, "varnok-probe.desktop");
    const auto running = rig_->workspace->runningApplications();
    const auto probeApp = std::find_if(running.begin(), running.end(),
                                       [this](const platform::RunningApp& a) { return a.pid == probe_->pid(); });
    ASSERT_NE(probeApp, running.end());
    EXPECT_EQ(probeApp->bundleID, *id);

    // Escape chooses nothing.
    typeWhenShown({K::escape});
    EXPECT_FALSE(AppPicker::choose(platform_, L("選択")));
}

} // namespace
} // namespace varnok::x11test
