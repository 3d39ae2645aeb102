/*
 * Keeps timestamped JSON snapshots of the macro list and digs earlier versions of one macro out of
 * them. seed and record both open this Mac's folder, load its newest snapshot into latest_ the
 * first time, and decide against that memory whether to write. record leaves the choice to plan,
 * while seed makes its own and marks its snapshot as one that later saves may not replace. Writing
 * goes through encode, which keeps each macro's text in encoded_. These members change without a
 * lock, so seed and record must not overlap; versions goes to the disk and touches none of them.
 */
#include "macro/MacroHistory.h"

#include "base/Files.h"
#include "base/HeldFolder.h"
#include "base/Json.h"
#include "base/L10n.h"
#include "base/Text.h"
#include "macro/MacrosFile.h"
#include "macro/MacrosText.h"
#include "platform/SystemLog.h"
#include "store/Store.h"

#include <algorithm>
#include <cmath>
#include <system_error>

namespace varnok {

namespace fs = std::filesystem;

namespace {
// The stamp gives 15 characters and the suffix 5, as in "20261208-093000.json". date() and
// isStampShape count on these lengths, so a new format must change them too.
constexpr const char* kStamp = "yyyyMMdd-HHmmss";
constexpr const char* kSuffix = ".json";

// The byte ranges of the elements of a text that is one JSON array of objects; none for any other
// text. Strings and nesting are followed; the values themselves are read later, one at a time.
std::optional<std::vector<std::pair<std::size_t, std::size_t>>> objectRanges(std::string_view t) {
    auto space = [](char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; };
    std::size_t i = 0;
    while (i < t.size() && space(t[i])) ++i;
    if (i == t.size() || t[i] != '[') return std::nullopt;
    ++i;
    std::vector<std::pair<std::size_t, std::size_t>> out;
    int depth = 0;
    bool inString = false;
    std::size_t start = std::string_view::npos;
    for (; i < t.size(); ++i) {
        const char c = t[i];
        if (inString) {
            // The character after a backslash is stepped over, so an escaped quote does not end
            // the string and brackets inside strings stay out of the depth.
            if (c == '\\') ++i;
            else if (c == '"') inString = false;
            continue;
        }
        if (depth == 0) {
            if (space(c) || c == ',') continue;
            if (c == ']') {
                if (start != std::string_view::npos) return std::nullopt;
                for (++i; i < t.size(); ++i)
                    if (!space(t[i])) return std::nullopt;
                return out;
            }
            if (c != '{') return std::nullopt;
            start = i;
            depth = 1;
            continue;
        }
        if (c == '"') inString = true;
        else if (c == '{' || c == '[') ++depth;
        else if (c == '}' || c == ']') {
            if (--depth == 0) {
                out.emplace_back(start, i + 1);
                start = std::string_view::npos;
            }
        }
    }
    // The text ran out before the array closed, as in a file cut short: no ranges at all, not even
    // those of the elements already complete.
    return std::nullopt;
}

// The first macro with the id in a snapshot's text, reading only the elements that hold the id's
// text (ids are read in any case); none when it holds none, or the snapshot does not read.
std::optional<Macro> macroIn(const std::string& text, const Uuid& id) {
    const auto ranges = objectRanges(text);
    if (!ranges) return std::nullopt;
    // Only ASCII letters change and no byte is added or removed, so an offset found in upper is
    // valid in text. The search needs id.string() to be in upper case.
    std::string upper = text;
    for (char& c : upper)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    const std::string wanted = id.string();
    std::size_t at = upper.find(wanted);
    for (const auto& [from, to] : *ranges) {
        if (at != std::string::npos && at < from) at = upper.find(wanted, from);
        if (at == std::string::npos) break;
        // The next hit lies in a later element, so this one is passed over without decoding it.
        if (at >= to) continue;
        Macro m = decodeJson<Macro>(std::string_view(text).substr(from, to - from));
        // The id's text may stand elsewhere in an element than in its own id, so the decoded id
        // decides. If it differs, the search goes on behind this element. A decoding error leaves
        // the function; versions catches it and skips the snapshot.
        if (m.id == id) return m;
        at = upper.find(wanted, to);
    }
    return std::nullopt;
}

// Checks digits and the dash only: "20261399-000000" passes here, and whether it is a real date is
// left to parseDate.
bool isStampShape(const std::string& stem) {
    if (stem.size() != 15 || stem[8] != '-') return false;
    for (std::size_t i = 0; i < stem.size(); ++i)
        if (i != 8 && (stem[i] < '0' || stem[i] > '9')) return false;
    return true;
}
} // namespace

MacroHistory::MacroHistory(const Store& store, Scheduler& scheduler, platform::SystemLog* log, std::string machine,
                           std::string zone)
    : store_(store),
      scheduler_(scheduler),
      log_(log),
      machine_(std::move(machine)),
      zone_(zone.empty() ? defaultTimeZoneId() : std::move(zone)) {}

fs::path MacroHistory::root() const { return macroDataFolder(store_) / folderTitle; }

fs::path MacroHistory::folder() const { return folderIn(macroDataFolder(store_)); }

void MacroHistory::seed(const std::vector<Macro>& macros, std::optional<TimePoint> fileDate) {
    seed(macros, fileDate, macroDataFolder(store_));
}

void MacroHistory::record(const std::vector<Macro>& macros, TimePoint now) { record(macros, now, macroDataFolder(store_)); }

fs::path MacroHistory::folderIn(const fs::path& dataFolder) const {
    return dataFolder / folderTitle / folderName(machine_);
}

std::string MacroHistory::folderName(const std::string& machine) {
    std::string name = machine;
    for (char& c : name) {
        // Through unsigned char, the bytes of a UTF-8 name compare as 0x80 and up, not as negative
        // numbers below 0x20, so Japanese names survive. "A/B:C" becomes "A-B-C".
        const auto b = static_cast<unsigned char>(c);
        if (c == '/' || c == ':' || b < 0x20 || b == 0x7F) c = '-';
    }
    // ".." would write into the macro data folder, ".x" would hide the folder from the versions.
    if (!name.empty() && name.front() == '.') name.front() = '-';
    if (name.empty()) return L("この Mac");
    return name;
}

std::string MacroHistory::fileName(TimePoint date, std::string_view zone) {
    // Fractions of a second are cut off, so two times within the same second share one name.
    // record and seed therefore look for a taken name before adding.
    return formatDate(std::floor(date), kStamp, "en_US_POSIX", zone) + kSuffix;
}

std::optional<TimePoint> MacroHistory::date(const std::string& name, std::string_view zone) {
    if (name.size() != 15 + 5 || !name.ends_with(kSuffix)) return std::nullopt;
    const std::string stem = name.substr(0, 15);
    // ICU would take fewer digits in a field; the name has exactly the stamp's shape.
    if (!isStampShape(stem)) return std::nullopt;
    return parseDate(stem, kStamp, "en_US_POSIX", zone);
}

std::vector<MacroHistory::Entry> MacroHistory::entries(const fs::path& folder) const {
    std::vector<Entry> out;
    std::error_code ec;
    fs::directory_iterator it(folder, ec), end;
    // Errors end the loop instead of throwing: a missing folder gives an empty list, and a failure
    // midway gives the entries found so far.
    for (; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (auto d = date(name)) out.push_back(Entry{it->path(), *d});
    }
    std::stable_sort(out.begin(), out.end(), [](const Entry& a, const Entry& b) { return a.date > b.date; });
    return out;
}

// Equality is tested before age, so an unchanged list is skipped however old the snapshot is and
// whether or not it is mergeable. With the newest at 1000, a differing save at 1599 replaces it
// and one at 1600 adds. A negative age, from a clock set back, adds as well. A replacement carries
// the old date, so the window counts from the first write and does not slide with each save.
MacroHistory::Plan MacroHistory::plan(std::optional<Newest> latest, const std::vector<Macro>& now, TimePoint at,
                                      bool mergeable) {
    if (!latest) return Plan{Plan::Kind::add, 0};
    if (latest->macros && *latest->macros == now) return Plan{Plan::Kind::skip, 0};
    const double age = at - latest->date;
    if (mergeable && age >= 0 && age < mergeWindow) return Plan{Plan::Kind::replace, latest->date};
    return Plan{Plan::Kind::add, 0};
}

std::optional<TimePoint> MacroHistory::after(const Plan& plan, TimePoint now) {
    switch (plan.kind) {
    case Plan::Kind::replace: return plan.date;
    case Plan::Kind::skip: return std::nullopt;
    case Plan::Kind::add: return now;
    }
    return std::nullopt;
}

// Sorts newest first and returns what lies beyond the limit: 30, 10, 20 with limit 2 gives 10. A
// negative limit counts as 0 and returns every date.
std::vector<TimePoint> MacroHistory::overflow(std::vector<TimePoint> dates, int limit) {
    std::stable_sort(dates.begin(), dates.end(), std::greater<>());
    if (limit < 0) limit = 0;
    if (dates.size() <= static_cast<std::size_t>(limit)) return {};
    return std::vector<TimePoint>(dates.begin() + limit, dates.end());
}

// The id and any other field are left out, so a change in those alone does not make a separate
// version. applying copies exactly these three fields; a field added to one belongs in the other.
bool MacroHistory::sameContent(const Macro& a, const Macro& b) {
    return a.name == b.name && a.steps == b.steps && a.triggers == b.triggers;
}

Macro MacroHistory::applying(const Macro& version, const Macro& current) {
    Macro out = current;
    out.name = version.name;
    out.steps = version.steps;
    out.triggers = version.triggers;
    return out;
}

void MacroHistory::log(const std::string& line) const {
    if (log_) log_->write(line);
}

std::optional<HeldFolder> MacroHistory::hold(const fs::path& dataFolder, bool create) const {
    // Snapshots of every macro, commands and texts included: private, as the settings files are,
    // and never written through a link planted for either folder.
    try {
        // The mode gives access to the owner alone.
        return HeldFolder::open(dataFolder, fs::path(folderTitle) / folderName(machine_), create, 0700);
    } catch (const FolderLinkError&) {
        throw;
    } catch (const FileError&) {
        if (create) throw;
        return std::nullopt;   // not made yet
    }
}

std::vector<MacroHistory::Entry> MacroHistory::entries(const HeldFolder& dir) const {
    std::vector<Entry> out;
    std::vector<std::string> names;
    try {
        names = dir.names();
    } catch (const FileError&) {
        // A folder that cannot be listed counts as empty: loadLatestOnce then finds no newest
        // snapshot and trim removes nothing.
        return out;
    }
    for (const std::string& name : names)
        if (auto d = date(name)) out.push_back(Entry{dir.path() / name, *d});
    std::stable_sort(out.begin(), out.end(), [](const Entry& a, const Entry& b) { return a.date > b.date; });
    return out;
}

void MacroHistory::loadLatestOnce(const HeldFolder& dir) {
    if (latestLoaded_) return;
    // Set before the attempt, so a failed load is not repeated on every save. From here on latest_
    // follows the writes made by this object, not the disk.
    latestLoaded_ = true;
    const std::vector<Entry> found = entries(dir);
    if (found.empty()) return;
    const Entry& newest = found.front();
    // latest_ stays empty here, so the next save is planned as if there were no snapshot, and adds
    // one.
    if (store_.isStub(newest.url)) return;
    try {
        PlainFile there = dir.read(newest.url.filename().string());
        if (there.state != PlainFile::State::read) return;
        // Loaded as mergeable: a save within ten minutes of its stamp may still replace a snapshot
        // written by an earlier run.
        latest_ = Latest{newest.date, decodeMacros(there.bytes), true};
    } catch (const std::exception&) {
        // Unreadable: the next differing save adds a snapshot of its own.
    }
}

std::string MacroHistory::encode(const std::vector<Macro>& macros) {
    // The loop below would leave a blank line between the brackets of an empty list.
    if (macros.empty()) return Store::encode(encodeMacros(macros));
    // Collects only the macros of this list, so the texts of deleted macros fall out of the cache.
    // It takes the place of encoded_ at the very end; if encoding throws on the way, the old cache
    // stays whole.
    std::unordered_map<Uuid, Encoded> next;
    std::string out = "[\n";
    bool first = true;
    for (const Macro& m : macros) {
        auto it = encoded_.find(m.id);
        std::string text;
        // The id alone is not enough: the cached text is reused only when the whole macro still
        // equals the one it was made from.
        if (it != encoded_.end() && it->second.value == m) {
            text = it->second.text;
        } else if (auto direct = macroElementText(m)) {
            text = std::move(*direct);
        } else {
            // Text that is not UTF-8: the JSON library refuses it.
            // One element of the pretty array: its lines two spaces in.
            const std::string alone = Store::encode(writeJson(m));
            text.reserve(alone.size() + alone.size() / 8);
            text += "  ";
            // Stops before the last character, the line end that closes a text standing alone; the
            // comma or the closing bracket brings its own. Each line end inside is followed by two
            // spaces, which moves the whole element in by one level.
            for (std::size_t i = 0; i + 1 < alone.size(); ++i) {
                text += alone[i];
                if (alone[i] == '\n') text += "  ";
            }
        }
        if (!first) out += ",\n";
        first = false;
        out += text;
        // text is moved away here, so it has to be appended to out first. If an id occurs twice,
        // the cache keeps the first macro, and the second is encoded again next time unless it is
        // equal.
        next.try_emplace(m.id, Encoded{m, std::move(text)});
    }
    out += "\n]\n";
    encoded_ = std::move(next);
    return out;
}

void MacroHistory::write(const std::vector<Macro>& macros, const HeldFolder& dir, const std::string& name) {
    dir.write(name, encode(macros), 0600);
}

void MacroHistory::trim(const HeldFolder& dir) {
    const std::vector<Entry> found = entries(dir);
    std::vector<TimePoint> dates;
    for (const Entry& e : found) dates.push_back(e.date);
    // Works on a fresh listing, so a file that could not be deleted is tried again at the next
    // trim. One failure is logged and does not stop the others.
    const std::vector<TimePoint> going = overflow(dates);
    for (const Entry& e : found) {
        if (std::find(going.begin(), going.end(), e.date) == going.end()) continue;
        try {
            dir.remove(e.url.filename().string());
        } catch (const FileError& error) {
            log("MacroHistory: 古い控えを削除できませんでした（" + e.url.filename().string() + "）: " + error.what());
        }
    }
}

void MacroHistory::record(const std::vector<Macro>& macros, TimePoint now, const fs::path& dataFolder) {
    std::optional<HeldFolder> held;
    try {
        // Opened without creating: the folder is made only once a snapshot is really to be
        // written.
        held = hold(dataFolder, false);
    } catch (const FileError& e) {
        log(std::string("MacroHistory: マクロの控えを書けませんでした: ") + e.what());
        return;
    }
    // With no folder there is nothing to load. The flag is set all the same, so that a folder made
    // further down is not read back later over latest_.
    if (held) loadLatestOnce(*held);
    else latestLoaded_ = true;
    std::optional<Newest> newest;
    if (latest_) newest = Newest{latest_->date, &latest_->macros};
    const Plan p = plan(newest, macros, now, latest_ ? latest_->mergeable : true);
    if (p.kind == Plan::Kind::skip) return;
    // after gives no date only for a skip, which has already returned, so the value is there. For
    // a replacement it is the old snapshot's date and hence its file name.
    TimePoint date = *after(p, now);
    if (p.kind == Plan::Kind::add) {
        // A name already taken (an hour repeated when the clocks go back, a clock set back) is
        // never written over: the next free second names the new snapshot.
        date = std::floor(date);
        // A folder that does not exist yet has no names to collide with. The count bounds the
        // search to a day's worth of seconds.
        for (int tries = 0; held && tries < 86400 && held->has(fileName(date)); ++tries) date += 1;
    }
    try {
        if (!held) held = hold(dataFolder, true);
        write(macros, *held, fileName(date));
    } catch (const std::exception& e) {
        log(std::string("MacroHistory: マクロの控えを書けませんでした: ") + e.what());
        return;
    }
    // Reached only after a successful write. After a failed one latest_ still describes the
    // previous snapshot, and the next save is compared with that one.
    latest_ = Latest{date, macros, true};
    // A replacement leaves the number of files as it was, so only an addition can exceed the
    // limit.
    if (p.kind == Plan::Kind::add) trim(*held);
}

void MacroHistory::seed(const std::vector<Macro>& macros, std::optional<TimePoint> fileDate, const fs::path& dataFolder) {
    std::optional<HeldFolder> held;
    try {
        held = hold(dataFolder, false);
    } catch (const FileError& e) {
        log(std::string("MacroHistory: 起動したときのマクロの控えを書けませんでした: ") + e.what());
        return;
    }
    if (held) loadLatestOnce(*held);
    else latestLoaded_ = true;
    const TimePoint d = fileDate.value_or(scheduler_.now());
    if (latest_ && latest_->macros == macros) {
        // The list on hand is already the newest snapshot. Closing it to merging keeps this state
        // when the next edit comes within ten minutes.
        latest_->mergeable = false;
        return;
    }
    if (held && held->has(fileName(d))) {
        // d may carry a fraction that a date read from a file name lacks, such as 1000.7 against
        // 1000, so the two are compared to within a second.
        if (latest_ && std::fabs(d - latest_->date) < 1) latest_->mergeable = false;
        return;
    }
    try {
        if (!held) held = hold(dataFolder, true);
        write(macros, *held, fileName(d));
    } catch (const std::exception& e) {
        log(std::string("MacroHistory: 起動したときのマクロの控えを書けませんでした: ") + e.what());
        return;
    }
    // A list dated before the newest snapshot is written to disk but does not become latest_, so
    // record keeps comparing with the truly newest one.
    if (!latest_ || d >= latest_->date) latest_ = Latest{d, macros, false};
    trim(*held);
}

std::vector<MacroHistory::Version> MacroHistory::versions(const Uuid& id, const Macro& current, const fs::path& root) const {
    std::vector<Version> noted;
    std::error_code ec;
    fs::directory_iterator it(root, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        const std::string mac = it->path().filename().string();
        std::error_code kindError;
        // A link among the Macs' folders leads out of the shared folder: not read.
        if (mac.empty() || mac.front() == '.' || !it->is_directory(kindError) || it->is_symlink(kindError)) continue;
        for (const Entry& e : entries(it->path())) {
            if (store_.isStub(e.url)) continue;
            std::optional<Macro> found;
            try {
                PlainFile there = readPlainFile(e.url);
                if (there.state != PlainFile::State::read) continue;
                found = macroIn(there.bytes, id);
            } catch (const std::exception&) {
                continue;
            }
            if (found) noted.push_back(Version{e.date, mac, std::move(*found)});
        }
    }
    // Each folder came sorted by itself, but the folders were appended one after another. collapse
    // compares neighbours, so it needs the one common order, newest first.
    std::stable_sort(noted.begin(), noted.end(), [](const Version& a, const Version& b) { return a.date > b.date; });
    return collapse(noted, current);
}

} // namespace varnok
