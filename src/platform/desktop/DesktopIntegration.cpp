/*
 * Writes the desktop entries and the default-application list that make the program a handler for
 * its URL scheme and start it at login. Text is built by functions that touch no files, and
 * registerURLHandler and setLaunchAtLogin then write it atomically into the user's folders. An
 * argument passes two layers of escaping, first execArgument for the command line and then
 * escapeValue for the file, and the order matters because the second must also cover the
 * backslashes added by the first.
 */
#include "platform/desktop/DesktopIntegration.h"

#include "platform/LoginItem.h"
#include "base/Files.h"

#include <stdexcept>
#include <system_error>

namespace varnok::platform::DesktopIntegration {

namespace fs = std::filesystem;

namespace {

// Values of string keys escape these at the file's level, after the Exec quoting.
std::string escapeValue(std::string_view text) {
    std::string out;
    for (char c : text) {
        if (c == '\\') out += "\\\\";
        else out += c;
    }
    return out;
}

std::string nameValue(const std::string& name) {
    std::string out;
    // A line break would end the Name line and let the rest be read as further keys.
    for (char c : name)
        if (c != '\n' && c != '\r') out += c;
    return escapeValue(out);
}

std::string entryText(const fs::path& program, const std::string& name, const std::vector<std::string>& extra,
                      bool handler) {
    // A relative path would depend on the working directory of whoever launches the entry.
    if (!program.is_absolute()) throw std::invalid_argument("the program's path is not absolute");
    std::vector<std::string> args{program.string()};
    args.insert(args.end(), extra.begin(), extra.end());
    std::string exec = execLine(args);
    // Added after execLine, which would have doubled the percent sign and turned the field code
    // into plain text.
    if (handler) exec += " %u";
    std::string text = "[Desktop Entry]\nType=Application\nVersion=1.5\n";
    text += "Name=" + nameValue(name) + "\n";
    // The argument a$b leaves execLine as "a\$b" in quotes, and in the file its backslash is
    // doubled: "a\\$b".
    text += "Exec=" + escapeValue(exec) + "\n";
    text += "Terminal=false\n";
    if (handler) text += "NoDisplay=false\nMimeType=" + std::string(schemeType) + ";\nCategories=Utility;\n";
    else text += "X-GNOME-Autostart-enabled=true\n";
    return text;
}

// Reads a file that may be missing; a file that exists but cannot be read throws.
std::string readIfThere(const fs::path& path) {
    std::error_code ec;
    if (!fs::exists(path, ec)) {
        // An error here means that existence is unknown; returning empty text would let a caller
        // replace a list that is really there.
        if (ec) throw FileError(path.string() + ": " + ec.message());
        return {};
    }
    if (!fs::is_regular_file(path, ec)) throw FileError(path.string() + ": not a file");
    return readFile(path);
}

} // namespace

// Quotes an argument only when it is empty or holds a reserved character. A percent sign is
// doubled either way, so "100%" becomes 100%% without quotes.
std::string execArgument(std::string_view arg) {
    bool quote = arg.empty();
    for (char c : arg)
        if (std::string_view(" \t\"'\\><~|&;$*?#()`=").find(c) != std::string_view::npos) quote = true;
    std::string out;
    for (char c : arg) {
        if (c == '\n' || c == '\r') throw std::invalid_argument("a line break cannot stand in a desktop entry");
        if (c == '%') {
            out += "%%";
            continue;
        }
        if (quote && (c == '"' || c == '`' || c == '$' || c == '\\')) out += '\\';
        out += c;
    }
    return quote ? "\"" + out + "\"" : out;
}

std::string execLine(const std::vector<std::string>& args) {
    std::string out;
    for (const std::string& a : args) {
        if (!out.empty()) out += ' ';
        out += execArgument(a);
    }
    return out;
}

std::string desktopEntry(const fs::path& program, const std::string& name) {
    return entryText(program, name, {}, true);
}

std::string autostartEntry(const fs::path& program, const std::string& name) {
    return entryText(program, name, {std::string(LoginItem::launchFlag)}, false);
}

// Returns the list with this program as the scheme's default and other lines kept in order. The
// first entry for the scheme is replaced in place and later ones in such a group are dropped.
// Empty input yields just the group header and the entry.
std::string withSchemeDefault(std::string_view mimeapps) {
    const std::string group = "[Default Applications]";
    const std::string line = std::string(schemeType) + "=" + std::string(entryName);
    std::vector<std::string> lines;
    while (!mimeapps.empty()) {
        auto nl = mimeapps.find('\n');
        lines.emplace_back(mimeapps.substr(0, nl));
        mimeapps.remove_prefix(nl == std::string_view::npos ? mimeapps.size() : nl + 1);
    }
    bool inGroup = false, placed = false;
    std::vector<std::string> out;
    for (const std::string& l : lines) {
        if (!l.empty() && l.front() == '[') {
            // The group ends at this header without having named the scheme, so the entry goes in
            // before the next group starts.
            if (inGroup && !placed) {
                out.push_back(line);
                placed = true;
            }
            inGroup = l == group;
        } else if (inGroup) {
            auto eq = l.find('=');
            if (eq != std::string::npos && l.substr(0, eq) == schemeType) {
                if (!placed) out.push_back(line);
                placed = true;
                continue;
            }
        }
        out.push_back(l);
    }
    if (!placed) {
        // If the text ended inside the group, the entry is simply appended; otherwise a new group
        // is opened, set off by a blank line.
        if (!inGroup) {
            if (!out.empty() && !out.back().empty()) out.emplace_back();
            out.push_back(group);
        }
        out.push_back(line);
    }
    std::string text;
    for (const std::string& l : out) text += l + "\n";
    return text;
}

void registerURLHandler(const Folders& folders, const fs::path& program, const std::string& name) {
    const std::string entry = desktopEntry(program, name);
    const fs::path mimeapps = folders.configHome / "mimeapps.list";
    // Read first: a list we cannot read is not replaced.
    const std::string updated = withSchemeDefault(readIfThere(mimeapps));
    // The entry is written before the list that refers to it, so a failure in between leaves no
    // default pointing to a missing entry.
    writeFileAtomically(folders.dataHome / "applications" / entryName, entry);
    writeFileAtomically(mimeapps, updated);
}

void setLaunchAtLogin(const Folders& folders, const fs::path& program, const std::string& name, bool on) {
    const fs::path path = folders.configHome / "autostart" / entryName;
    if (on) {
        writeFileAtomically(path, autostartEntry(program, name));
        return;
    }
    std::error_code ec;
    // Removing a file that is not there is no error, so switching off twice is harmless.
    fs::remove(path, ec);
    if (ec) throw FileError(path.string() + ": " + ec.message());
}

bool launchesAtLogin(const Folders& folders) {
    std::error_code ec;
    // Only the file's presence counts, not its contents; a failed check reads as off.
    return fs::exists(folders.configHome / "autostart" / entryName, ec);
}

} // namespace varnok::platform::DesktopIntegration
