#pragma once
// What the key engine hands to features that live above it. Each feature's center implements its
// small interface and the model plugs them in; the engine calls them on the main queue, after the
// tap callback has returned (the menu press excepted: it moves its work to its own queue).

#include "present/PresentAction.h"
#include "window/MenuSelect.h"
#include "window/WindowAction.h"
#include "base/Uuid.h"
#include "keyboard/Toast.h"

#include <functional>
#include <string>
#include <vector>

namespace varnok::handoff {

class PaletteCenter {
public:
    virtual ~PaletteCenter() = default;
    virtual void toggle(const Uuid& palette) = 0;
};

class MacroCenter {
public:
    virtual ~MacroCenter() = default;
    // trigger: the text the run log shows as what started the macro ("キー" for a key).
    virtual void run(const Uuid& macro, const std::string& trigger) = 0;
};

// The panel that runs a macro by name.
class MacroFinder {
public:
    virtual ~MacroFinder() = default;
    virtual void toggle() = 0;
};

// The clipboard history picker.
class ClipboardCenter {
public:
    virtual ~ClipboardCenter() = default;
    virtual void toggle() = 0;
};

class WindowActions {
public:
    virtual ~WindowActions() = default;
    // Acts on the front window; cycle: repeated use steps through the action's sizes.
    virtual void perform(WindowAction action, bool cycle) = 0;
};

class PresentActions {
public:
    virtual ~PresentActions() = default;
    virtual void down(PresentAction action) = 0;
    virtual void up(PresentAction action) = 0;
    // The drawing overlay or the whiteboard is on screen.
    virtual bool drawActive() const = 0;
};

// Chooses a menu item of the front application by its title path, menu-bar title first.
class MenuSelect {
public:
    virtual ~MenuSelect() = default;
    virtual void pressInFront(const std::vector<std::string>& path) = 0;
};

// The menu target over the menus of other applications.
class FrontMenuPress final : public MenuSelect {
public:
    explicit FrontMenuPress(varnok::MenuSelect& menus) : menus_(menus) {}
    void pressInFront(const std::vector<std::string>& path) override { menus_.pressInFront(path); }

private:
    varnok::MenuSelect& menus_;
};

// Every hand-off is optional: a missing one makes its targets do nothing.
struct Handoffs {
    PaletteCenter* palettes = nullptr;
    MacroCenter* macros = nullptr;
    MacroFinder* macroFinder = nullptr;
    ClipboardCenter* clipboard = nullptr;
    WindowActions* windows = nullptr;
    PresentActions* present = nullptr;
    MenuSelect* menus = nullptr;
    varnok::Toast* toast = nullptr;
};

// Records every hand-off as one line ("palette:<UUID>", "macro:<UUID>:キー", "finder", "clipboard",
// "window:leftHalf", "present.down:draw", "present.up:draw", "menu:File>Save", "toast:<text>").
class RecordingHandoffs {
public:
    std::vector<std::string> calls;
    // Sees each line as it is recorded (a test's combined log).
    std::function<void(const std::string&)> sink;
    bool drawing = false;

    void record(std::string line) {
        if (sink) sink(line);
        calls.push_back(std::move(line));
    }

    RecordingHandoffs() = default;
    RecordingHandoffs(const RecordingHandoffs&) = delete;
    RecordingHandoffs& operator=(const RecordingHandoffs&) = delete;

    Handoffs all() {
        return Handoffs{&palettes_, &macros_, &finder_, &clipboard_, &windows_, &present_, &menus_, &toast_};
    }

private:
    struct Palettes final : PaletteCenter {
        RecordingHandoffs& r;
        explicit Palettes(RecordingHandoffs& r) : r(r) {}
        void toggle(const Uuid& palette) override { r.record("palette:" + palette.string()); }
    };
    struct Macros final : MacroCenter {
        RecordingHandoffs& r;
        explicit Macros(RecordingHandoffs& r) : r(r) {}
        void run(const Uuid& macro, const std::string& trigger) override {
            r.record("macro:" + macro.string() + ":" + trigger);
        }
    };
    struct Finder final : MacroFinder {
        RecordingHandoffs& r;
        explicit Finder(RecordingHandoffs& r) : r(r) {}
        void toggle() override { r.record("finder"); }
    };
    struct Clipboard final : ClipboardCenter {
        RecordingHandoffs& r;
        explicit Clipboard(RecordingHandoffs& r) : r(r) {}
        void toggle() override { r.record("clipboard"); }
    };
    struct Windows final : WindowActions {
        RecordingHandoffs& r;
        explicit Windows(RecordingHandoffs& r) : r(r) {}
        void perform(WindowAction action, bool cycle) override {
            r.record("window:" + std::string(caseName(action)) + (cycle ? "" : ":once"));
        }
    };
    struct Present final : PresentActions {
        RecordingHandoffs& r;
        explicit Present(RecordingHandoffs& r) : r(r) {}
        void down(PresentAction action) override { r.record("present.down:" + std::string(caseName(action))); }
        void up(PresentAction action) override { r.record("present.up:" + std::string(caseName(action))); }
        bool drawActive() const override { return r.drawing; }
    };
    struct Menus final : MenuSelect {
        RecordingHandoffs& r;
        explicit Menus(RecordingHandoffs& r) : r(r) {}
        void pressInFront(const std::vector<std::string>& path) override {
            std::string line = "menu:";
            for (std::size_t i = 0; i < path.size(); ++i) line += (i ? ">" : "") + path[i];
            r.record(line);
        }
    };
    struct Toasts final : Toast {
        RecordingHandoffs& r;
        explicit Toasts(RecordingHandoffs& r) : r(r) {}
        void show(const std::string& text, const std::string& title) override {
            r.record("toast:" + (title.empty() ? text : title + "/" + text));
        }
    };

    Palettes palettes_{*this};
    Macros macros_{*this};
    Finder finder_{*this};
    Clipboard clipboard_{*this};
    Windows windows_{*this};
    Present present_{*this};
    Menus menus_{*this};
    Toasts toast_{*this};
};

} // namespace varnok::handoff
