/*
 * Watches the clipboard and keeps what is copied as a list, newest first, in a history file with
 * the pictures as PNG files in a folder of their own. A change reaches tick through a notice or a
 * timer; tick calls capture, which applies the skip rules and builds an entry, and record merges
 * it into the list, prunes and saves. The stored history is loaded once, before the list is
 * changed or saved, or a save would replace it with a nearly empty one. A picture file belongs to
 * the entry that names it and is removed along with it.
 */
#include "clipboard/ClipboardHistory.h"

#include "platform/AppID.h"
#include "base/Files.h"
#include "base/L10n.h"
#include "base/Text.h"
#include "keyboard/FeatureSwitch.h"
#include "platform/Environment.h"
#include "platform/Images.h"
#include "platform/Pasteboard.h"
#include "platform/Platform.h"
#include "platform/SystemLog.h"
#include "platform/UserDefaults.h"
#include "platform/Workspace.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace varnok {

namespace fs = std::filesystem;

namespace {

constexpr const char* kSnapshotKey = "VARNOK_SNAPSHOT";
constexpr const char* kSelfTestKey = "VARNOK_SELFTEST";

// A new picture file, written once and never replaced.
void writeNewFile(const fs::path& path, std::string_view bytes) {
    // O_EXCL makes the call fail when the name exists, even as a link, so no other file is written
    // through it. Mode 0600 keeps the picture to the user.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) throw FileError(path.string() + ": " + std::strerror(errno));
    std::size_t done = 0;
    while (done < bytes.size()) {
        // write may take fewer bytes than it was given: after 60 of 100 the next turn sends the
        // remaining 40. A call broken by a signal is simply repeated.
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            // Kept before close and unlink, which may change errno. The half-written file goes, so
            // that no broken picture stays behind.
            const int err = errno;
            ::close(fd);
            ::unlink(path.c_str());
            throw FileError(path.string() + ": " + std::strerror(err));
        }
        done += static_cast<std::size_t>(n);
    }
    if (::close(fd) != 0) throw FileError(path.string() + ": " + std::strerror(errno));
}

} // namespace

ClipboardHistory::Services ClipboardHistory::services(const platform::Platform& p, const FeatureSwitch& switches,
                                                      std::function<fs::path()> localFolder) {
    // Without a clipboard of its own the platform's pasteboard is used. The last value below
    // becomes knowsFront: the front application counts as the source of a copy only when this is
    // that pasteboard or keys act on the desktop.
    platform::Pasteboard& clipboard = p.clipboard ? *p.clipboard : *p.pasteboard;
    return Services{*p.scheduler, clipboard,  *p.workspace, *p.images, *p.defaults, *p.log, *p.env, switches,
                    std::move(localFolder), &clipboard == p.pasteboard || p.keysActOnDesktop};
}

ClipboardHistory::ClipboardHistory(Services services) : s_(std::move(services)) {
    lastChange_ = s_.clipboard.changeCount();
    settings.set(ClipboardSettings::load(s_.defaults));
    // Attached after the stored settings are set, so that loading them does not run it.
    settings.setEffect([this](const ClipboardSettings&, const ClipboardSettings& now) {
        now.save(s_.defaults);
        // The history has to be in memory before pruning, so that new limits reach the stored
        // entries as well.
        loadOnce();
        prune();
        save();
    });
}

ClipboardHistory::~ClipboardHistory() {
    // The guard ends first because a tick may already be posted, which would otherwise run on a
    // destroyed object.
    guard_.end();
    timer_.cancel();
    changes_.reset();
}

fs::path ClipboardHistory::folder() const { return s_.localFolder() / folderName; }

bool ClipboardHistory::snapshotMode() const { return s_.env.has(kSnapshotKey); }

void ClipboardHistory::loadOnce() {
    if (loaded_) return;
    // Set before reading, so a file that fails to read is not tried again. The list then stays
    // empty and damaged_ makes the next save put the old file aside; a missing file is no damage,
    // just an empty history.
    loaded_ = true;
    std::error_code ec;
    if (!fs::exists(file(), ec)) return;
    try {
        items.set(ClipHistoryFile::decode(readFile(file())));
    } catch (const std::exception&) {
        damaged_ = true;
        return;
    }
    prune();
}

