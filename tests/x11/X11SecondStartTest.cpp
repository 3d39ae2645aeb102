// Two starts of the built program on one X server: the second hands over and leaves the running
// copy's Caps Lock mapping as it is; a start that stays takes a mapping it finds for a crash's.

#ifdef VARNOK_BINARY

#include "platform/linux/SingleInstance.h"
#include "platform/virtual/VirtualServices.h"
#include "remap/RulesFile.h"
#include "store/Store.h"
#include "x11/X11Fixture.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

namespace varnok::x11test {
namespace {

// Whether the server's Lock modifier row holds the Caps Lock key.
bool capsLocks() {
    auto* user = XServer::get().user;
    auto* r = xcb_get_modifier_mapping_reply(user, xcb_get_modifier_mapping(user), nullptr);
    if (!r) return false;
    const int per = r->keycodes_per_modifier;
    const xcb_keycode_t* codes = xcb_get_modifier_mapping_keycodes(r);
    bool has = false;
    for (int i = 0; i < per; ++i) has = has || codes[per + i] == 66;   // Caps Lock's key code
    std::free(r);
    return has;
}

class X11SecondStart : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(XServer::get().up) << XServer::get().failure;
        std::filesystem::create_directories(folder_.path() / "home");
        std::filesystem::create_directories(run_);
        std::filesystem::permissions(run_, std::filesystem::perms::owner_all);
    }
    void TearDown() override {
        for (pid_t& p : started_) testing::end(p);
    }
    pid_t start() {
        const std::string root = folder_.path().string();
        started_.push_back(spawn({VARNOK_BINARY},
                                 // The tests' simulated platform is not the program's: it runs on the server.
                                 {"DISPLAY=" + XServer::get().display, "QT_QPA_PLATFORM=xcb", "VARNOK_PLATFORM=", "HOME=" + root + "/home",
                                  "XDG_RUNTIME_DIR=" + run_.string(), "TMPDIR=" + root, "LC_ALL=C.UTF-8",
                                  "XDG_CONFIG_HOME=" + root + "/home/.config", "XDG_DATA_HOME=" + root + "/home/.local/share"}));
        return started_.back();
    }
    // Until the process listens for later starts (the place is claimed before anything loads).
    bool listening(pid_t pid) {
        const auto socket = run_ / platform::SingleInstance::socketName;
        for (int turn = 0; turn < testing::kXDeadlineMs / 20; ++turn) {
            if (platform::SingleInstance::holder(socket) == std::optional<std::int32_t>(pid)) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }
    // The exit status once the process ends; none when it does not.
    std::optional<int> ended(pid_t& pid) {
        for (int turn = 0; turn < testing::kXDeadlineMs / 20; ++turn) {
            int status = 0;
            if (::waitpid(pid, &status, WNOHANG) == pid) {
                pid = 0;
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return std::nullopt;
    }
    // Until the server's mapping is as wanted (a change comes as a MappingNotify to every client).
    bool locksWithCaps(bool wanted) {
        for (int turn = 0; turn < testing::kXDeadlineMs / 20 && capsLocks() != wanted; ++turn)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return capsLocks() == wanted;
    }

    testing::TempFolder folder_{"varnok-x11-starts"};
    std::filesystem::path run_ = folder_.path() / "run";
    std::vector<pid_t> started_;
};

TEST_F(X11SecondStart, KeepsTheRunningCopysCapsLockMappingAndAStartThatStaysRestoresALeftOne) {
    ASSERT_TRUE(capsLocks());
    pid_t first = start();
    ASSERT_TRUE(listening(first));
    // The running copy's Caps Lock rule maps the key, as it does through the session.
    auto mapping = X11Session::open(XServer::get().display);
    ASSERT_TRUE(mapping);
    mapping->mapCapsToF18(true);
    ASSERT_FALSE(capsLocks());

    pid_t second = start();
    EXPECT_EQ(ended(second), std::optional<int>(0)) << "the second start did not hand over";
    EXPECT_FALSE(capsLocks()) << "the second start put Caps Lock back under the running copy";
    EXPECT_FALSE(XServer::get().property32(XServer::get().root, "_VARNOK_CAPS_MAPPED").empty());

    // The running copy goes without putting it back, as a crash would: the next start stays and
    // takes the mapping for a leftover.
    ::kill(first, SIGKILL);
    EXPECT_TRUE(ended(first));
    pid_t third = start();
    ASSERT_TRUE(listening(third));
    EXPECT_TRUE(locksWithCaps(true));
    EXPECT_TRUE(XServer::get().property32(XServer::get().root, "_VARNOK_CAPS_MAPPED").empty());
}

// A signal's quit ends the process at once, without its teardown, after the steps that reach
// outside it: Caps Lock is the server's own again and the socket of later starts is gone.
TEST_F(X11SecondStart, ASignalsQuitGivesCapsLockBackAndRemovesTheSocket) {
    ASSERT_TRUE(capsLocks());
    const std::filesystem::path home = folder_.path() / "home";
    std::filesystem::create_directories(home / ".config" / "varnok" / "defaults");
    std::ofstream(home / ".config" / "varnok" / "defaults" / "app.varnok.Varnok.json")
        << R"({"onboardingShown":true,"onboardingFreshApplied":true})";
    const std::filesystem::path data = home / ".local" / "share" / "app.varnok.Varnok";
    std::filesystem::create_directories(data);
    {
        platform::VirtualServices services(data);
        RemapRule caps = RemapRule::make(true, 57, 0, RemapTrigger::press);
        caps.target.key = KeyCombo{53, 0};
        saveRules(Store(services.platform()), {caps}, data / Store::rulesFileName);
    }
    pid_t program = start();
    ASSERT_TRUE(listening(program));
    ASSERT_TRUE(locksWithCaps(false)) << "the program did not map Caps Lock";

    ::kill(program, SIGTERM);
    EXPECT_EQ(ended(program), std::optional<int>(0));
    EXPECT_TRUE(capsLocks());
    EXPECT_TRUE(XServer::get().property32(XServer::get().root, "_VARNOK_CAPS_MAPPED").empty());
    EXPECT_FALSE(std::filesystem::exists(run_ / platform::SingleInstance::socketName));
}

} // namespace
} // namespace varnok::x11test

#endif
