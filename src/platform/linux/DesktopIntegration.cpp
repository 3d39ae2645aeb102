#include "platform/linux/DesktopIntegration.h"

#include <cctype>

#include "platform/LoginItem.h"
#include "base/Files.h"

#include <algorithm>
#include <unistd.h>

#include <optional>
#include <string>
#include <stdexcept>
#include <system_error>

namespace varnok::platform::DesktopIntegration {

namespace fs = std::filesystem;

namespace {

bool isControl(char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; }

// Values of string keys escape these at the file's level, after the Exec quoting; a string value
// holds no control character of its own.
std::string escapeValue(std::string_view text) {
    std::string out;
    for (char c : text) {
        if (c == '\\') out += "\\\\";
        else if (c == '\t') out += "\\t";
        else out += c;
    }
    return out;
}

// A name is only shown: control characters are left out.
std::string nameValue(const std::string& name) {
    std::string out;
    for (char c : name)
        if (!isControl(c)) out += c;
    return escapeValue(out);
}

// A line of an INI-like file without its CR (a file written with CRLF ends).
std::string_view withoutCR(std::string_view line) {
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return line;
}

// The white space the key-file readers skip (GLib's g_ascii_isspace, which leaves a vertical tab).
bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; }

// A line as the desktop's readers of mimeapps.list see it (GLib's key files, which gio reads it
// with): without its CR, up to a NUL (they read C strings), leading white space skipped.
std::string_view readerView(std::string_view line) {
    line = withoutCR(line);
    if (const auto nul = line.find('\0'); nul != std::string_view::npos) line = line.substr(0, nul);
    while (!line.empty() && isSpace(line.front())) line.remove_prefix(1);
    return line;
}

// The group a header line opens: "[name]", only spaces and tabs after it; none for any other line.
std::optional<std::string_view> groupOf(std::string_view line) {
    line = readerView(line);
    if (line.empty() || line.front() != '[') return std::nullopt;
    const auto close = line.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    for (char c : line.substr(close + 1))
        if (c != ' ' && c != '\t') return std::nullopt;
    return line.substr(1, close - 1);
}

// The name GLib gives the group of a header line: what stands between the "[" and the last "]" of
// the whole line, a NUL ending it; GLib reads past a NUL to find that "]".
std::string_view glibGroupName(std::string_view line) {
    line = withoutCR(line);
    while (!line.empty() && isSpace(line.front())) line.remove_prefix(1);
    const auto close = line.rfind(']');
    if (line.empty() || close == std::string_view::npos || close == 0) return {};
    std::string_view name = line.substr(1, close - 1);
    if (const auto nul = name.find('\0'); nul != std::string_view::npos) name = name.substr(0, nul);
    return name;
}

// A group name GLib takes: not empty, without brackets or control characters.
bool validGroupName(std::string_view name) {
    if (name.empty()) return false;
    for (char c : name) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '[' || c == ']' || u < 0x20 || u == 0x7f) return false;
    }
    return true;
}

// A key name GLib takes: no bracket or "=" before an optional locale "[ll_CC.enc@mod]" that ends the
// key, no space at either end. A key such as "[Group]os" makes GLib refuse the whole list.
bool validKeyName(std::string_view key) {
    std::size_t q = 0;
    while (q < key.size() && key[q] != '\0' && key[q] != '=' && key[q] != '[' && key[q] != ']') ++q;
    if (q == 0 || key.front() == ' ' || key[q - 1] == ' ') return false;
    if (q < key.size() && key[q] == '[') {
        ++q;
        while (q < key.size()) {
            // A locale is written in ASCII; a key with other bytes there is taken as one GLib refuses.
            const auto u = static_cast<unsigned char>(key[q]);
            if ((u < 0x80 && std::isalnum(u)) || key[q] == '-' || key[q] == '_' || key[q] == '.' || key[q] == '@') ++q;
            else break;
        }
        if (q >= key.size() || key[q] != ']') return false;
        ++q;
    }
    return q == key.size();
}

// Whether an "Encoding=" line names UTF-8, as GLib compares it: ASCII case, leading space skipped,
// the value to the line's end, past a NUL.
bool utf8Encoding(std::string_view line) {
    line = withoutCR(line);
    std::string_view value = line.substr(line.find('=') + 1);
    while (!value.empty() && isSpace(value.front())) value.remove_prefix(1);
    if (value.size() != 5) return false;
    for (std::size_t i = 0; i < 5; ++i)
        if (std::tolower(static_cast<unsigned char>(value[i])) != "utf-8"[i]) return false;
    return true;
}