// Brings the watching in line with the feature switch. It can be called repeatedly: with a timer
// or an observer in place it changes nothing. Snapshot and self-test runs do not watch at all.
void ClipboardHistory::update() {
    loadOnce();
    if (!s_.switches.active(Feature::clipboard) || snapshotMode() || s_.env.has(kSelfTestKey)) {
        timer_.cancel();
        timer_ = {};
        changes_.reset();
        return;
    }
    if (timer_.active() || changes_) return;
    // Counts from now, so what was copied while the watching was off is not picked up.
    lastChange_ = s_.clipboard.changeCount();
    // A clipboard that tells of its changes spares the idle program a wake-up every half second. The
    // look comes a turn later, as a poll's would: never inside a write, not even one of our own.
    changes_ = s_.clipboard.observeChanges(
        guard_.wrap([this] { s_.scheduler.post(guard_.wrap([this] { tick(); })); }));
    if (!changes_) timer_ = s_.scheduler.every(pollInterval, guard_.wrap([this] { tick(); }));
}

void ClipboardHistory::tick() {
    const std::int64_t count = s_.clipboard.changeCount();
    if (count == lastChange_) return;
    // Noted before capture reads anything, so a copy that arrives meanwhile still differs at the
    // next look. What put writes comes through here too, and record then moves that entry to the
    // front.
    lastChange_ = count;
    capture();
}

void ClipboardHistory::capture() {
    loadOnce();
    const std::vector<platform::PasteboardItem> offered = s_.clipboard.items();
    std::vector<std::string> types;
    for (const platform::PasteboardItem& item : offered)
        for (const auto& [type, bytes] : item.types) types.push_back(type);
    std::optional<platform::RunningApp> front = s_.knowsFront ? s_.workspace.frontmostApplication() : std::nullopt;
    // Where the system names the copy's owner, the copy is that application's (or nobody's known).
    if (const auto owner = s_.clipboard.ownerPid()) {
        std::optional<platform::RunningApp> named;
        for (const platform::RunningApp& a : s_.workspace.runningApplications())
            if (*owner && a.pid == *owner) named = a;
        // A window that tells no process id (Tk's) makes no running application of its owner: the
        // front window's class names it then, unless that window is another process's.
        const bool frontIsOwners = front && *owner && (front->pid == 0 || front->pid == *owner);
        // With owner 50, a running application 50 gives the name. If there is none, a front window
        // with process id 50 or 0 stays, while one with id 70 is replaced by nothing and the entry
        // gets no application name. An owner of 0 clears the front as well.
        if (named || !frontIsOwners) front = std::move(named);
    }
    std::optional<std::string> frontID;
    if (front && !front->bundleID.empty()) frontID = front->bundleID;
    // Checked before anything is recorded, so a skipped copy reaches neither the list nor the
    // disk; only the reason is kept, until the next recorded copy clears it.
    if (auto reason = skipReason(types, frontID, settings->ignoredApps)) {
        lastSkip.set(std::move(reason));
        return;
    }
    std::optional<std::string> app;
    if (front && !front->name.empty()) app = front->name;

    // Text wins over a picture offered beside it. Text of white space alone ends the capture,
    // without a try for a picture.
    if (auto text = s_.clipboard.string()) {
        if (trimWhitespace(*text).empty()) return;
        ClipItem item;
        item.at = s_.scheduler.now();
        item.kind = ClipItem::Kind::text;
        // Taken before the next line moves the text away.
        item.digest = ClipItem::textDigest(*text);
        item.text = std::move(*text);
        item.app = std::move(app);
        record(std::move(item), std::nullopt);
        return;
    }

    // A picture: the first offered picture type that decodes, a PNG before the others (a copy may
    // offer a type first that this side cannot read, beside one it can).
    std::optional<platform::Picture> picture;
    for (const std::string* bytes : pictureCandidates(offered))
        if ((picture = s_.images.decode(*bytes))) break;
    if (!picture) return;
    // Whatever type was offered, a PNG is stored, and the digest is taken over these encoded
    // bytes, not the offered ones.
    const std::string png = s_.images.encodePng(*picture);
    if (png.empty()) return;
    ClipItem item;
    item.at = s_.scheduler.now();
    item.kind = ClipItem::Kind::image;
    item.digest = ClipItem::imageDigest(png);
    const std::string name = Uuid::random().string() + ".png";
    try {
        ensureFolder(folder());
        ensureFolder(imageFolder());
        // Written before the entry is recorded, so that no entry names a picture that could not be
        // stored.
        writeNewFile(imageFolder() / name, png);
    } catch (const std::exception& e) {
        lastSkip.set(L("画像を保存できませんでした（%@）", std::string(e.what())));
        return;
    }
    item.image = name;
    item.width = picture->width;
    item.height = picture->height;
    item.app = std::move(app);
    record(std::move(item), name);
}

