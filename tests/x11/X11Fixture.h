#pragma once
// A real X server for the tests (this Xvfb has one monitor: it takes RandR monitors of its own but
// fails at the next request, and its Xinerama screens overlap); the user's keyboard through XTEST on
// a connection of the test's own; probe windows as the other applications; the engines of the
// program over the X11 keys and the simulated rest, on the virtual clock.
//
// Every wait is on the server or a probe: a round trip, an X event, a probe's line. The deadlines
// only end a test that would hang.

#include "app/Core.h"
#include "platform/KeyCodes.h"
#include "platform/qt/QtKeyEvents.h"
#include "tools/scenario/ScenarioRunner.h"
#include "tools/scenario/Script.h"
#include "base/VirtualClock.h"
#include "keyboard/RegistrationPlan.h"
#include "platform/linux/X11Desktop.h"
#include "platform/linux/X11Pointer.h"
#include "platform/virtual/VirtualPlatform.h"
#include "support/TempFolder.h"
#include "support/TestXServer.h"

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <map>
#include <sstream>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <poll.h>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace varnok::x11test {

constexpr int kDeadlineMs = testing::kXDeadlineMs;
using testing::end;
using testing::roundTrip;
using testing::spawn;

// Xvfb and openbox, once for the whole run.
class XServer : public ::testing::Environment, public testing::TestXServer {
public:
    static XServer& get() { return *instance; }
    static inline XServer* instance = nullptr;

    void SetUp() override {
        instance = this;
        ::unsetenv("DISPLAY");
        failure = start("800x600x24", XCB_EVENT_MASK_PROPERTY_CHANGE);
        up = failure.empty();
    }
    void TearDown() override { stop(); }

    static bool waitFor(int fd) { return testing::waitFor(fd); }

