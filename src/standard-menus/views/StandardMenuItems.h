#pragma once
// The application menu and the Help menu that every host of the standard menus shares, built from
// one configuration. Items whose windows are not there yet (help, release notes, the bug report)
// appear only once their handler is installed.

#include "base/L10n.h"
#include "standard-menus/StandardMenus.h"
#include "standard-menus/views/MenuSpec.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace varnok::StandardMenus {

struct Palette {
    struct Pair {
        std::uint32_t light;
        std::uint32_t dark;
        bool operator==(const Pair&) const = default;
    };
    Pair ink{0x1D2329, 0xE8EAED};
    Pair sub{0x5D6670, 0xA7AFB8};
    Pair ground{0xFFFFFF, 0x1F2226};
    bool operator==(const Palette&) const = default;
};

struct Config {
    std::string appName;
    std::string version;
    std::optional<Help> help;
    std::optional<Report> report;
    std::optional<std::string> website;
    std::function<void()> checkForUpdates;
    std::function<void()> showSettings;
    std::optional<Palette> palette;
    // The about panel's last line (the Mac's panel reads it from the bundle); empty: none.
    std::string copyright;
};

// What the items do that the host's desktop decides. Unset ones get the desktop's default (the
// about panel, quitting); the window-backed ones leave their item out.
struct Handlers {
    std::function<void()> about;
    std::function<void()> hide;
    std::function<void()> hideOthers;
    std::function<void()> showAll;
    std::function<void()> quit;
    std::function<void(const std::string& url)> openURL;
    std::function<void(const Help& help, const std::string& title)> openHelp;
    std::function<void(const Config& config)> showReleaseNotes;
    std::function<void(const Report& report, const Config& config)> reportProblem;
    // Whether the desktop has what the Mac's application menu offers besides: a services menu and
    // hiding the application. A Linux desktop has neither, so those items are left out.
    bool servicesAndHiding = false;
};

// The module's own localisation: Japanese under a Japanese first localisation, else the module's
// table, else what localize makes of it (the text itself by default).
std::string L(const std::string& text);
std::string L(const std::string& format, const std::string& arg);
void setStrings(StringsTable table);
void setLocalize(std::function<std::string(const std::string&)> localize);

MenuSpec appMenu(const Config& config, const Handlers& handlers, std::vector<MenuItemSpec> extraAfterSettings = {});
MenuSpec helpMenu(const Config& config, const Handlers& handlers, std::vector<MenuItemSpec> extra = {});

} // namespace varnok::StandardMenus
