#pragma once
// How the program joins a Linux desktop: its desktop entry, which makes it the handler of its own
// URL scheme, and the XDG autostart entry of a start at login. The files are written directly
// (no helper tool runs); an existing file that cannot be read is left as it is.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace varnok::platform::DesktopIntegration {

inline constexpr std::string_view entryName = "varnok.desktop";
inline constexpr std::string_view schemeType = "x-scheme-handler/varnok-app";

struct Folders {
    std::filesystem::path dataHome;     // $XDG_DATA_HOME: applications/ lives here
    std::filesystem::path configHome;   // $XDG_CONFIG_HOME: mimeapps.list and autostart/
};

// One argument of an Exec line: quoted when it needs to be, with the reserved characters escaped
// and "%" doubled, so a path is always one argument and never a field code.
std::string execArgument(std::string_view arg);
// The whole Exec value; a line break cannot be written into a desktop entry and throws.
std::string execLine(const std::vector<std::string>& args);

// The desktop entry's text; program is the executable's absolute path.
std::string desktopEntry(const std::filesystem::path& program, const std::string& name);
std::string autostartEntry(const std::filesystem::path& program, const std::string& name);

// The schemes of the "x-scheme-handler/" types in a desktop entry's MimeType line, in order.
std::vector<std::string> schemes(std::string_view desktopEntryText);

// mimeapps.list with our entry as the scheme's default; every other line is kept.
std::string withSchemeDefault(std::string_view mimeapps);

// Writes the desktop entry and the MIME default. Throws FileError or std::invalid_argument.
void registerURLHandler(const Folders& folders, const std::filesystem::path& program, const std::string& name);

// The autostart entry: written when on, removed when off.
void setLaunchAtLogin(const Folders& folders, const std::filesystem::path& program, const std::string& name, bool on);
bool launchesAtLogin(const Folders& folders);

// For a program installed as one folder, at each start: the command link binFolder/varnok points at
// program, and the desktop entry and (when the user has one) the autostart entry name it, so they
// follow a folder that was renamed or replaced. Each file is replaced atomically and only when it
// differs. A command of that name that is no link is someone else's: left alone. Gives what could
// not be done, one line each.
std::vector<std::string> refreshInstalled(const Folders& folders, const std::filesystem::path& binFolder,
                                          const std::filesystem::path& program, const std::string& name);

} // namespace varnok::platform::DesktopIntegration
