#pragma once

#include "keyboard/KeyTap.h"
#include "selftest/Fixture.h"
#include "selftest/KeyInput.h"
#include "selftest/Runner.h"
#include "selftest/RunnerReport.h"
#include "selftest/keys/KeyArea.h"
#include "support/ModelOverDesktop.h"

#include <gtest/gtest.h>

#include <memory>

namespace varnok::testing {

// Posts through another desktop's, which stays the pointer's and the keys'.
class ForwardedPost : public platform::EventPost {
public:
    explicit ForwardedPost(platform::EventPost& to) : to_(to) {}
    std::uint64_t flagsState(platform::SourceState s) const override { return to_.flagsState(s); }
    void post(const platform::Event& e, platform::PostLocation at) override { to_.post(e, at); }
    platform::Point pointerLocation() const override { return to_.pointerLocation(); }
    void warpPointer(platform::Point p) override { to_.warpPointer(p); }
    platform::Event keyEvent(platform::SourceState s, std::int64_t code, bool down) const override {
        return to_.keyEvent(s, code, down);
    }

private:
    platform::EventPost& to_;
};

// The pointer of a desktop that lets no program move it.
class FixedPointer final : public ForwardedPost {
public:
    using ForwardedPost::ForwardedPost;
    void warpPointer(platform::Point) override {}
    bool canMovePointer() const override { return false; }
};

// The keys of a desktop whose keyboard has no fn and no 英数 key and whose keys carry no keyboard
// type (X11's).
class KeyboardWithoutKeys final : public ForwardedPost {
public:
    using ForwardedPost::ForwardedPost;
    bool canPressKey(std::int64_t code) const override { return code != 63 && code != 102; }
    bool postsKeyboardType() const override { return false; }
};

// The runner with the keys area over the production core's key tap on the simulated desktop, the
// test window one of the program's own windows and the program in front.
class KeyAreaFixture : public ::testing::Test {
protected:
    ModelOverDesktop sim;
    platform::VirtualDesktop& desktop = sim.desktop;
    platform::VirtualEnvironment& env = sim.services.env;
    SelfTestState state;
    std::optional<int> status;
    FixedPointer fixedPointer{desktop};
    KeyboardWithoutKeys plainKeyboard{desktop};
    // The keys the run posts through, when not the desktop's own.
    platform::EventPost* keys = nullptr;
    std::unique_ptr<SelfTest::Runner> runner;
    std::unique_ptr<SelfTest::KeyInput> input;
    std::unique_ptr<SelfTest::KeyArea> area;
    platform::OwnWindows::Id window = 0;
    std::optional<platform::Rect> frame = platform::Rect{360, 170, 720, 560};
    std::filesystem::path reportFile = sim.root / "report.txt";

    void SetUp() override {
        desktop.marker = KeyTap::mark;
        desktop.workspace.bringToFront(desktop.workspace.ownBundleID);
        platform::OwnWindow w;
        w.kind = "SelfTestWindow";
        w.frame = *frame;
        w.visible = true;
        w.titled = true;
        window = desktop.ownWindows.add(w, {}, {});
        desktop.ownWindows.update(window, w);
    }

    void moveWindow(platform::Rect to) {
        frame = to;
        auto w = *desktop.ownWindows.info(window);
        w.frame = to;
        desktop.ownWindows.update(window, w);
    }

    // A fresh run; the state starts over too.
    SelfTest::Runner& make(bool pointerMoves = true) {
        state.step.set(0);
        state.finished.set(false);
        state.current.set(std::nullopt);
        env.set("VARNOK_SELFTEST", reportFile.string());
        if (!env.get("VARNOK_SELFTEST_ONLY")) env.set("VARNOK_SELFTEST_ONLY", "keys");
        SelfTest::RunnerLinks l = passingRunnerLinks();
        l.configureTap = [this] { return sim.tap->configure({}, {}, SelfTest::rules()); };
        l.stopTap = [this] { sim.tap->stop(); };
        l.quit = [this](int s) {
            input->removeMonitor();
            status = s;
        };
        runner = std::make_unique<SelfTest::Runner>(sim.clock, env, sim.simulated.memory, state, std::move(l));
        input = std::make_unique<SelfTest::KeyInput>(sim.clock, desktop,
                                                     keys ? *keys
                                                     : pointerMoves ? static_cast<platform::EventPost&>(desktop)
                                                                    : fixedPointer);
        input->isTestWindow = [this](std::uint64_t id) { return id == window; };
        input->installMonitor();
        SelfTest::KeyAreaLinks k;
        k.workspace = &desktop.workspace;
        k.ownBundleID = desktop.workspace.ownBundleID;
        k.pasteboard = &desktop.pasteboard;
        k.screens = &desktop.screens;
        k.windowFrame = [this] { return frame; };
        area = std::make_unique<SelfTest::KeyArea>(*runner, *input, std::move(k));
        runner->setArea("keys", [this] { return area->run(); });
        return *runner;
    }

    void runToEnd() {
        runner->start();
        for (int i = 0; i < 400000 && !status; ++i) sim.clock.advance(0.01);
        ASSERT_TRUE(status) << "the run did not end";
    }

    std::vector<std::string> reportLines() { return reportFileLines(reportFile); }
    std::vector<std::string> linesStartingWith(const std::string& prefix) {
        return reportLinesStartingWith(reportFile, prefix);
    }

    // The NG lines with the two lines under each.
    std::vector<std::string> failures() {
        std::vector<std::string> out;
        const auto lines = reportLines();
        for (std::size_t i = 0; i < lines.size(); ++i)
            if (lines[i].rfind("NG ", 0) == 0)
                out.push_back(lines[i] + (i + 2 < lines.size() ? "|" + lines[i + 1] + "|" + lines[i + 2] : ""));
        return out;
    }
};

} // namespace varnok::testing
