/*
 * Converts whiteboard pages to JSON and back, and moves an unreadable file out of the way before a
 * save can replace it. read sorts a file into none, loaded or failed; loadBoard and load only pass
 * on what loaded, while open also renames a failed file. board turns the decoded form into pages
 * with a valid index. Saving runs through File and encode into one atomic write. The save
 * functions are static and know nothing of an earlier open, so its caller must heed writable
 * itself.
 */
#include "present/WhiteboardStore.h"

#include "base/Files.h"
#include "base/Json.h"
#include "base/L10n.h"
#include "platform/SystemLog.h"

#include <algorithm>
#include <system_error>

namespace varnok {

namespace fs = std::filesystem;

// The older single-page form has neither pages nor current, so only version and strokes are
// required.
WhiteboardStore::File JsonTraits<WhiteboardStore::File>::read(const JsonValue& v) {
    WhiteboardStore::File f;
    f.version = v.required<std::int64_t>("version");
    f.strokes = v.required<DrawPage>("strokes");
    f.pages = v.optional<std::vector<DrawPage>>("pages");
    f.current = v.optional<std::int64_t>("current");
    return f;
}

Json JsonTraits<WhiteboardStore::File>::write(const WhiteboardStore::File& f) {
    Json j = {{"version", f.version}, {"strokes", writeJson(f.strokes)}};
    if (f.pages) j["pages"] = writeJson(*f.pages);
    if (f.current) j["current"] = *f.current;
    return j;
}

fs::path WhiteboardStore::file() const {
    if (overrideURL) return *overrideURL;
    return store_.localFolder() / fileName;
}

std::string WhiteboardStore::encode(const File& file) { return writeJson(file).dump(); }

WhiteboardStore::File WhiteboardStore::decode(std::string_view text) { return decodeJson<File>(text); }

WhiteboardBoard WhiteboardStore::board(const File& f) {
    WhiteboardBoard b;
    if (f.pages && !f.pages->empty())
        b.pages = *f.pages;
    else
        b.pages = {f.strokes};
    const auto last = static_cast<std::int64_t>(b.pages.size()) - 1;
    // With three pages, a stored 7 opens index 2 and a stored -1 opens index 0. The fallback to
    // strokes guarantees at least one page, so last is never negative.
    b.current = std::min(std::max<std::int64_t>(f.current.value_or(0), 0), last);
    return b;
}

Loaded<WhiteboardStore::File> WhiteboardStore::read(const fs::path& file) const {
    std::error_code ec;
    // symlink_status looks at the link itself: a dangling link counts as present and fails in the
    // read instead of passing for a missing file. A stub counts as none, so open does not rename
    // it.
    if (!fs::exists(fs::symlink_status(file, ec)) || store_.isStub(file)) return Loaded<File>::none();
    try {
        return Loaded<File>::loaded(decode(readFile(file)));
    } catch (const std::exception& e) {
        return Loaded<File>::failed(e.what());
    }
}

std::optional<WhiteboardBoard> WhiteboardStore::loadBoard(const fs::path& file) const {
    auto r = read(file);
    if (!r.isLoaded()) return std::nullopt;
    return board(r.value);
}

std::optional<DrawPage> WhiteboardStore::load(const fs::path& file) const {
    auto r = read(file);
    if (!r.isLoaded()) return std::nullopt;
    return r.value.strokes;
}

fs::path WhiteboardStore::asideName(const fs::path& file) {
    std::error_code ec;
    fs::path aside = file;
    aside += ".damaged";
    // With ".damaged" and ".damaged-2" taken, the result ends in ".damaged-3". A dangling link
    // also counts as taken.
    for (int n = 2; fs::exists(fs::symlink_status(aside, ec)); ++n) {
        aside = file;
        aside += ".damaged-" + std::to_string(n);
    }
    return aside;
}

WhiteboardStore::Opened WhiteboardStore::open(const fs::path& file) const {
    Opened out;
    auto r = read(file);
    if (r.isLoaded()) {
        out.board = board(r.value);
        return out;
    }
    out.board.pages = {DrawPage{}};
    // None means there is nothing to move: the blank board stays writable and setAside stays
    // empty.
    if (!r.isFailed()) return out;
    // The board would replace the file at its first save: keep what it holds for the user.
    const fs::path aside = asideName(file);
    std::error_code ec;
    fs::rename(file, aside, ec);
    if (ec) {
        out.writable = false;
        if (log_)
            log_->write("Varnok: " + L("読めないホワイトボードを退避できなかったため、保存しません: %@",
                                       file.string() + ": " + ec.message()));
        return out;
    }
    out.setAside = aside;
    if (log_)
        log_->write("Varnok: " + L("読めないホワイトボードを %@ に退避しました（%@）", aside.string(), r.message));
    return out;
}

void WhiteboardStore::saveBoard(const std::vector<DrawPage>& pages, std::int64_t current, const fs::path& file) {
    const auto count = static_cast<std::int64_t>(pages.size());
    // With no pages the upper bound would be -1, below the lower one, which std::clamp does not
    // allow. With two pages, a current of 5 is stored as 1.
    const std::int64_t open = count == 0 ? 0 : std::clamp<std::int64_t>(current, 0, count - 1);
    File f;
    f.version = 2;
    f.strokes = count == 0 ? DrawPage{} : pages[static_cast<std::size_t>(open)];
    f.pages = pages;
    f.current = open;
    // Private, as the settings files beside it.
    writeFileAtomically(file, encode(f), 0600, 0700);
}

// pages and current stay unset and are left out of the JSON; board later reads such a file as one
// page.
void WhiteboardStore::save(const DrawPage& strokes, const fs::path& file) {
    File f;
    f.version = 2;
    f.strokes = strokes;
    // Private, as the settings files beside it.
    writeFileAtomically(file, encode(f), 0600, 0700);
}

// Pages at or before the open one stay even when empty, so the open index keeps its meaning: of
// three pages with the last two empty and current 1, only the third goes. lastIndex reads the live
// size, so open must be computed before pages is moved from.
WhiteboardBoard WhiteboardStore::trimmed(std::vector<DrawPage> pages, std::int64_t current) {
    auto lastIndex = [&] { return static_cast<std::int64_t>(pages.size()) - 1; };
    while (pages.size() > 1 && pages.back().empty() && current < lastIndex()) pages.pop_back();
    if (pages.empty()) pages.push_back({});
    const std::int64_t open = std::min(current, lastIndex());
    return {std::move(pages), open};
}

} // namespace varnok
