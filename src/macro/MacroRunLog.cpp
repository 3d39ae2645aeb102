/*
 * Stores how macro runs ended as lines of JSON, one file a Mac, and reads them back by macro id.
 * An append turns the entry into text on the calling thread; then a job on the named queue reads
 * the file, adds the line, prunes, and writes the whole text back. The job works from copied
 * values and not from the log object. Reading goes straight to the file on the caller's thread, so
 * it does not see an append still waiting in the queue.
 */
#include "macro/MacroRunLog.h"

#include "base/Files.h"
#include "base/HeldFolder.h"
#include "base/IsoDate.h"
#include "base/Json.h"
#include "base/Text.h"
#include "platform/SystemLog.h"
#include "store/Store.h"

#include <algorithm>
#include <fstream>
#include <system_error>

namespace varnok {

namespace fs = std::filesystem;

std::string MacroRunEntry::line() const {
    Json j = Json::object();
    j["at"] = at;
    j["id"] = id;
    j["macro"] = macro;
    j["result"] = result;
    j["trigger"] = trigger;
    if (message) j["message"] = *message;
    if (step) j["step"] = *step;
    // No indent is asked for and JSON escapes a line break inside a text, so the entry stays on
    // one line. Bytes that are not UTF-8 are replaced instead of making the dump throw.
    return j.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::optional<MacroRunEntry> MacroRunEntry::parse(std::string_view line) {
    try {
        const Json j = parseJson(line);
        if (!j.is_object()) return std::nullopt;
        // A value that is not a string counts as absent: that rejects the line for the five
        // required names, but leaves step or message unset.
        auto text = [&](const char* key) -> std::optional<std::string> {
            auto it = j.find(key);
            if (it == j.end() || !it->is_string()) return std::nullopt;
            return it->get<std::string>();
        };
        MacroRunEntry e;
        auto at = text("at"), macro = text("macro"), id = text("id"), trigger = text("trigger"), result = text("result");
        if (!at || !macro || !id || !trigger || !result) return std::nullopt;
        e.at = *at;
        e.macro = *macro;
        e.id = *id;
        e.trigger = *trigger;
        e.result = *result;
        e.step = text("step");
        e.message = text("message");
        return e;
    } catch (const JsonError&) {
        return std::nullopt;
    }
}

MacroRunLog::MacroRunLog(const Store& store, Scheduler& scheduler, std::string machine, std::function<int()> days,
                         std::string zone)
    : store_(store), scheduler_(scheduler), machine_(std::move(machine)), days_(std::move(days)), zone_(std::move(zone)) {}

std::string MacroRunLog::format(TimePoint t, std::string_view zone) {
    std::string s = formatDate(t, "yyyy-MM-dd'T'HH:mm:ssXXX", "en_US_POSIX", zone);
    return s;
}

std::string MacroRunLog::now() const { return format(scheduler_.now(), zone_); }

fs::path MacroRunLog::file() const {
    return store_.runLogFolder() / ((machine_.empty() ? std::string("この Mac") : machine_) + ".jsonl");
}

namespace {

// Blank lines are dropped: "a\n\nb\n" gives "a" and "b". After a final line break start equals the
// size, so the last piece is empty and the loop ends.
std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start <= text.size()) {
        const auto eol = text.find('\n', start);
        std::string piece = text.substr(start, eol == std::string::npos ? std::string::npos : eol - start);
        if (!piece.empty()) out.push_back(std::move(piece));
        if (eol == std::string::npos) break;
        start = eol + 1;
    }
    return out;
}

// A name beside the file that nothing holds yet.
std::string asideName(const HeldFolder& folder, const std::string& file) {
    std::string aside = file + ".damaged";
    for (int n = 2; folder.has(aside); ++n) aside = file + ".damaged-" + std::to_string(n);
    return aside;
}

} // namespace

