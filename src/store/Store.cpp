/*
 * Works out where the configuration files live and moves their text in and out. The place comes
 * from the user defaults on each call, unless the environment names a test directory; only the
 * local folder is computed once and kept. Text to be saved passes encode and then saveEncoded,
 * which refuses a file that has not arrived, while readDocument accepts only plain files inside
 * the shared folder. The questions about placeholders also ask for the download, so they are not
 * pure queries.
 */
#include "store/Store.h"

#include "base/Files.h"
#include "base/L10n.h"
#include "base/Text.h"
#include "platform/Environment.h"
#include "platform/FileSystem.h"
#include "platform/Platform.h"
#include "platform/SystemLog.h"
#include "platform/UserDefaults.h"
#include "settings/LaunchEntriesText.h"
#include "store/StoreDocuments.h"

#include <algorithm>

namespace varnok {

namespace fs = std::filesystem;

namespace {

constexpr const char* kConfigDir = "VARNOK_CONFIG_DIR";
// These are keys in the user defaults: under another name, the value a user has stored would read
// as unset and fall back to local mode or iCloud Drive.
constexpr const char* kSyncMode = "syncMode";
constexpr const char* kSharedPlace = "sharedPlace";
constexpr const char* kSharedFolder = "sharedFolder";

bool startsWith(const std::string& s, std::string_view prefix) { return s.compare(0, prefix.size(), prefix) == 0; }
bool contains(const std::string& s, std::string_view part) { return s.find(part) != std::string::npos; }

DocumentKind launcherKind() {
    return {L("ランチャー"), [](const std::string& reason) { return L("ランチャーのファイルを読めませんでした（%@）", reason); }};
}

} // namespace

std::string label(SharedPlace place) {
    switch (place) {
    case SharedPlace::local: return L("この Mac だけ");
    case SharedPlace::iCloud: return "iCloud Drive";
    case SharedPlace::folder: return L("ほかのフォルダ…");
    }
    return {};
}

Store::Store(const platform::Platform& platform) : platform_(platform) {
    // Tested once here because the methods below dereference these services without checking.
    if (!platform.env || !platform.defaults || !platform.files || !platform.log || !platform.bundle)
        throw std::invalid_argument("Store needs the environment, defaults, files, log and bundle services");
}

// --- folders ---

std::optional<fs::path> Store::testDir() const {
    // An empty variable counts as unset. A relative path is resolved against the working
    // directory: "a/../cfg" in /w gives /w/cfg.
    auto value = platform_.env->get(kConfigDir);
    if (!value || value->empty()) return std::nullopt;
    return fs::absolute(fs::path(*value)).lexically_normal();
}

fs::path Store::localFolder() const {
    // Asked before the cached folder, so a run with a test directory never reaches the move of the
    // old folder.
    if (auto dir = testDir()) return *dir;
    // Computing the folder may move it on disk, so it happens once even when several threads ask;
    // if it throws, the next call tries again.
    std::call_once(localOnce_, [this] { local_ = computeLocalFolder(); });
    return local_;
}

fs::path Store::computeLocalFolder() const {
    const fs::path support = platform_.files->applicationSupportFolder();
    const fs::path newFolder = support / platform_.bundle->identifier().value_or(std::string(ownBundleID));
    // Snapshot and self-test runs leave before the move, so they never touch an existing folder.
    if (platform_.env->has("VARNOK_SNAPSHOT") || platform_.env->has("VARNOK_SELFTEST")) return newFolder;
    const fs::path oldFolder = support / "Varnok";
    bool oldIsOthers = false;
    // A sync mode stored in the suite of ownBundleID marks the old folder as belonging to that
    // identifier's settings, and it then stays where it is.
    if (auto suite = platform_.defaults->suite(std::string(ownBundleID))) oldIsOthers = suite->string(kSyncMode).has_value();
    moveLocalFolder(oldFolder, newFolder, oldIsOthers);
    return newFolder;
}

bool Store::moveLocalFolder(const fs::path& from, const fs::path& to, bool oldIsOthers) const {
    platform::FileSystem& files = *platform_.files;
    // Moves only into a place that does not exist yet, so nothing is merged or overwritten, and
    // later starts find the new folder and stop here.
    if (oldIsOthers || files.exists(to) || !files.exists(from)) return false;
    try {
        files.createFolders(to.parent_path());
        files.move(from, to);
        return true;
    } catch (const std::exception& e) {
        platform_.log->write(std::string("Varnok: この Mac だけの置き場所を移せませんでした: ") + e.what());
        return false;
    }
}

fs::path Store::iCloudRoot() const {
    return platform_.files->homeFolder() / "Library" / "Mobile Documents" / "com~apple~CloudDocs";
}

bool Store::iCloudAvailable() const { return platform_.files->exists(iCloudRoot()); }

fs::path Store::dropboxFolder() const {
    if (auto dir = testDir()) return *dir / "dropbox";
    // With the folder place chosen but no path stored, the iCloud Drive folder below is used, as
    // it is for the other places.
    if (sharedPlace() == SharedPlace::folder)
        if (auto chosen = customFolder()) return *chosen;
    return iCloudRoot() / "Varnok";
}

fs::path Store::folder(SyncMode mode) const { return mode == SyncMode::dropbox ? dropboxFolder() : localFolder(); }

// --- mode and place ---

SyncMode Store::mode() const {
    // Anything but the exact word "dropbox", including no value, means local; modeIsSet tells an
    // unset mode from a stored local one.
    return platform_.defaults->string(kSyncMode) == "dropbox" ? SyncMode::dropbox : SyncMode::local;
}

void Store::setMode(SyncMode mode) { platform_.defaults->set(kSyncMode, std::string(caseName(mode))); }

bool Store::modeIsSet() const { return platform_.defaults->string(kSyncMode).has_value(); }

SharedPlace Store::sharedPlace() const {
    auto stored = platform_.defaults->string(kSharedPlace);
    if (stored == "local") return SharedPlace::local;
    if (stored == "folder") return SharedPlace::folder;
    return SharedPlace::iCloud;
}

void Store::setSharedPlace(SharedPlace place) { platform_.defaults->set(kSharedPlace, std::string(caseName(place))); }

std::optional<fs::path> Store::customFolder() const {
    auto stored = platform_.defaults->string(kSharedFolder);
    if (!stored || stored->empty()) return std::nullopt;
    return fs::path(*stored);
}

void Store::setCustomFolder(const std::optional<fs::path>& folder) {
    // No folder and an empty path both remove the key, which customFolder reports as none.
    if (folder && !folder->empty())
        platform_.defaults->set(kSharedFolder, folder->string());
    else
        platform_.defaults->remove(kSharedFolder);
}

// --- the launcher file ---

Store::LoadResult Store::load(const fs::path& file) const {
    return loadDocument<std::vector<LaunchEntry>>(file, launcherKind(), decodeLaunchEntries);
}

void Store::save(const std::vector<LaunchEntry>& entries, const fs::path& file) const { saveDocument(entries, file); }

// --- any configuration file ---

std::string Store::readDocument(const fs::path& file) const {
    // Whoever can write the shared folder could leave a link there to a private file of this Mac's,
    // whose text the next save would copy in: only a plain file is read there, and what failed to
    // read is never replaced.
    const fs::path shared = dropboxFolder().lexically_normal();
    // Compares the paths as text, without asking the disk: with /s shared, /s/a.json gives
    // "a.json" and counts as inside, while /t/a.json gives "../t/a.json" and does not.
    const fs::path inside = file.lexically_normal().lexically_relative(shared);
    if (!inside.empty() && *inside.begin() != "..") {
        PlainFile plain = readPlainFile(file);
        if (plain.state != PlainFile::State::read) throw FileError(L("ふつうのファイルではありません（リンクかフォルダ）"));
        // A member of a local object is not moved implicitly; without the move the whole text
        // would be copied.
        return std::move(plain.bytes);
    }
    return readFile(file);
}

void Store::saveJson(const Json& document, const fs::path& file) const { saveEncoded(encode(document), file); }

void Store::saveEncoded(const std::string& text, const fs::path& file) const {
    // An evicted or empty file stands for content still on its way, which a write would replace. A
    // missing file passes, so a first save can create it.
    if (isStub(file)) throw notHereWriteError();
    // The settings hold commands and sometimes tokens: closed to others unless the user opened them.
    writeFileAtomically(file, text, 0600, 0700);
}

std::string Store::encode(const Json& document) {
    std::string text = prettyJson(document);
    // "/" only occurs inside strings in JSON text, so this escapes exactly those, as the Mac's own
    // encoder writes them; files shared with other Macs then compare byte for byte.
    const auto slashes = static_cast<std::size_t>(std::count(text.begin(), text.end(), '/'));
    // Relies on prettyJson leaving slashes bare, since one already escaped would get a second
    // backslash. The count gives the exact final size: "a/b" with its quotes grows from 5 to 6
    // bytes.
    if (slashes == 0) return text;
    std::string out;
    out.reserve(text.size() + slashes);
    for (char c : text) {
        if (c == '/') out += '\\';
        out += c;
    }
    return out;
}

// --- cloud placeholders ---

fs::path Store::placeholder(const fs::path& file) {
    // For /s/entries.json this is /s/.entries.json.icloud.
    return file.parent_path() / ("." + file.filename().string() + ".icloud");
}

bool Store::isEvicted(const fs::path& file) const {
    if (!platform_.files->exists(placeholder(file))) return false;
    // The download is requested for the real name, not the placeholder's, and again on each call
    // while the placeholder is there.
    platform_.files->requestDownload(file);
    return true;
}

// An evicted file counts as existing, so that it is not mistaken for one that was never made.
bool Store::exists(const fs::path& file) const { return platform_.files->exists(file) || isEvicted(file); }

bool Store::isStub(const fs::path& file) const {
    if (isEvicted(file)) return true;
    // Zero bytes are taken as not yet arrived. Existence is tested first, so a missing file is no
    // stub.
    return platform_.files->exists(file) && platform_.files->size(file) == std::uintmax_t{0};
}

// True means still to arrive (evicted or empty), false means here with content, and none means
// that neither the file nor its placeholder exists.
std::optional<bool> Store::arrival(const fs::path& file) const {
    const bool evicted = isEvicted(file);
    if (evicted) return true;
    if (!platform_.files->exists(file)) return std::nullopt;
    return platform_.files->size(file) == std::uintmax_t{0};
}

std::optional<TimePoint> Store::modified(const fs::path& file) const { return platform_.files->modified(file); }

// --- conflict copies ---

std::vector<std::string> Store::conflictedCopies() const {
    if (mode() != SyncMode::dropbox) return {};
    auto names = platform_.files->list(dropboxFolder());
    // A folder that cannot be listed gives the same answer as one without copies.
    if (!names) return {};
    return conflictedCopies(*names);
}

std::vector<std::string> Store::conflictedCopies(const std::vector<std::string>& names) {
    std::vector<std::string> out;
    for (const auto& name : names) {
        // A name needs both a known beginning and a conflict mark, in this exact case: "entries
        // (conflicted copy).json" is taken, "entries.json" and "notes conflict.json" are not.
        const bool ours = startsWith(name, "entries") || startsWith(name, "remap-rules");
        if (ours && (contains(name, "conflict") || contains(name, "競合"))) out.push_back(name);
    }
    // Sorted so that the order in which the folder lists its files does not change the result.
    std::sort(out.begin(), out.end());
    return out;
}

std::string Store::conflictNotice(const std::vector<std::string>& names) {
    std::vector<std::string> kinds;
    auto any = [&](std::string_view prefix) {
        return std::any_of(names.begin(), names.end(), [&](const std::string& n) { return startsWith(n, prefix); });
    };
    // Each kind is named once however many copies it has, the launcher first. The names are
    // expected to be filtered by conflictedCopies and not empty, as the sentence is built in any
    // case.
    if (any("entries")) kinds.push_back(L("ランチャー"));
    if (any("remap-rules")) kinds.push_back(L("キーの割り当て"));
    return L("%@%@の競合のコピーがあります（%@）。2台で同時に変えたときにできます。中身を確認してから削除してください",
             sharedIn(), joined(kinds, L("と")), joined(names, "、"));
}

// --- messages ---

std::string Store::notHereMessage(const std::string& kindName) {
    return L("共有フォルダの%@のファイルが、まだこの Mac に届いていません。iCloud Drive などの同期が終わるのを待ってから、もう一度開いてください",
             kindName);
}

StoreError Store::notHereWriteError() {
    return StoreError("Store", 1, L("共有フォルダのファイルがまだ届いていないため、書き込みませんでした"));
}

std::string Store::sharedName() { return L("共有フォルダ"); }

// The particle belongs to this text because conflictNotice puts the kinds directly after it.
std::string Store::sharedIn() { return L("共有フォルダに"); }

} // namespace varnok
