/*
 * Reads .desktop files into a map of keys and translates between an entry's path and its desktop
 * file id. Text passes through parse(), which stores localised keys as written, brackets included;
 * the language is chosen only at lookup. fileID() and find() work in opposite directions over the
 * same ordered folder list: one joins subfolders with "-", the other tries each "-" as a
 * subfolder.
 */
#include "platform/linux/DesktopEntry.h"

#include "base/Files.h"

#include <system_error>

namespace varnok::platform {

namespace fs = std::filesystem;

namespace {

// The carriage return is dropped at the end only, so files with CRLF line ends read the same.
std::string_view trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

std::string unescaped(std::string_view v) {
    std::string out;
    for (std::size_t i = 0; i < v.size(); ++i) {
        // A backslash at the very end has nothing to escape and is kept.
        if (v[i] != '\\' || i + 1 == v.size()) {
            out += v[i];
            continue;
        }
        switch (v[++i]) {
        case 's': out += ' '; break;
        case 'n': out += '\n'; break;
        case 't': out += '\t'; break;
        case 'r': out += '\r'; break;
        case '\\': out += '\\'; break;
        // An unknown escape such as "\;" keeps both characters.
        default:
            out += '\\';
            out += v[i];
        }
    }
    return out;
}

// "ja-JP.UTF-8" as a desktop entry locale's parts: language "ja", country "JP".
std::pair<std::string, std::string> localeParts(std::string_view tag) {
    // The encoding and modifier are cut off before the split, so "de_DE@euro" gives "de" and "DE".
    if (auto cut = tag.find_first_of(".@"); cut != std::string_view::npos) tag = tag.substr(0, cut);
    const auto sep = tag.find_first_of("-_");
    if (sep == std::string_view::npos) return {std::string(tag), {}};
    return {std::string(tag.substr(0, sep)), std::string(tag.substr(sep + 1))};
}

bool isFile(const fs::path& p) {
    std::error_code ec;
    return fs::is_regular_file(p, ec);
}

} // namespace

DesktopEntry DesktopEntry::parse(std::string_view text) {
    DesktopEntry entry;
    bool inGroup = false;
    while (!text.empty()) {
        const auto nl = text.find('\n');
        const std::string_view line = trimmed(text.substr(0, nl));
        // Without a newline the rest of the text is the last line, and removing all of it ends the
        // loop.
        text.remove_prefix(nl == std::string_view::npos ? text.size() : nl + 1);
        if (line.empty() || line.front() == '#') continue;
        if (line.front() == '[') {
            // Another header, such as "[Desktop Action new]", switches reading off, so that
            // group's Name cannot stand in for the application's.
            inGroup = line == "[Desktop Entry]";
            continue;
        }
        if (!inGroup) continue;
        const auto eq = line.find('=');
        if (eq == std::string_view::npos) continue;
        const std::string key(trimmed(line.substr(0, eq)));
        // The first of a repeated key counts, as the readers of the format keep it.
        if (!key.empty()) entry.keys_.emplace(key, unescaped(trimmed(line.substr(eq + 1))));
    }
    return entry;
}

std::optional<DesktopEntry> DesktopEntry::read(const fs::path& path) {
    std::string text;
    try {
        text = readFile(path);
    } catch (const std::exception&) {
        return std::nullopt;
    }
    if (text.find("[Desktop Entry]") == std::string::npos) return std::nullopt;
    return parse(text);
}

std::optional<std::string> DesktopEntry::value(std::string_view key) const {
    if (auto it = keys_.find(key); it != keys_.end()) return it->second;
    return std::nullopt;
}

std::optional<std::string> DesktopEntry::localized(std::string_view key, const std::vector<std::string>& languages) const {
    // For "ja-JP" and "en", Name is looked up as Name[ja_JP], Name[ja], Name[en] and last as plain
    // Name.
    for (const std::string& tag : languages) {
        const auto [language, country] = localeParts(tag);
        if (language.empty()) continue;
        if (!country.empty())
            if (auto v = value(std::string(key) + "[" + language + "_" + country + "]")) return v;
        if (auto v = value(std::string(key) + "[" + language + "]")) return v;
    }
    return value(key);
}

std::optional<std::string> DesktopEntry::icon() const {
    auto v = value("Icon");
    if (!v || v->empty()) return std::nullopt;
    return v;
}

std::string DesktopEntry::fileID(const fs::path& path, const std::vector<fs::path>& applicationFolders) {
    // The comparison is by text only: links are not resolved and the file need not exist.
    const fs::path file = path.lexically_normal();
    for (const fs::path& folder : applicationFolders) {
        const fs::path relative = file.lexically_relative(folder.lexically_normal());
        // A relative path that begins with ".." lies outside this folder, so the next one is
        // tried.
        if (relative.empty() || relative.is_absolute() || *relative.begin() == "..") continue;
        std::string id = relative.generic_string();
        for (char& c : id)
            if (c == '/') c = '-';
        return id;
    }
    return path.filename().string();
}

std::optional<fs::path> DesktopEntry::find(std::string_view id, const std::vector<fs::path>& applicationFolders) {
    std::string name(id);
    // Ids from fileID() have "-" for folders; refusing "/" keeps an id from naming a path outside
    // the given folders.
    if (name.empty() || name.find('/') != std::string::npos || name == "." || name == "..") return std::nullopt;
    if (!name.ends_with(".desktop")) name += ".desktop";
    for (const fs::path& folder : applicationFolders) {
        // Both forms are tried in one folder before the next, so a nested entry in an earlier
        // folder wins over a direct one in a later folder.
        if (isFile(folder / name)) return folder / name;
        // "kde4-okular.desktop" may be kde4/okular.desktop: each "-" in turn as a folder.
        for (std::size_t dash = name.find('-'); dash != std::string::npos; dash = name.find('-', dash + 1)) {
            // "a-b-c.desktop" is tried as a/b-c.desktop, then as a-b/c.desktop.
            const fs::path nested = folder / name.substr(0, dash) / name.substr(dash + 1);
            if (isFile(nested)) return nested;
        }
    }
    return std::nullopt;
}

} // namespace varnok::platform
