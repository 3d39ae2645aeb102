#pragma once
// The whiteboard's pages between uses: "whiteboard.json" in this Mac's local folder (never shared),
// compact JSON with sorted keys and internet date-times, replaced atomically. The board form keeps
// every page and the open one, and repeats the open page under "strokes" for readers of the older
// single-page form.

#include "base/JsonFwd.h"
#include "present/DrawStroke.h"
#include "store/Store.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace varnok {

namespace platform { class SystemLog; }

using DrawPage = std::vector<DrawStroke>;

struct WhiteboardBoard {
    std::vector<DrawPage> pages;
    std::int64_t current = 0;
    bool operator==(const WhiteboardBoard&) const = default;
};

class WhiteboardStore {
public:
    static constexpr const char* fileName = "whiteboard.json";

    struct File {
        std::int64_t version = 2;
        DrawPage strokes;
        std::optional<std::vector<DrawPage>> pages;
        std::optional<std::int64_t> current;
        bool operator==(const File&) const = default;
    };

    // What opening the board found.
    struct Opened {
        WhiteboardBoard board;           // one empty page when nothing was read
        // A file that is there but does not read was moved here, so that no save replaces it.
        std::optional<std::filesystem::path> setAside;
        // False when such a file could not be moved away: the board must not save over it.
        bool writable = true;
    };

    // The store and the log must outlive this object; the log may be null.
    WhiteboardStore(const Store& store, platform::SystemLog* log) : store_(store), log_(log) {}

    // Set by runs that must not touch the user's board (pictures for the documentation, checks).
    std::optional<std::filesystem::path> overrideURL;
    std::filesystem::path file() const;

    // None for a missing, empty, placeholder, unreadable or undecodable file; the file is not touched.
    std::optional<WhiteboardBoard> loadBoard(const std::filesystem::path& file) const;
    std::optional<WhiteboardBoard> loadBoard() const { return loadBoard(file()); }
    // As loadBoard, but a file that exists and does not read is set aside first, with a log line.
    Opened open(const std::filesystem::path& file) const;
    Opened open() const { return open(file()); }
    // The open page is clamped into the pages. Throws FileError or the JSON library's error.
    static void saveBoard(const std::vector<DrawPage>& pages, std::int64_t current, const std::filesystem::path& file);
    // Drops trailing empty pages after the open one; never leaves no page.
    static WhiteboardBoard trimmed(std::vector<DrawPage> pages, std::int64_t current);

    // The single-page form.
    std::optional<DrawPage> load(const std::filesystem::path& file) const;
    static void save(const DrawPage& strokes, const std::filesystem::path& file);

    static std::string encode(const File& file);
    // Throws JsonError.
    static File decode(std::string_view text);
    // The board a decoded file holds: its pages (or its strokes as one page), the open page clamped.
    static WhiteboardBoard board(const File& file);

    // The first free name beside the file: ".damaged", then ".damaged-2", …
    static std::filesystem::path asideName(const std::filesystem::path& file);

private:
    Loaded<File> read(const std::filesystem::path& file) const;

    const Store& store_;
    platform::SystemLog* log_;
};

template <>
struct JsonTraits<WhiteboardStore::File> {
    static WhiteboardStore::File read(const JsonValue& v);
    static Json write(const WhiteboardStore::File& f);
};

} // namespace varnok
