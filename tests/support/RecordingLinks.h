#pragma once
// Recording stand-ins for the machinery above the model (the window drag, the presentation tools,
// the clipboard watch, the triggers' pause, the toast, the application chooser) and the plug that
// puts them into a core.

#include "app/FeaturePlug.h"
#include "links/ModelLinks.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace varnok::testing {

struct FakeWindowDrag final : WindowDragControl {
    std::vector<WindowSettings> configured;
    bool answer = true;
    bool configure(const WindowSettings& s) override {
        configured.push_back(s);
        return answer;
    }
};
struct FakePresent final : PresentControl {
    int applied = 0;
    PresentSettings live;   // what the tools were last given
    void applySettings(const PresentSettings& settings) override {
        ++applied;
        live = settings;
    }
};
struct FakeClipboard final : ClipboardWatch {
    int updates = 0;
    void update() override { ++updates; }
};
struct FakeTriggerPause final : TriggerPause {
    std::vector<bool> seen;
    void setPaused(bool p) override { seen.push_back(p); }
};
struct FakeToast final : Toast {
    std::vector<std::pair<std::string, std::string>> shown;   // title, text
    void show(const std::string& text, const std::string& title) override { shown.emplace_back(title, text); }
};
struct FakeChooser final : AppChooser {
    std::optional<ChosenApp> answer;
    std::vector<std::string> prompts;
    std::optional<ChosenApp> chooseApplication(const std::string& prompt) override {
        prompts.push_back(prompt);
        return answer;
    }
};

struct FakePalettes final : PaletteLink {
    std::vector<std::vector<KeyPalette>> given;
    std::function<void(const std::string&)> onFailure;
    void setPalettes(const std::vector<KeyPalette>& palettes) override { given.push_back(palettes); }
    void setOnFailure(std::function<void(const std::string&)> fn) override { onFailure = std::move(fn); }
};

struct RecordingLinks {
    FakeWindowDrag drag;
    FakePresent present;
    FakeClipboard clipboard;
    FakeTriggerPause triggerPause;
    FakeToast toast;
    FakeChooser chooser;
    FakePalettes palettes;

    ModelLinks links() {
        ModelLinks l{&drag, &present, &clipboard, &triggerPause, &toast, &chooser};
        l.palettes = &palettes;
        return l;
    }
    // A feature that plugs every one of them into the model (the toast into the engine too).
    FeatureMaker feature() {
        FeatureMaker f;
        f.name = "recording";
        f.make = [this](Core&) {
            FeaturePlug plug;
            plug.model = links();
            return plug;
        };
        return f;
    }
};

} // namespace varnok::testing