    // The user's hands: an X key code down or up, done by the server when this returns.
    void key(std::uint8_t code, bool down) {
        xcb_test_fake_input(user, down ? XCB_KEY_PRESS : XCB_KEY_RELEASE, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        roundTrip(user);
    }
    // The pointer to a place on the root window, and the left button.
    void pointer(int x, int y) {
        xcb_test_fake_input(user, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root, std::int16_t(x), std::int16_t(y), 0);
        roundTrip(user);
    }
    void button(bool down) {
        xcb_test_fake_input(user, down ? XCB_BUTTON_PRESS : XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        roundTrip(user);
    }

    bool up = false;
    std::string failure;   // why the server is not up
};

// A probe window in a child process: its class names it, its lines tell what it received; options
// as the probe takes them ("min=300x250", "at=100,80").
class Probe {
public:
    explicit Probe(const std::string& windowClass, std::vector<std::string> options = {}) {
        int in[2], out[2];
        if (::pipe(in) != 0 || ::pipe(out) != 0) return;
        std::vector<std::string> args{VARNOK_X11_PROBE, windowClass};
        args.insert(args.end(), options.begin(), options.end());
        pid_ = spawn(args,
                     {"DISPLAY=" + XServer::get().display, "QT_QPA_PLATFORM=xcb"}, in[0], out[1]);
        ::close(in[0]);
        ::close(out[1]);
        toProbe_ = in[1];
        fromProbe_ = out[0];
    }
    ~Probe() {
        if (toProbe_ >= 0) ::close(toProbe_);
        if (pid_ > 0) ::waitpid(pid_, nullptr, 0);
        if (fromProbe_ >= 0) ::close(fromProbe_);
    }
    // The next line; pump runs while the probe has none, and whenever fd (when given) is readable.
    // waitMs 0: only a line the probe has written already.
    std::optional<std::string> line(const std::function<void()>& pump = {}, int fd = -1, int waitMs = kDeadlineMs) {
        for (;;) {
            if (auto nl = buffer_.find('\n'); nl != std::string::npos) {
                std::string l = buffer_.substr(0, nl);
                buffer_.erase(0, nl + 1);
                return l;
            }
            if (pump) pump();
            pollfd p[2] = {{fromProbe_, POLLIN, 0}, {fd, POLLIN, 0}};
            if (::poll(p, fd >= 0 ? 2 : 1, waitMs) <= 0) return std::nullopt;
            if (p[0].revents) {
                char chunk[512];
                const auto n = ::read(fromProbe_, chunk, sizeof chunk);
                if (n <= 0) return std::nullopt;
                buffer_.append(chunk, std::size_t(n));
            }
        }
    }
    void ask(const char* what) { [[maybe_unused]] auto n = ::write(toProbe_, what, std::strlen(what)); }
    // The next line that starts with prefix, the others passed over.
    std::optional<std::string> lineStarting(const std::string& prefix, const std::function<void()>& pump = {},
                                            int fd = -1) {
        for (;;) {
            auto l = line(pump, fd);
            if (!l || l->rfind(prefix, 0) == 0) return l;
        }
    }
    pid_t pid() const { return pid_; }

private:
    pid_t pid_ = 0;
    int toProbe_ = -1;
    int fromProbe_ = -1;
    std::string buffer_;
};

inline std::string hexOf(const std::string& s) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (unsigned char c : s) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out.empty() ? "-" : out;
}

// The program's engines over the X11 keys; with features, the model's hand-offs and presses
// are the features' (else the presses are recorded).
struct Rig {
    explicit Rig(std::vector<std::string> appFolders = {}, std::vector<FeatureMaker> features = {},
                 platform::Pasteboard* pasteboard = nullptr, bool realPointer = false,
                 const std::function<void(Rig&)>& beforeCore = {})
        : session(platform::X11Session::open(XServer::get().display)), virt(clock, root.path()) {
        platform = virt.platform;
        if (pasteboard) platform.pasteboard = pasteboard;
        if (!session) return;
        hotKeys = std::make_unique<platform::X11HotKeys>(*session);
        taps = std::make_unique<platform::X11EventTaps>(*session, virt.desktop);
        post = std::make_unique<platform::X11EventPost>(*session, virt.desktop);
        workspace = std::make_unique<platform::X11Workspace>(*session, virt.desktop.workspace, 0, std::move(appFolders));
        workspace->later = [this](std::function<void()> job) { clock.post(std::move(job)); };
        workspace->after = [this](double seconds, std::function<void()> job) { clock.after(seconds, std::move(job)); };
        tools = std::make_unique<platform::X11KeyMappingTool>(*session, virt.desktop.tools);
        platform.hotKeys = hotKeys.get();
        platform.eventTaps = taps.get();
        platform.eventPost = post.get();
        platform.workspace = workspace.get();
        platform.systemTools = tools.get();
        // The pointer over every application and clicks into them, as the desktop has them.
        if (realPointer && (pointer = platform::X11Pointer::open(XServer::get().display))) {
            pointerTaps = std::make_unique<platform::X11PointerTaps>(*taps, *pointer);
            pointerPost = std::make_unique<platform::X11PointerPost>(*post, *pointer);
            platform.eventTaps = pointerTaps.get();
            platform.eventPost = pointerPost.get();
        }
        if (beforeCore) beforeCore(*this);
        const bool recording = features.empty();
        Core::Options options;
        options.features = std::move(features);
        core = std::make_unique<Core>(platform, std::move(options));
        if (recording) core->engines().hotKeys.onPress = [this](const KeyCombo& c) { pressed.push_back(c); };
        clock.runPending();
    }
    ~Rig() {
        core.reset();
        clock.runPending();
    }
    void configure(const std::vector<RemapRule>& rules, const std::vector<LaunchEntry>& entries = {}) {
        Engines& e = core->engines();
        const auto conditions = KeyConditions::from(e.switches, false, false, true, workspace->frontmostBundleID());
        carryOut(planRegistration(rules, entries, conditions), e.hotKeys, e.keyTap, &e.caps);
        settle();
    }
    // Everything the server has sent is handled, and what it led to.
    void settle() {
        session->sync();
        if (pointer) pointer->sync();
        clock.runPending();
        session->sync();
    }
    int fd() const { return session->fd(); }