void ClipboardHistory::record(ClipItem item, const std::optional<std::string>& written) {
    lastSkip.set(std::nullopt);
    Added added = adding(item, items.get());
    // A repeated picture keeps its older file: if a.png is copied again and written as b.png, the
    // front entry names a.png and b.png is removed here.
    if (written && added.list.front().image != written) {
        std::error_code ec;
        fs::remove(imageFolder() / *written, ec);
    }
    items.set(std::move(added.list));
    removeImages(added.dropped);
    prune();
    save();
}

// The pointers lead into the items passed in, so those must stay alive and unchanged while the
// result is used.
std::vector<const std::string*> ClipboardHistory::pictureCandidates(const std::vector<platform::PasteboardItem>& items) {
    namespace T = platform::PasteboardType;
    std::vector<const std::string*> png, others;
    for (const platform::PasteboardItem& item : items)
        for (const auto& [type, bytes] : item.types) {
            if (type == T::png || type == "image/png") png.push_back(&bytes);
            else if (T::isImage(type)) others.push_back(&bytes);
        }
    png.insert(png.end(), others.begin(), others.end());
    return png;
}

std::optional<std::string> ClipboardHistory::skipReason(const std::vector<std::string>& types,
                                                        const std::optional<std::string>& front,
                                                        const std::vector<std::string>& ignored) {
    namespace T = platform::PasteboardType;
    for (const std::string& type : types)
        if (type == T::concealed || type == T::transient || type == T::autoGenerated || type == T::onePassword)
            return L("パスワードなど、隠す印の付いたもの");
    if (front && platform::listsApp(ignored, *front))
        return L("覚えないアプリでコピーしたもの");
    return std::nullopt;
}

// Puts the item in front and takes out the older entries with the same digest: X, A, Y with a new
// A becomes A, X, Y. The new entry keeps its own id and time. The result is only computed here;
// record stores it and deletes files.
ClipboardHistory::Added ClipboardHistory::adding(const ClipItem& item, const std::vector<ClipItem>& list) {
    Added out;
    ClipItem add = item;
    std::vector<const ClipItem*> repeats;
    std::vector<bool> repeat(list.size(), false);
    for (std::size_t i = 0; i < list.size(); ++i)
        if (ClipItem::sameDigest(list[i].digest, item.digest)) {
            repeat[i] = true;
            repeats.push_back(&list[i]);
        }
    if (!repeats.empty() && repeats.front()->kind == ClipItem::Kind::image) add.image = repeats.front()->image;
    // A repeat that shares the kept file is not reported as dropped, or record would delete the
    // picture the front entry still names.
    for (const ClipItem* r : repeats)
        if (r->image != add.image) out.dropped.push_back(*r);
    out.list.reserve(list.size() + 1);
    out.list.push_back(std::move(add));
    for (std::size_t i = 0; i < list.size(); ++i)
        if (!repeat[i]) out.list.push_back(list[i]);
    return out;
}

ClipboardHistory::Pruned ClipboardHistory::pruned(const std::vector<ClipItem>& list, TimePoint now, std::int64_t days,
                                                  std::int64_t maxCount) {
    Pruned out;
    // With 7 days and now at 1000000 the cutoff is 1000000 - 604800 = 395200, and an entry from
    // exactly then stays. Entries that are too old do not use up maxCount, and as the list runs
    // newest first, the count limit drops the oldest.
    const double cutoff = now - static_cast<double>(days) * 86400.0;
    for (const ClipItem& item : list) {
        if (item.at >= cutoff && static_cast<std::int64_t>(out.kept.size()) < maxCount)
            out.kept.push_back(item);
        else
            out.removed.push_back(item);
    }
    return out;
}

