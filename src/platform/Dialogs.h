#pragma once
// Alerts and open panels, shown modally over the program's windows: each call returns once the user
// has answered. The panes ask through this; what the user picks is data, never run.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace varnok::platform {

struct Alert {
    enum class Style { informational, warning, critical };
    Style style = Style::warning;
    std::string title;
    std::string text;
    // In order. None: one "OK" of the system's.
    std::vector<std::string> buttons;
    // The cancel button: Escape and the window's close answer it, and so does a dismissal without a
    // click. None: the one titled "キャンセル", else the only button of an alert of one.
    std::optional<std::size_t> cancelButton;
    // The button Return presses. None: the first that neither cancels nor destroys, else the cancel
    // button; a destructive button is the default only when named here.
    std::optional<std::size_t> defaultButton;
    // Buttons that destroy something (drawn as such).
    std::vector<std::size_t> destructive;

    // The roles as they fall out of the fields above; none when the alert has no such button.
    std::optional<std::size_t> cancelIndex() const;
    std::optional<std::size_t> defaultIndex() const;
    bool isDestructive(std::size_t button) const;

    // The confirmation of a destructive action: that action's button, destructive, then
    // "キャンセル", the cancel button and the default.
    static Alert confirmDestructive(std::string title, std::string text, std::string action);

    bool operator==(const Alert&) const = default;
};

struct OpenPanel {
    std::string prompt;                 // the open button's title; empty: the system's
    std::string message;                // a line above the list; may be empty
    bool chooseFiles = true;
    bool chooseFolders = false;
    bool multiple = false;
    // File name extensions without the dot ("app", "json"); empty: any file.
    std::vector<std::string> extensions;
    // Where the panel opens; empty: where it last was.
    std::filesystem::path folder;
    bool operator==(const OpenPanel&) const = default;
};

struct SavePanel {
    std::string name;                   // the proposed file name
    // File name extensions without the dot; empty: any name.
    std::vector<std::string> extensions;
    std::string message;                // a line above the name field; may be empty
    bool operator==(const SavePanel&) const = default;
};

class Dialogs {
public:
    virtual ~Dialogs() = default;
    // The index of the button the user chose (0 with no buttons given); a dismissal without a click
    // answers the cancel button (-1 when there is none).
    virtual int alert(const Alert& alert) = 0;
    // The chosen paths; none when the user cancelled.
    virtual std::optional<std::vector<std::filesystem::path>> open(const OpenPanel& panel) = 0;
    // Where to write; none when the user cancelled (and where the system has no save panel).
    virtual std::optional<std::filesystem::path> save(const SavePanel& /*panel*/) { return std::nullopt; }
};

} // namespace varnok::platform
