/*
 * Turns release-note text into a list of notes for the versions between two bounds. parse() walks
 * the lines once, holding one open section: a heading closes the section before it and may open
 * the next, and item lines are added to the open one. The version bounds are applied when a
 * section closes, and the kept notes are sorted at the end.
 */
#include "update/UpdateReleaseNotes.h"

#include "update/Versions.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <optional>

namespace varnok::UpdateReleaseNotes {
namespace {

std::string_view trimmedLine(std::string_view line) {
    const auto first = line.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    const auto last = line.find_last_not_of(" \t");
    return line.substr(first, last - first + 1);
}

// The leading run of digits (of any script) and "." in rest.
std::string_view leadingVersion(std::string_view rest) {
    std::int32_t at = 0;
    const auto length = static_cast<std::int32_t>(rest.size());
    while (at < length) {
        std::int32_t next = at;
        UChar32 c = 0;
        // U8_NEXT steps over a whole character and gives a negative value for malformed bytes.
        // Since at moves on after an accepted character, the cut never splits one.
        U8_NEXT(rest.data(), next, length, c);
        if (c != '.' && (c < 0 || !u_isdigit(c))) break;
        at = next;
    }
    return rest.substr(0, static_cast<std::size_t>(at));
}

std::string dateIn(std::string_view rest) {
    const auto wide = rest.find("（");
    const auto narrow = rest.find('(');
    // npos is the largest value, so the minimum picks the bracket that was found, or the earlier
    // of two. Full-width and plain brackets may be mixed, and without a closing one the rest of
    // the line is taken.
    const auto open = std::min(wide, narrow);
    if (open == std::string_view::npos) return {};
    const std::size_t start = open + (open == wide ? std::string_view("（").size() : 1);
    const auto close = std::min(rest.find("）", start), rest.find(')', start));
    return std::string(rest.substr(start, close == std::string_view::npos ? std::string_view::npos : close - start));
}

std::string itemText(std::string_view line) {
    std::string text(line.substr(2));
    for (auto at = text.find("**"); at != std::string::npos; at = text.find("**", at)) text.erase(at, 2);
    std::erase(text, '`');
    return text;
}

} // namespace

// The lower bound is excluded and the upper one included: from "1.0" up to "1.2", sections 1.1 and
// 1.2 stay and 1.0 is dropped.
std::vector<Note> parse(std::string_view text, std::string_view after, std::string_view upTo) {
    std::vector<Note> notes;
    std::optional<Note> open;
    bool inIgnoredSection = false;
    const auto close = [&] {
        if (open && UpdatePrompt::isNewer(open->version, after) && !UpdatePrompt::isNewer(open->version, upTo)) {
            notes.push_back(std::move(*open));
        }
        open.reset();
    };
    std::size_t start = 0;
    while (start <= text.size()) {
        const auto end = std::min(text.find('\n', start), text.size());
        const auto line = trimmedLine(text.substr(start, end - start));
        start = end + 1;
        if (line.starts_with("## ")) {
            close();
            const auto rest = line.substr(3);
            const auto version = leadingVersion(rest);
            // A heading without a leading version still ends the section before it, so the items
            // below it are not added to the wrong version.
            inIgnoredSection = version.empty();
            if (!inIgnoredSection) open = Note{std::string(version), dateIn(rest), {}};
            continue;
        }
        if (open && !inIgnoredSection && (line.starts_with("- ") || line.starts_with("* "))) {
            open->items.push_back(itemText(line));
        }
    }
    // The last section has no heading after it to close it.
    close();
    std::stable_sort(notes.begin(), notes.end(),
                     [](const Note& a, const Note& b) { return UpdatePrompt::isNewer(a.version, b.version); });
    return notes;
}

} // namespace varnok::UpdateReleaseNotes