// The key of a "key = value" line, trimmed as the readers trim it; empty for a comment or a line
// without "=".
std::string_view keyOf(std::string_view line) {
    line = readerView(line);
    if (line.empty() || line.front() == '#') return {};
    const auto eq = line.find('=');
    if (eq == std::string_view::npos) return {};
    std::string_view key = line.substr(0, eq);
    while (!key.empty() && isSpace(key.back())) key.remove_suffix(1);
    return key;
}

// Where a path that may be a symbolic link (a dotfiles checkout links mimeapps.list) really is:
// replacing the link with a file would cut it off from its target.
fs::path throughLinks(fs::path path) {
    std::error_code ec;
    for (int hops = 0; hops < 40 && fs::is_symlink(fs::symlink_status(path, ec)); ++hops) {
        const fs::path target = fs::read_symlink(path, ec);
        if (ec) throw FileError(path.string() + ": " + ec.message());
        path = target.is_absolute() ? target : path.parent_path() / target;
    }
    return path;
}

std::string entryText(const fs::path& program, const std::string& name, const std::vector<std::string>& extra,
                      bool handler) {
    if (!program.is_absolute()) throw std::invalid_argument("the program's path is not absolute");
    std::vector<std::string> args{program.string()};
    args.insert(args.end(), extra.begin(), extra.end());
    std::string exec = execLine(args);
    if (handler) exec += " %u";
    // 1.4: the newest version the desktops' validators know (desktop-file-utils 0.26 refuses 1.5).
    std::string text = "[Desktop Entry]\nType=Application\nVersion=1.4\n";
    text += "Name=" + nameValue(name) + "\n";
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
        if (ec) throw FileError(path.string() + ": " + ec.message());
        return {};
    }
    if (!fs::is_regular_file(path, ec)) throw FileError(path.string() + ": not a file");
    return readFile(path);
}

// Leaves a file that already says this untouched: a start that changes nothing writes nothing.
void writeIfChanged(const fs::path& path, const std::string& text) {
    std::error_code ec;
    if (fs::is_regular_file(path, ec) && readIfThere(path) == text) return;
    writeFileAtomically(path, text);
}

// A new link beside the old one, renamed over it: the command is never missing on the way.
void pointLink(const fs::path& link, const fs::path& target) {
    std::error_code ec;
    const auto status = fs::symlink_status(link, ec);
    if (status.type() == fs::file_type::symlink) {
        if (fs::read_symlink(link, ec) == target && !ec) return;
    } else if (status.type() != fs::file_type::not_found) {
        throw FileError(link.string() + ": not a link; left as it is");
    }
    fs::create_directories(link.parent_path(), ec);
    if (ec) throw FileError(link.parent_path().string() + ": " + ec.message());
    for (int attempt = 0;; ++attempt) {
        const fs::path fresh = link.parent_path() / ("." + link.filename().string() + ".new-" +
                                                     std::to_string(::getpid()) + "-" + std::to_string(attempt));
        fs::create_symlink(target, fresh, ec);
        if (ec == std::errc::file_exists && attempt < 100) continue;
        if (ec) throw FileError(fresh.string() + ": " + ec.message());
        fs::rename(fresh, link, ec);
        if (ec) {
            std::error_code ignored;
            fs::remove(fresh, ignored);
            throw FileError(link.string() + ": " + ec.message());
        }
        return;
    }
}

} // namespace

