#include "platform/qt/DesktopUserDefaults.h"

#include "base/Files.h"
#include "base/Json.h"
#include "base/Scheduler.h"
#include "platform/SystemLog.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <system_error>
#include <utility>
#include <vector>

namespace varnok::platform {

namespace fs = std::filesystem;

namespace {

// The files on disk, shared with the writes on the background queue: one write at a time, and none
// older than the one written lands over it, file by file.
struct DiskFile {
    std::mutex mutex;
    std::uint64_t written = 0;                        // the newest generation of the domain file on disk
    std::map<std::string, std::uint64_t> valuesWritten;   // and of each value kept in a file of its own
};

// A data value this large lives in a file of its own beside the domain file, so that a change of a
// small value does not rewrite the caches, and a change of one cache not the others.
constexpr std::size_t kOwnFileSize = 64 * 1024;
constexpr std::string_view kDataOpen = R"({"$data":")";
constexpr std::string_view kDataClose = R"("})";

bool ownsFile(const Json& value) {
    if (!value.is_object() || value.size() != 1) return false;
    const auto it = value.begin();
    return it.key() == "$data" && it.value().is_string() && it.value().get_ref<const std::string&>().size() >= kOwnFileSize;
}

// The file name of a key: letters, digits, '-' and '_' as they are, every other byte as %XX.
std::string valueFileName(std::string_view key) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : key) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out + ".json";
}

// The key a file name stands for; none for a name valueFileName() does not make.
std::optional<std::string> keyOfValueFile(const std::string& name) {
    if (!name.ends_with(".json")) return std::nullopt;
    const std::string_view stem = std::string_view(name).substr(0, name.size() - 5);
    auto hex = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    std::string key;
    for (std::size_t i = 0; i < stem.size(); ++i) {
        if (stem[i] != '%') {
            key += stem[i];
        } else if (i + 2 < stem.size() && hex(stem[i + 1]) >= 0 && hex(stem[i + 2]) >= 0) {
            key += static_cast<char>(hex(stem[i + 1]) * 16 + hex(stem[i + 2]));
            i += 2;
        } else {
            return std::nullopt;
        }
    }
    if (key.empty() || valueFileName(key) != name) return std::nullopt;
    return key;
}

// A value file holds exactly {"$data":"<base64>"}: read without the JSON library, which a file of
// tens of megabytes would only slow down. None when the text is anything else.
std::optional<Json> readValueText(std::string_view text) {
    if (text.size() < kDataOpen.size() + kDataClose.size() || !text.starts_with(kDataOpen) || !text.ends_with(kDataClose))
        return std::nullopt;
    const std::string_view body = text.substr(kDataOpen.size(), text.size() - kDataOpen.size() - kDataClose.size());
    for (char c : body)
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/' || c == '='))
            return std::nullopt;
    Json value = Json::object();
    value["$data"] = std::string(body);
    return value;
}

std::optional<std::string> writeValueFile(const fs::path& folder, const fs::path& file, const Json* value) {
    try {
        if (!value) {
            std::error_code ec;
            fs::remove(file, ec);
            if (ec) return file.string() + ": " + ec.message();
            return std::nullopt;
        }
        std::error_code ec;
        if (!fs::exists(folder, ec)) {
            fs::create_directories(folder, ec);
            fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace, ec);
        }
        const std::string& body = value->begin().value().get_ref<const std::string&>();
        std::string text;
        text.reserve(kDataOpen.size() + body.size() + kDataClose.size());
        text.append(kDataOpen).append(body).append(kDataClose);
        writeFileAtomically(file, text, 0600, 0700);
    } catch (const std::exception& e) {
        return std::string(e.what());
    }
    return std::nullopt;
}

// Creates the folder and replaces the file; the failure's message, none when written.
std::optional<std::string> writeValues(const fs::path& folder, const fs::path& file, const Json& doc) {
    try {
        std::error_code ec;
        if (!fs::exists(folder, ec)) {
            fs::create_directories(folder, ec);
            fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace, ec);
        }
        // Compact: the rules cache alone is most of the file, and nobody reads it by eye.
        writeFileAtomically(file, dumpJson(doc), 0600, 0700);
    } catch (const std::exception& e) {
        return std::string(e.what());
    }
    return std::nullopt;
}