void MacroRunLog::append(const MacroRunEntry& entry) {
    const fs::path path = file();
    // The choice and the clock are read here, before the job is queued, so a wait in the queue
    // moves neither. Without a choice function the age limit is 30 days.
    const int days = days_ ? days_() : 30;
    const TimePoint when = scheduler_.now();
    std::string line;
    try {
        line = entry.line();
    } catch (const std::exception&) {
        return;
    }
    // The log pointer is copied as it is, so what it points to must outlive the queued jobs.
    scheduler_.background(
        queue,
        [path, line, days, when, log = log_] {
            // The folder through a handle reached without following a link, and every file in it
            // read and written through that handle: a link planted in the shared folder, as the
            // folder or as the file, would have this Mac write, prune and read a log elsewhere, or
            // copy the file it names into the log that everyone reads.
            const std::string name = path.filename().string();
            std::optional<HeldFolder> folder;
            try {
                folder.emplace(HeldFolder::openLast(path.parent_path(), true, 0700));
            } catch (const FolderLinkError& e) {
                if (log) log->write(std::string("MacroRunLog: ") + e.what());
                return;
            } catch (const FileError&) {
                return;
            }
            if (folder->has(Store::placeholder(fs::path(name)).filename().string())) return;
            PlainFile there;
            try {
                there = folder->read(name);
            } catch (const FileError&) {
                return;
            }
            if (there.state == PlainFile::State::read && there.bytes.empty()) return;   // a stub not yet synced
            std::string text = std::move(there.bytes);
            if (there.state == PlainFile::State::other || !isValidUtf8(text)) {
                // Kept aside for whoever wants to look at it; a new log begins.
                try {
                    // If the rename fails the entry is dropped, and the old file is left in place
                    // instead of being overwritten.
                    folder->rename(name, asideName(*folder, name));
                } catch (const FileError&) {
                    return;
                }
                text.clear();
            }
            std::vector<std::string> lines = splitLines(text);
            // Added before pruning, so the new line counts towards the limit: 5000 recent lines
            // and this one lose the oldest.
            lines.push_back(line);
            lines = pruned(lines, days, when);
            std::string out;
            for (const auto& l : lines) out += l + "\n";
            try {
                folder->write(name, out, 0600);
            } catch (const FileError&) {
                // Dropped; the outcome reached its caller by other means.
            }
        },
        [hook = std::weak_ptr<std::function<void()>>(appended_)] {
            // The hook belongs to the log object; the weak pointer comes back empty once that is
            // destroyed.
            if (const auto fn = hook.lock(); fn && *fn) (*fn)();
        });
}

std::vector<std::string> MacroRunLog::pruned(const std::vector<std::string>& lines, int days, TimePoint now) {
    // The comparison below is strict, so a line dated exactly at the cutoff stays; with 30 days
    // that is 2,592,000 seconds before now. A line that does not parse, or whose date does not,
    // has no age and leaves only through the length limit.
    const TimePoint cutoff = now - days * 86400.0;
    std::vector<std::string> out;
    out.reserve(lines.size());
    for (const auto& l : lines) {
        if (isValidUtf8(l)) {
            if (auto e = MacroRunEntry::parse(l))
                if (auto t = parseIsoDate(e->at); t && *t < cutoff) continue;
        }
        out.push_back(l);
    }
    if (out.size() > keep) out.erase(out.begin(), out.end() - static_cast<std::ptrdiff_t>(keep));
    return out;
}

std::vector<std::string> MacroRunLog::last(const std::string& id, std::size_t count) const {
    std::string text;
    try {
        const fs::path path = file();
        PlainFile there = HeldFolder::openLast(path.parent_path(), false).read(path.filename().string());
        if (there.state != PlainFile::State::read) return {};
        text = std::move(there.bytes);
    } catch (const FileError&) {
        return {};
    }
    std::vector<std::string> hits;
    // A plain search of the whole line, not a lookup of the id field.
    for (auto& l : splitLines(text))
        if (l.find(id) != std::string::npos) hits.push_back(std::move(l));
    if (hits.size() > count) hits.erase(hits.begin(), hits.end() - static_cast<std::ptrdiff_t>(count));
    return hits;
}

std::optional<MacroRunEntry> MacroRunLog::lastEntry(const std::string& id) const {
    auto lines = last(id, 1);
    if (lines.empty()) return std::nullopt;
    return MacroRunEntry::parse(lines.back());
}

std::vector<std::string> MacroRunLog::loggedMacs(const fs::path& folder) {
    std::vector<std::string> out;
    std::error_code ec;
    // The error-code forms report a failure without throwing, so a folder that cannot be opened
    // gives an empty list.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.empty() || name.front() == '.') continue;
        // The size test demands at least one character before the ending. Logs set aside as
        // damaged have a different ending and do not match.
        if (name.size() > 6 && name.compare(name.size() - 6, 6, ".jsonl") == 0) out.push_back(name.substr(0, name.size() - 6));
    }
    std::sort(out.begin(), out.end());
    return out;
}

} // namespace varnok