std::string execArgument(std::string_view arg) {
    bool quote = arg.empty();
    for (char c : arg)
        if (std::string_view(" \t\"'\\><~|&;$*?#()`=").find(c) != std::string_view::npos) quote = true;
    std::string out;
    for (char c : arg) {
        if (c == '\n' || c == '\r') throw std::invalid_argument("a line break cannot stand in a desktop entry");
        // A tab is written as its escape; no other control character has one.
        if (isControl(c) && c != '\t')
            throw std::invalid_argument("a control character cannot stand in a desktop entry");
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

std::vector<std::string> schemes(std::string_view text) {
    constexpr std::string_view prefix = "x-scheme-handler/";
    std::vector<std::string> out;
    bool inEntry = false;
    std::size_t at = 0;
    while (at <= text.size()) {
        const std::size_t end = std::min(text.find('\n', at), text.size());
        std::string_view line = text.substr(at, end - at);
        at = end + 1;
        if (line.starts_with('[')) {
            inEntry = line == "[Desktop Entry]";
            continue;
        }
        if (!inEntry) continue;
        const std::size_t eq = line.find('=');
        if (eq == std::string_view::npos) continue;
        std::string_view key = line.substr(0, eq);
        while (!key.empty() && key.back() == ' ') key.remove_suffix(1);
        if (key != "MimeType") continue;
        std::string_view value = line.substr(eq + 1);
        while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
        std::size_t from = 0;
        while (from < value.size()) {
            const std::size_t semi = std::min(value.find(';', from), value.size());
            const std::string_view type = value.substr(from, semi - from);
            if (type.starts_with(prefix) && type.size() > prefix.size()) out.emplace_back(type.substr(prefix.size()));
            from = semi + 1;
        }
    }
    return out;
}

std::string withSchemeDefault(std::string_view mimeapps) {
    const std::string group = "[Default Applications]";
    const std::string line = std::string(schemeType) + "=" + std::string(entryName);
    std::vector<std::string_view> lines;
    while (!mimeapps.empty()) {
        const auto nl = mimeapps.find('\n');
        lines.push_back(mimeapps.substr(0, nl));
        mimeapps.remove_prefix(nl == std::string_view::npos ? mimeapps.size() : nl + 1);
    }
    // A file written with CRLF line ends gets ours the same way.
    const std::string end = !lines.empty() && lines.front().ends_with('\r') ? "\r" : "";
    bool inGroup = false, placed = false, grouped = false, refusedGroup = false;
    // GLib refuses an "Encoding" other than UTF-8 in the first group (and the groups of its name).
    std::string_view firstGroup, currentGroup;
    std::vector<std::string> out;
    for (const std::string_view l : lines) {
        auto name = groupOf(l);
        if (name) name = glibGroupName(l);
        if (name && validGroupName(*name)) {
            if (inGroup && !placed) {
                out.push_back(line + end);
                placed = true;
            }
            // A second group of the same name continues the first, as the desktop readers merge them.
            inGroup = *name == "Default Applications";
            if (!grouped) firstGroup = *name;
            currentGroup = *name;
            grouped = true;
            refusedGroup = false;
        } else if (inGroup && !refusedGroup && keyOf(l) == schemeType) {
            // Ours stands where the first default stood; every other default of the scheme goes.
            if (!placed) out.push_back(line + end);
            placed = true;
            continue;
        } else if (const std::string_view seen = readerView(l);
                   !seen.empty() && seen.front() != '#' &&
                   (name || refusedGroup || !grouped || !validKeyName(keyOf(l)) ||
                    (currentGroup == firstGroup && keyOf(l) == "Encoding" && !utf8Encoding(l)))) {
            // GLib refuses the whole list over one line that is no group, key or comment, a group or
            // key name it does not take, or a key above every group: kept as a comment, so that the
            // other defaults and ours are read. The keys of a group it does not take belong to no
            // group it reads, and go the same way rather than join the group above.
            if (name) refusedGroup = true;
            out.push_back("#" + std::string(l));
            continue;
        }
        out.emplace_back(l);
    }
    if (!placed) {
        if (!inGroup) {
            if (!out.empty() && !withoutCR(out.back()).empty()) out.push_back(end);
            out.push_back(group + end);
        }
        out.push_back(line + end);
    }
    std::string text;
    for (const std::string& l : out) text += l + "\n";
    return text;
}

void registerURLHandler(const Folders& folders, const fs::path& program, const std::string& name) {
    const std::string entry = desktopEntry(program, name);
    const fs::path mimeapps = throughLinks(folders.configHome / "mimeapps.list");
    // Read first: a list we cannot read is not replaced.
    const std::string updated = withSchemeDefault(readIfThere(mimeapps));
    writeIfChanged(folders.dataHome / "applications" / entryName, entry);
    writeIfChanged(mimeapps, updated);
}

void setLaunchAtLogin(const Folders& folders, const fs::path& program, const std::string& name, bool on) {
    const fs::path path = folders.configHome / "autostart" / entryName;
    if (on) {
        writeFileAtomically(path, autostartEntry(program, name));
        return;
    }
    std::error_code ec;
    fs::remove(path, ec);
    if (ec) throw FileError(path.string() + ": " + ec.message());
}

bool launchesAtLogin(const Folders& folders) {
    std::error_code ec;
    return fs::exists(folders.configHome / "autostart" / entryName, ec);
}

} // namespace varnok::platform::DesktopIntegration

namespace varnok::platform::DesktopIntegration {

std::vector<std::string> refreshInstalled(const Folders& folders, const fs::path& binFolder, const fs::path& program,
                                          const std::string& name) {
    std::vector<std::string> problems;
    const auto attempt = [&problems](const auto& step) {
        try {
            step();
        } catch (const std::exception& e) {
            problems.emplace_back(e.what());
        }
    };
    attempt([&] { pointLink(binFolder / "varnok", program); });
    attempt([&] { writeIfChanged(folders.dataHome / "applications" / entryName, desktopEntry(program, name)); });
    // The user's choice to start at login is kept; only its path follows the program.
    if (launchesAtLogin(folders))
        attempt([&] { writeIfChanged(folders.configHome / "autostart" / entryName, autostartEntry(program, name)); });
    return problems;
}

} // namespace varnok::platform::DesktopIntegration