constexpr const char* kWriteQueue = "defaults-write";

} // namespace

class DefaultsFile : public std::enable_shared_from_this<DefaultsFile> {
public:
    DefaultsFile(fs::path folder, fs::path file, SystemLog& log) : folder(std::move(folder)), file(std::move(file)), log(&log) {}
    DefaultsFile(const DefaultsFile&) = delete;
    DefaultsFile& operator=(const DefaultsFile&) = delete;
    ~DefaultsFile() { write(); }

    void open();
    // The values in files of their own, and those of a file written before there were any moved
    // out to theirs (at the next write; the domain file keeps them until then).
    void openValueFiles();
    void changed();
    // Now, on this thread: what changed, and what is still on its way to the file.
    void write();
    // At the end of a turn: the values as they are, encoded and written on the background queue,
    // since the caches in them run to megabytes.
    void writeLater();

    fs::path folder;
    fs::path file;
    SystemLog* log;
    Scheduler* scheduler = nullptr;
    bool writable = true;
    bool warnedReadOnly = false;
    bool dirty = false;
    bool writePosted = false;
    // A write is on the queue: the next waits until it lands and takes all that changed meanwhile,
    // so that changes coming faster than the disk takes them pile up no writes (each holding
    // megabytes) behind it.
    bool writing = false;
    std::optional<fs::path> damagedCopy;
    std::map<std::string, Json, std::less<>> values;
    // The large values, each in a file of its own; shared with the writes on their way.
    std::map<std::string, std::shared_ptr<const Json>, std::less<>> own;
    fs::path ownFolder;
    bool mainDirty = false;                 // the domain file must be written
    std::set<std::string> ownDirty;         // these keys' files must be written (or removed)
    std::set<std::string, std::less<>> unreadOwn;   // files that exist but did not read: never written over
    std::shared_ptr<DiskFile> disk = std::make_shared<DiskFile>();
    std::uint64_t issued = 0;   // generations handed to a write
    std::uint64_t landed = 0;   // the newest generation known to have finished

    const Json* find(std::string_view key) const;
    // compare: an equal value writes nothing (false: the caller knows it differs).
    void store(const std::string& key, Json value, bool compare = true);
    void erase(std::string_view key);
    // A value of a file of its own runs to megabytes, and freeing it gives its pages back to the
    // system: milliseconds, which the next write spends on its queue, not the main thread.
    void letGo(std::shared_ptr<const Json> value);

private:
    std::vector<std::shared_ptr<const Json>> retired_;   // let go of, for the next write to free

    // What one write puts on disk: the domain file when it changed, and the value files that did.
    struct Part {
        bool domainFile = false;
        std::string key;                     // else the value's key
        std::uint64_t generation = 0;
        std::shared_ptr<const Json> value;   // the domain file's document, or the value; none: its file goes
    };
    // The parts still to write, with the generation they are written as.
    std::vector<Part> takeParts();
    static std::optional<std::string> writeParts(DiskFile& disk, const fs::path& folder, const fs::path& file,
                                                 const fs::path& ownFolder, const std::vector<Part>& parts);
    bool beginWrite();
    Json document() const;
    void report(const std::optional<std::string>& error);
    // The newest part of each file handed to a write, until known on disk: what a write now must
    // still put there.
    std::optional<Part> domainOnItsWay_;
    std::map<std::string, Part> valuesOnTheirWay_;
};

namespace {

// The open domain files of the process, by path; a file's entry lives as long as a handle on it.
std::map<fs::path, std::weak_ptr<DefaultsFile>>& openFiles() {
    static std::map<fs::path, std::weak_ptr<DefaultsFile>> files;
    return files;
}

fs::path fileKey(const fs::path& file) {
    std::error_code ec;
    fs::path absolute = fs::absolute(file, ec);
    return (ec ? file : absolute).lexically_normal();
}

} // namespace

