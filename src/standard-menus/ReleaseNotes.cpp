/*
 * Turns the change history in the resources folder into a flat vector of NoteLine values, one for
 * each line kept, in file order. loadReleaseNotes reads the bytes and checks their encoding before
 * parseReleaseNotes walks them once, carrying only the inComment flag from line to line. A
 * FileError or a bad encoding comes back as an ordinary lead line, so a caller shows it like any
 * other note.
 */
#include "standard-menus/ReleaseNotes.h"

#include "base/Files.h"
#include "base/Text.h"

#include <functional>

namespace varnok::StandardMenus {

std::size_t NoteLineHash::operator()(const NoteLine& line) const {
    return std::hash<std::string>()(line.text) * 31 + static_cast<std::size_t>(line.kind);
}

std::vector<NoteLine> parseReleaseNotes(std::string_view text) {
    std::vector<NoteLine> lines;
    bool inComment = false;
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        const std::string_view line = text.substr(start, end - start);
        // On the last line end is text.size(), so start passes it and the loop ends. "a\n" gives
        // "a", then an empty line that is skipped.
        start = end + 1;
        if (line.empty()) continue;
        if (inComment) {
            if (line.find("-->") != std::string_view::npos) inComment = false;
            continue;
        }
        if (line.starts_with("<!--")) {
            // The search starts behind the opener, so "<!-->" does not close itself and opens a
            // comment.
            if (line.find("-->", 4) == std::string_view::npos) inComment = true;
            continue;
        }
        if (line.starts_with("# ") || line.starts_with("> ")) continue;
        if (line.starts_with("## ")) lines.push_back(NoteLine::heading(std::string(line.substr(3))));
        else if (line.starts_with("- ")) lines.push_back(NoteLine::item(std::string(line.substr(2))));
        else lines.push_back(NoteLine::lead(std::string(line)));
    }
    return lines;
}

std::vector<NoteLine> loadReleaseNotes(const std::filesystem::path& resources, const std::string& unreadable) {
    std::string text;
    try {
        text = readFile(resources / releaseNotesFile);
    } catch (const FileError&) {
        return {NoteLine::lead(unreadable)};
    }
    if (!isValidUtf8(text)) return {NoteLine::lead(unreadable)};
    return parseReleaseNotes(text);
}

} // namespace varnok::StandardMenus
