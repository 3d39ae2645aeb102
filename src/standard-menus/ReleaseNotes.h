#pragma once
// The program's change history, a small Markdown file among the resources, read as lines of three
// kinds: headings ("## "), list items ("- ") and lead paragraphs (every other line). The title,
// quoted remarks and comments are left out; nothing else of Markdown is read.

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace varnok::StandardMenus {

struct NoteLine {
    enum class Kind { lead, heading, item };
    Kind kind = Kind::lead;
    std::string text;

    static NoteLine lead(std::string text) { return {Kind::lead, std::move(text)}; }
    static NoteLine heading(std::string text) { return {Kind::heading, std::move(text)}; }
    static NoteLine item(std::string text) { return {Kind::item, std::move(text)}; }
    bool operator==(const NoteLine&) const = default;
};

struct NoteLineHash {
    std::size_t operator()(const NoteLine& line) const;
};

inline constexpr const char* releaseNotesFile = "改定履歴.md";
inline constexpr const char* releaseNotesUnreadable = "改定履歴を読み込めませんでした。";

std::vector<NoteLine> parseReleaseNotes(std::string_view text);

// The history in resources; a missing file, or one that is not UTF-8, gives the one lead
// `unreadable` (the localised releaseNotesUnreadable).
std::vector<NoteLine> loadReleaseNotes(const std::filesystem::path& resources, const std::string& unreadable);

} // namespace varnok::StandardMenus