void DefaultsFile::open() {
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(file, ec))) return;
    std::string text;
    try {
        if (!fs::is_regular_file(file, ec)) throw FileError(file.string() + ": not a file");
        text = readFile(file);
    } catch (const FileError& e) {
        writable = false;
        log->write(std::string("Varnok: 設定ファイルを読めないため、変更は保存しません: ") + e.what());
        return;
    }
    try {
        Json doc = parseJson(text);
        if (!doc.is_object()) throw JsonError({}, "expected an object");
        for (auto& [key, value] : doc.items()) values.emplace(key, std::move(value));
        return;
    } catch (const JsonError& e) {
        // Keep the damaged file for the user; start afresh beside it.
        fs::path aside = file;
        aside += ".damaged";
        for (int n = 2; fs::exists(fs::symlink_status(aside, ec)); ++n) {
            aside = file;
            aside += ".damaged-" + std::to_string(n);
        }
        fs::rename(file, aside, ec);
        if (ec) {
            writable = false;
            log->write("Varnok: 壊れた設定ファイルを退避できませんでした: " + file.string() + ": " + ec.message());
        } else {
            damagedCopy = aside;
            log->write("Varnok: 壊れた設定ファイルを " + aside.string() + " に退避しました (" + e.what() + ")");
        }
    }
}

void DefaultsFile::changed() {
    dirty = true;
    if (!scheduler) return write();
    if (writePosted) return;
    writePosted = true;
    scheduler->post([weak = weak_from_this()] {
        if (auto self = weak.lock()) {
            self->writePosted = false;
            self->writeLater();
        }
    });
}

bool DefaultsFile::beginWrite() {
    dirty = false;
    if (writable) return true;
    if (!warnedReadOnly) log->write("Varnok: 設定ファイルを読めなかったため、変更を保存しません: " + file.string());
    warnedReadOnly = true;
    return false;
}

Json DefaultsFile::document() const {
    Json doc = Json::object();
    for (const auto& [k, v] : values) doc[k] = v;
    return doc;
}

void DefaultsFile::report(const std::optional<std::string>& error) {
    if (error) log->write("Varnok: 設定を保存できませんでした: " + *error);
}

void DefaultsFile::openValueFiles() {
    ownFolder = folder / (file.stem().string() + ".values");
    std::error_code ec;
    if (fs::is_directory(ownFolder, ec)) {
        for (const auto& entry : fs::directory_iterator(ownFolder, ec)) {
            const auto key = keyOfValueFile(entry.path().filename().string());
            if (!key) continue;   // not one of ours: left alone
            std::optional<Json> value;
            try {
                if (!entry.is_regular_file(ec)) throw FileError(entry.path().string() + ": not a file");
                value = readValueText(readFile(entry.path()));
            } catch (const FileError& e) {
                unreadOwn.insert(*key);
                log->write(std::string("Varnok: 設定ファイルを読めないため、その値は保存しません: ") + e.what());
                continue;
            }
            if (!value) {
                fs::path aside = entry.path();
                aside += ".damaged";
                for (int n = 2; fs::exists(fs::symlink_status(aside, ec)); ++n) {
                    aside = entry.path();
                    aside += ".damaged-" + std::to_string(n);
                }
                std::error_code moved;
                fs::rename(entry.path(), aside, moved);
                if (moved) unreadOwn.insert(*key);
                log->write("Varnok: 壊れた設定ファイルを " + aside.string() + " に退避しました");
                continue;
            }
            // Both hold it only after a write cut short between the two: the domain file's wins.
            if (values.contains(*key)) {
                ownDirty.insert(*key);
                continue;
            }
            own.emplace(*key, std::make_shared<const Json>(std::move(*value)));
        }
    }
    for (auto it = values.begin(); it != values.end();) {
        if (!ownsFile(it->second) || unreadOwn.contains(it->first)) {
            ++it;
            continue;
        }
        ownDirty.insert(it->first);
        own[it->first] = std::make_shared<const Json>(std::move(it->second));
        it = values.erase(it);
        mainDirty = true;
    }
    if (mainDirty || !ownDirty.empty()) changed();
}

const Json* DefaultsFile::find(std::string_view key) const {
    if (auto it = values.find(key); it != values.end()) return &it->second;
    if (auto it = own.find(key); it != own.end()) return it->second.get();
    return nullptr;
}

