/*
 * Builds the world a drawing test runs in and keeps it alive in the right order. The constructor
 * fills one platform record from the services and the desktop, then makes the stores from it. The
 * drawing's owner comes only when a test first asks for it, wired to the fixture's own members.
 * Input helpers post events to the desktop, so a test drives the drawing from outside and reads
 * strokes, notices or the editor's input afterwards.
 */
#pragma once
// The drawing on the simulated desktop and the virtual clock, under Qt's offscreen platform: the
// owner with its live settings, a front editor that receives what the drawing lets through, a
// whiteboard file in a temporary folder and the notices it shows.

#include "base/VirtualClock.h"
#include "support/TempFolder.h"
#include "platform/virtual/VirtualDesktop.h"
#include "platform/virtual/VirtualServices.h"
#include "present/views/DrawCanvasView.h"
#include "present/views/DrawPanel.h"
#include "present/views/DrawToolbarView.h"
#include "present/views/PresentDraw.h"

#include <QApplication>
#include <QCoreApplication>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace varnok::testing {

// Does nothing once an application exists. The last argument 0 to setenv keeps a platform already
// chosen in the environment.
inline void ensureDrawApplication() {
    if (QApplication::instance()) return;
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // Static because QApplication keeps references to argc and argv for its whole life.
    static int argc = 1;
    static char name[] = "present_tests";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);   // kept for the process: fonts outlive the tests
}

class DrawFixture : public ::testing::Test {
protected:
    // The scheduler is set after both fills, so the virtual clock is what stays in the platform,
    // and the store is made only then.
    DrawFixture() : services(tmp.path()), desktop(clock) {
        ensureDrawApplication();
        services.fill(platform);
        desktop.fill(platform);
        platform.scheduler = &clock;
        store = std::make_unique<Store>(platform);
        boards = std::make_unique<WhiteboardStore>(*store, &services.log);
        boards->overrideURL = tmp / "config" / "whiteboard.json";
        desktop.addEditor();
    }
    // The drawing goes first and its deferred deletions run here, while the desktop and services
    // they may reach still exist; members are destroyed only after this body.
    ~DrawFixture() override {
        draw.reset();
        settle();
    }

    // Hands out pointers to members, so a test that changes settings later changes what the
    // drawing sees.
    DrawServices drawServices() {
        DrawServices s;
        s.scheduler = &clock;
        s.settings = &settings;
        s.screens = &desktop.screens;
        s.pointer = [this] { return desktop.pointerLocation(); };
        s.windows = &desktop.ownWindows;
        s.sound = &desktop.sound;
        s.log = &services.log;
        s.boards = boards.get();
        s.notice = [this](const std::string& text, const std::string& title) { notices.emplace_back(text, title); };
        s.desktopFolder = [this] { return tmp / "Desktop"; };
        return s;
    }

    PresentDraw& owner() {
        if (!draw) draw = std::make_unique<PresentDraw>(drawServices());
        return *draw;
    }

    // Lets Qt delete what was closed.
    static void settle() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    // The second screen stands right of the first, tops level, at scale 1. Its visible frame
    // leaves out 25 points at the top.
    void twoScreens() {
        platform::Display second;
        second.id = 2;
        second.name = "External";
        second.frame = {1440, 0, 1920, 1080};
        second.visibleFrame = {1440, 25, 1920, 1055};
        second.scale = 1;
        desktop.screens.list.push_back(second);
    }

    // The user's hand, in global top-left points.
    void drag(std::vector<platform::Point> points, std::uint64_t flags = 0) {
        if (points.empty()) return;
        auto event = [&](platform::EventType t, platform::Point at) {
            platform::Event e;
            e.type = t;
            e.location = at;
            e.flags = flags;
            desktop.post(e, platform::PostLocation::hid);
        };
        // The pointer arrives before it presses. One point gives move, down and up with no drag
        // between, which is what click relies on.
        event(platform::EventType::mouseMoved, points.front());
        event(platform::EventType::leftMouseDown, points.front());
        for (std::size_t i = 1; i < points.size(); ++i) event(platform::EventType::leftMouseDragged, points[i]);
        event(platform::EventType::leftMouseUp, points.back());
    }
    void click(platform::Point at, std::uint64_t flags = 0) { drag({at}, flags); }

    // A key pressed and released with modifiers, as the keyboard sends it.
    void key(std::int64_t code, std::uint64_t flags = 0, std::string characters = {}) {
        for (auto type : {platform::EventType::keyDown, platform::EventType::keyUp}) {
            platform::Event e;
            e.type = type;
            e.keyCode = code;
            e.flags = flags;
            e.characters = characters;
            e.unicodeText = characters;
            desktop.post(e, platform::PostLocation::hid);
        }
    }
    void type(const std::string& text) {
        // Every character goes out with key code 0, so only its text tells it apart. It is sent
        // byte by byte, which suits ASCII only.
        for (char c : text) key(0, 0, std::string(1, c));
    }

    std::size_t editorInput() {
        auto* app = desktop.workspace.app(platform::VirtualDesktop::kEditorBundleID);
        return app ? app->input.size() : 0;
    }

    VirtualClock clock;
    TempFolder tmp;
    platform::VirtualServices services;
    platform::VirtualDesktop desktop;
    platform::Platform platform;
    std::unique_ptr<Store> store;
    std::unique_ptr<WhiteboardStore> boards;
    PresentSettings settings;
    std::vector<std::pair<std::string, std::string>> notices;
    // Declared last, so it is destroyed before the members its services point to.
    std::unique_ptr<PresentDraw> draw;
};

} // namespace varnok::testing