// Changes the list in memory and removes pictures but does not save; after loadOnce the shorter
// list reaches the file with the next save.
void ClipboardHistory::prune() {
    Pruned p = pruned(items.get(), s_.scheduler.now(), settings->days, settings->maxCount);
    if (p.removed.empty()) return;
    items.set(std::move(p.kept));
    // The snapshot draws the user's history and must not take anything of it away.
    if (!snapshotMode()) removeImages(p.removed);
}

void ClipboardHistory::save() {
    if (snapshotMode()) return;
    // A save may be the first use of the history. Without this the list in memory, still empty,
    // would replace the stored one.
    loadOnce();
    try {
        ensureFolder(folder());
        // Has to come before the write, which would replace the unreadable file. If it throws,
        // nothing is written and the failure is only logged.
        if (damaged_) setAsideDamaged();
        writeFileAtomically(file(), ClipHistoryFile::encode(items.get()), 0600);
    } catch (const std::exception& e) {
        s_.log.write(std::string("Varnok: クリップボードの履歴を保存できませんでした: ") + e.what());
    }
}

void ClipboardHistory::setAsideDamaged() {
    fs::path aside = folder() / (std::string(fileName) + ".damaged");
    std::error_code ec;
    // The first free name is taken, ".damaged", then ".damaged-2", ".damaged-3", so an earlier
    // damaged file is not overwritten.
    for (int n = 2; fs::exists(aside, ec); ++n) aside = folder() / (std::string(fileName) + ".damaged-" + std::to_string(n));
    fs::rename(file(), aside, ec);
    // A rename that failed because the file is gone leaves nothing to keep, and saving goes on.
    // While the file is still there, the throw stops save before it writes over it.
    if (ec && fs::exists(file())) throw FileError(file().string() + ": " + ec.message());
    damaged_ = false;
    s_.log.write("Varnok: 読めないクリップボードの履歴を " + aside.filename().string() + " に残しました");
}

// Goes through imageURL, so entries without a plain picture name are passed over. A file that
// cannot be removed is left without a word.
void ClipboardHistory::removeImages(const std::vector<ClipItem>& list) {
    std::error_code ec;
    for (const ClipItem& item : list)
        if (const auto path = imageURL(item)) fs::remove(*path, ec);
}

void ClipboardHistory::ensureFolder(const fs::path& path) const {
    std::error_code ec;
    if (path.has_parent_path()) fs::create_directories(path.parent_path(), ec);
    // mkdir gives the folder mode 0700 from the start, so it is at no moment open to others. The
    // permissions call below narrows a folder that was there before.
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
        throw FileError(path.string() + ": " + std::strerror(errno));
    fs::permissions(path, fs::perms::owner_all, fs::perm_options::replace, ec);
}

// Takes a copy, because the caller's item may be an element of the very list replaced here, and
// its picture name is still needed afterwards.
void ClipboardHistory::deleteItem(ClipItem item) {
    loadOnce();
    std::vector<ClipItem> list = items.get();
    std::erase_if(list, [&](const ClipItem& x) { return x.id == item.id; });
    items.set(std::move(list));
    removeImages({item});
    save();
}

void ClipboardHistory::clearAll() {
    loadOnce();
    // Copied before the list is emptied, since the picture names are needed to remove the files.
    const std::vector<ClipItem> old = items.get();
    items.set({});
    removeImages(old);
    save();
}

std::optional<fs::path> ClipboardHistory::imageURL(const ClipItem& item) const {
    if (!item.image || !ClipItem::isPictureName(*item.image)) return std::nullopt;
    return imageFolder() / *item.image;
}

bool ClipboardHistory::put(const ClipItem& item) {
    if (item.kind == ClipItem::Kind::text) {
        s_.clipboard.clearContents();
        return s_.clipboard.setString(item.text);
    }
    const auto path = imageURL(item);
    if (!path) return false;
    // A link in the images folder would read a file elsewhere: only a plain file is put back.
    std::error_code ec;
    if (!fs::is_regular_file(fs::symlink_status(*path, ec))) return false;
    std::string bytes;
    try {
        bytes = readFile(*path);
    } catch (const FileError&) {
        return false;
    }
    // The picture is read and decoded before the clipboard is cleared, so a missing or broken file
    // returns false and leaves the present clipboard contents alone.
    if (!s_.images.decode(bytes)) return false;
    s_.clipboard.clearContents();
    return s_.clipboard.writeItems({platform::PasteboardItem{{{platform::PasteboardType::png, std::move(bytes)}}}});
}

} // namespace varnok