void DefaultsFile::store(const std::string& key, Json value, bool compare) {
    // The same value again (a window placed where it was) writes nothing.
    if (ownsFile(value)) {
        auto it = own.find(key);
        if (compare && it != own.end() && *it->second == value) return;
        auto now = std::make_shared<const Json>(std::move(value));
        if (it == own.end()) own.emplace(key, std::move(now));
        else letGo(std::exchange(it->second, std::move(now)));
        ownDirty.insert(key);
        if (values.erase(key)) mainDirty = true;
    } else {
        auto [at, added] = values.try_emplace(key, nullptr);
        if (compare && !added && at->second == value) return;
        at->second = std::move(value);
        mainDirty = true;
        if (own.erase(key)) ownDirty.insert(key);
    }
    changed();
}

void DefaultsFile::letGo(std::shared_ptr<const Json> value) {
    if (value) retired_.push_back(std::move(value));
}

void DefaultsFile::erase(std::string_view key) {
    bool gone = false;
    if (auto it = values.find(key); it != values.end()) {
        values.erase(it);
        mainDirty = gone = true;
    }
    if (auto it = own.find(key); it != own.end()) {
        ownDirty.insert(it->first);
        letGo(std::move(it->second));
        own.erase(it);
        gone = true;
    }
    if (gone) changed();
}

std::vector<DefaultsFile::Part> DefaultsFile::takeParts() {
    const std::uint64_t generation = ++issued;
    std::vector<Part> parts;
    if (mainDirty) parts.push_back(Part{true, {}, generation, std::make_shared<const Json>(document())});
    for (const std::string& key : ownDirty) {
        if (unreadOwn.contains(key)) continue;
        auto it = own.find(key);
        parts.push_back(Part{false, key, generation, it == own.end() ? nullptr : it->second});
    }
    mainDirty = false;
    ownDirty.clear();
    for (const Part& p : parts) {
        if (p.domainFile) domainOnItsWay_ = p;
        else letGo(std::exchange(valuesOnTheirWay_[p.key], p).value);
    }
    return parts;
}

// New and changed value files first, then the domain file, then the files of values gone or moved
// back into it: a write cut short anywhere leaves every value in one file or the other.
std::optional<std::string> DefaultsFile::writeParts(DiskFile& disk, const fs::path& folder, const fs::path& file,
                                                    const fs::path& ownFolder, const std::vector<Part>& parts) {
    std::optional<std::string> error;
    const std::lock_guard<std::mutex> lock(disk.mutex);
    auto writeValuePart = [&](const Part& p) {
        std::uint64_t& written = disk.valuesWritten[p.key];
        if (written >= p.generation) return;
        written = p.generation;
        if (auto e = writeValueFile(ownFolder, ownFolder / valueFileName(p.key), p.value.get())) error = e;
    };
    for (const Part& p : parts)
        if (!p.domainFile && p.value) writeValuePart(p);
    bool domainWritten = true;
    for (const Part& p : parts) {
        if (!p.domainFile || disk.written >= p.generation) continue;
        disk.written = p.generation;
        if (auto e = writeValues(folder, file, *p.value)) {
            error = e;
            domainWritten = false;
        }
    }
    // A domain file that did not land may still lack the value: its own file stays.
    if (domainWritten)
        for (const Part& p : parts)
            if (!p.domainFile && !p.value) writeValuePart(p);
    return error;
}

void DefaultsFile::write() {
    if (!dirty && landed >= issued) return;
    if (!beginWrite()) return;
    takeParts();
    // What is still on its way too: the write now lands after it or in its place.
    std::vector<Part> parts;
    if (domainOnItsWay_) parts.push_back(*domainOnItsWay_);
    for (const auto& [key, part] : valuesOnTheirWay_) parts.push_back(part);
    const std::optional<std::string> error = writeParts(*disk, folder, file, ownFolder, parts);
    domainOnItsWay_.reset();
    valuesOnTheirWay_.clear();
    retired_.clear();
    landed = issued;
    report(error);
}