    VirtualClock clock;
    testing::TempFolder root;
    std::unique_ptr<platform::X11Session> session;
    platform::VirtualPlatform virt;
    platform::Platform platform;
    std::unique_ptr<platform::X11HotKeys> hotKeys;
    std::unique_ptr<platform::X11EventTaps> taps;
    std::unique_ptr<platform::X11EventPost> post;
    std::unique_ptr<platform::X11Workspace> workspace;
    std::unique_ptr<platform::X11KeyMappingTool> tools;
    std::unique_ptr<platform::X11Pointer> pointer;
    std::unique_ptr<platform::X11PointerTaps> pointerTaps;
    std::unique_ptr<platform::X11PointerPost> pointerPost;
    std::unique_ptr<Core> core;
    std::vector<KeyCombo> pressed;
};

namespace K = KeyCode;
using platform::X11Session;

// Keys as the scenario transcripts name them, modifier keys left out (the X server shows the
// modifiers a posted key needs as keys of their own): "dn:b+cmd".
std::string keyToken(bool down, std::int64_t code, std::uint64_t flags) {
    std::string t = std::string(down ? "dn:" : "up:") + K::name(code);
    for (auto [flag, name] : {std::pair{platform::EventFlags::control, "+ctrl"}, {platform::EventFlags::option, "+opt"},
                              {platform::EventFlags::shift, "+shift"}, {platform::EventFlags::command, "+cmd"}})
        if (flags & flag) t += name;
    return t;
}

bool isModifierName(const std::string& name) {
    for (const char* m : {"lshift", "rshift", "lctrl", "rctrl", "lopt", "ropt", "lcmd", "rcmd", "caps", "f18", "fn"})
        if (name == m) return true;
    return false;
}

// A simulated transcript in the same terms: key tokens only, no marks, no modifier keys; each key
// carries the modifiers its token names and those of the modifier keys held then, as an
// application sees them.
std::string keysOf(const std::string& transcript) {
    namespace F = platform::EventFlags;
    static const std::pair<const char*, std::uint64_t> kNames[] = {
        {"ctrl", F::control}, {"opt", F::option}, {"shift", F::shift}, {"cmd", F::command}};
    static const std::pair<const char*, std::uint64_t> kKeys[] = {
        {"lshift", F::shift}, {"rshift", F::shift}, {"lctrl", F::control}, {"rctrl", F::control},
        {"lopt", F::option},  {"ropt", F::option},  {"lcmd", F::command},  {"rcmd", F::command}};
    std::map<std::string, std::uint64_t> held, heldByUser;
    std::istringstream in(transcript);
    std::string tok, out;
    while (in >> tok) {
        if (tok.rfind("dn:", 0) != 0 && tok.rfind("up:", 0) != 0) continue;
        // The program's own key carries none of the modifiers the user holds.
        const bool posted = !tok.empty() && tok.back() == '*';
        if (posted) tok.pop_back();
        const bool down = tok[0] == 'd';
        const auto plus = tok.find('+');
        const std::string name = tok.substr(3, plus == std::string::npos ? std::string::npos : plus - 3);
        if (isModifierName(name)) {
            for (auto [key, flag] : kKeys)
                if (name == key) {
                    if (down) {
                        (posted ? held : heldByUser)[name] = flag;
                    } else {
                        held.erase(name);
                        heldByUser.erase(name);
                    }
                }
            continue;
        }
        std::uint64_t flags = 0;
        for (const auto& [key, flag] : held) flags |= flag;
        if (!posted)
            for (const auto& [key, flag] : heldByUser) flags |= flag;
        for (std::size_t at = plus; at != std::string::npos; at = tok.find('+', at + 1)) {
            const std::string mod = tok.substr(at + 1, tok.find('+', at + 1) - at - 1);
            for (auto [m, flag] : kNames)
                if (mod == m) flags |= flag;
            if (mod == "hyper") flags |= F::control | F::option | F::shift | F::command;
        }
        out += (out.empty() ? "" : " ") + keyToken(down, K::forName(name).value_or(-1), flags);
    }
    return out;
}

struct ProbeLine {
    bool down = false;
    std::int64_t code = -1;
    std::uint64_t flags = 0;
    std::string text;
};

std::optional<ProbeLine> parse(const std::string& line) {
    std::istringstream in(line);
    std::string kind, hex;
    unsigned scan = 0;
    int mods = 0;
    if (!(in >> kind >> scan >> mods >> hex) || (kind != "dn" && kind != "up")) return std::nullopt;
    ProbeLine p;
    p.down = kind == "dn";
    p.code = platform::QtKeyEvents::keyCodeForXkb(scan).value_or(-1);
    if (mods & 0x02000000) p.flags |= platform::EventFlags::shift;
    if (mods & 0x04000000) p.flags |= platform::EventFlags::command;
    if (mods & 0x08000000) p.flags |= platform::EventFlags::option;
    if (mods & 0x10000000) p.flags |= platform::EventFlags::control;
    if (hex != "-")
        for (std::size_t i = 0; i + 1 < hex.size(); i += 2) p.text += char(std::stoi(hex.substr(i, 2), nullptr, 16));
    return p;
}

// The probe of one application and the program over the X11 keys; a derived fixture may give
// the rig features.
class X11Keys : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(XServer::get().up) << "no Xvfb with openbox: " << XServer::get().failure;
        folder_ = std::make_unique<testing::TempFolder>("varnok-x11");
        std::ofstream(folder_->path() / "varnok-probe.desktop")
            << "[Desktop Entry]\nType=Application\nName=Probe\nExec=probe-a\nStartupWMClass=VarnokProbe\n";
        probe_ = std::make_unique<Probe>("VarnokProbe", probeOptions());
        ASSERT_TRUE(ready(*probe_));
        rig_ = std::make_unique<Rig>(std::vector<std::string>{folder_->path().string()}, features(), pasteboard(), realPointer(),
                                     [this](Rig& rig) { beforeCore(rig); });
        ASSERT_TRUE(rig_->session);
    }
    void TearDown() override {
        rig_.reset();
        probe_.reset();
    }
    virtual std::vector<FeatureMaker> features() { return {}; }
    virtual platform::Pasteboard* pasteboard() { return nullptr; }
    virtual bool realPointer() { return false; }
    virtual std::vector<std::string> probeOptions() { return {}; }
    // Changes to the rig's services before its core is made.
    virtual void beforeCore(Rig&) {}

    static bool ready(Probe& p) {
        auto l = p.line();
        return l && l->rfind("ready", 0) == 0;
    }
    void user(std::int64_t code, bool down) {
        XServer::get().key(X11Session::placeOf(code), down);
        rig_->settle();
    }
    // Plays a scenario script with the user's keyboard, the virtual clock and the rig.
    void play(const std::string& script) {
        using Kind = scenario::Step::Kind;
        for (const auto& s : scenario::parseScript(script)) {
            switch (s.kind) {
            case Kind::press: user(s.code, true); break;
            case Kind::release: user(s.code, false); break;
            case Kind::tap:
                user(s.code, true);
                user(s.code, false);
                break;
            case Kind::wait:
                rig_->clock.advance(s.number / 1000.0);
                rig_->settle();
                break;
            default: FAIL() << "not a key step: " << s.source;
            }
        }
    }
    // What the probe received until the marker key (F12) the user types now, in the transcripts' terms;
    // the modifier keys themselves too when asked.
    std::string received(Probe& p, std::string* text = nullptr, bool modifiers = false) {
        user(K::f12, true);
        user(K::f12, false);
        std::string out;
        for (;;) {
            auto l = p.line([this] { rig_->settle(); }, rig_->fd());
            if (!l) return out + " (the probe fell silent)";
            auto e = parse(*l);
            if (!e) continue;
            if (e->code == K::f12) {
                if (!e->down) return out;
                continue;
            }
            if (text && e->down) *text += e->text;
            if (e->code < 0 || (!modifiers && isModifierName(K::name(e->code)))) continue;
            out += (out.empty() ? "" : " ") + keyToken(e->down, e->code, e->flags);
        }
    }

    std::unique_ptr<testing::TempFolder> folder_;
    std::unique_ptr<Probe> probe_;
    std::unique_ptr<Rig> rig_;
};

} // namespace varnok::x11test