void DefaultsFile::writeLater() {
    if (!dirty || writing) return;
    if (!beginWrite()) return;
    writing = true;
    auto parts = std::make_shared<const std::vector<Part>>(takeParts());
    const std::uint64_t generation = issued;
    auto error = std::make_shared<std::optional<std::string>>();
    scheduler->background(
        kWriteQueue,
        [disk = disk, folder = folder, file = file, ownFolder = ownFolder, parts, error,
         retired = std::exchange(retired_, {})]() mutable {
            *error = writeParts(*disk, folder, file, ownFolder, *parts);
            // Freed here, before the landing is told.
            retired.clear();
            parts.reset();
        },
        [weak = weak_from_this(), generation, error] {
            auto self = weak.lock();
            if (!self) return;
            self->writing = false;
            self->landed = std::max(self->landed, generation);
            if (self->domainOnItsWay_ && self->domainOnItsWay_->generation <= generation) self->domainOnItsWay_.reset();
            std::erase_if(self->valuesOnTheirWay_, [&](auto& kv) {
                if (kv.second.generation > generation) return false;
                // The write let go of its own holds: a value held once more is still the newest.
                if (kv.second.value.use_count() == 1) self->letGo(std::move(kv.second.value));
                return true;
            });
            self->report(*error);
            self->writeLater();
            // What the landing let go of, when no write follows to take it.
            if (!self->writing && !self->retired_.empty())
                self->scheduler->background(kWriteQueue, [retired = std::exchange(self->retired_, {})]() mutable { retired.clear(); }, {});
        });
}

DesktopUserDefaults::DesktopUserDefaults(fs::path folder, std::string domain, std::string ownDomain, SystemLog& log)
    : folder_(std::move(folder)), ownDomain_(std::move(ownDomain)), log_(&log) {
    const fs::path file = folder_ / (domain + ".json");
    auto& files = openFiles();
    const fs::path key = fileKey(file);
    if (auto it = files.find(key); it != files.end()) domain_ = it->second.lock();
    if (!domain_) {
        domain_ = std::make_shared<DefaultsFile>(folder_, file, log);
        domain_->open();
        domain_->openValueFiles();
        files[key] = domain_;
    }
}

DesktopUserDefaults::~DesktopUserDefaults() {
    const fs::path key = fileKey(domain_->file);
    domain_.reset();
    auto& files = openFiles();
    if (auto it = files.find(key); it != files.end() && it->second.expired()) files.erase(it);
}

bool DesktopUserDefaults::isDomainName(const std::string& name) {
    if (name.empty() || name.front() == '.' || name.size() > 200) return false;
    for (char c : name)
        if (c == '/' || c == '\\' || c == '\0' || c == '\n') return false;
    return true;
}

std::unique_ptr<UserDefaults> DesktopUserDefaults::suite(const std::string& name) const {
    if (name == ownDomain_ || !isDomainName(name)) return nullptr;
    auto other = std::make_unique<DesktopUserDefaults>(folder_, name, ownDomain_, *log_);
    if (scheduler_) other->coalesceOn(*scheduler_);
    return other;
}

std::optional<fs::path> DesktopUserDefaults::damagedCopy() const { return domain_->damagedCopy; }

void DesktopUserDefaults::coalesceOn(Scheduler& scheduler) {
    scheduler_ = &scheduler;
    // A write on another scheduler's queue is not waited for: that queue may be gone with it.
    if (domain_->scheduler != &scheduler) domain_->writing = false;
    domain_->scheduler = &scheduler;
}

void DesktopUserDefaults::flush() { domain_->write(); }

void DesktopUserDefaults::flushAll() {
    for (auto& [key, weak] : openFiles())
        if (auto file = weak.lock()) file->write();
}

const fs::path& DesktopUserDefaults::file() const { return domain_->file; }

bool DesktopUserDefaults::writable() const { return domain_->writable; }

const Json* DesktopUserDefaults::find(std::string_view key) const { return domain_->find(key); }

void DesktopUserDefaults::store(const std::string& key, Json value) { domain_->store(key, std::move(value)); }
void DesktopUserDefaults::replace(const std::string& key, Json value) { domain_->store(key, std::move(value), false); }

void DesktopUserDefaults::erase(const std::string& key) { domain_->erase(key); }

std::vector<std::string> DesktopUserDefaults::storedKeys() const {
    std::vector<std::string> out;
    for (const auto& [k, _] : domain_->values) out.push_back(k);
    for (const auto& [k, _] : domain_->own) out.push_back(k);
    std::sort(out.begin(), out.end());
    return out;
}

} // namespace varnok::platform
