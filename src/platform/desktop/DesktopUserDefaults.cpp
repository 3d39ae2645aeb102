#include "platform/desktop/DesktopUserDefaults.h"

#include "base/Files.h"
#include "base/Json.h"
#include "base/Scheduler.h"
#include "platform/SystemLog.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <mutex>
#include <system_error>

namespace varnok::platform {

namespace fs = std::filesystem;

namespace {

// The file on disk, shared with the writes on the background queue: one write at a time, and none
// older than the one written lands over it.
struct DiskFile {
    std::mutex mutex;
    std::uint64_t written = 0;   // the newest generation on disk
};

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
    std::optional<fs::path> damagedCopy;
    std::map<std::string, Json, std::less<>> values;
    std::shared_ptr<DiskFile> disk = std::make_shared<DiskFile>();
    std::uint64_t issued = 0;   // generations handed to a write
    std::uint64_t landed = 0;   // the newest generation known to have finished

private:
    bool beginWrite();
    Json document() const;
    void report(const std::optional<std::string>& error);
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

void DefaultsFile::write() {
    if (!dirty && landed >= issued) return;
    if (!dirty) {
        // A write on its way may have landed without its answer yet: then nothing is left to write.
        const std::lock_guard<std::mutex> lock(disk->mutex);
        if (disk->written >= issued) return;
    }
    if (!beginWrite()) return;
    const std::uint64_t generation = ++issued;
    const Json doc = document();
    std::optional<std::string> error;
    {
        // After the write that runs; a queued older one then finds itself overtaken.
        const std::lock_guard<std::mutex> lock(disk->mutex);
        disk->written = generation;
        error = writeValues(folder, file, doc);
    }
    landed = generation;
    report(error);
}

void DefaultsFile::writeLater() {
    if (!dirty) return;
    if (!beginWrite()) return;
    const std::uint64_t generation = ++issued;
    auto doc = std::make_shared<const Json>(document());
    auto error = std::make_shared<std::optional<std::string>>();
    scheduler->background(
        kWriteQueue,
        [disk = disk, folder = folder, file = file, doc, generation, error] {
            const std::lock_guard<std::mutex> lock(disk->mutex);
            if (disk->written >= generation) return;
            *error = writeValues(folder, file, *doc);
            disk->written = generation;
        },
        [weak = weak_from_this(), generation, error] {
            auto self = weak.lock();
            if (!self) return;
            self->landed = std::max(self->landed, generation);
            self->report(*error);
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
    domain_->scheduler = &scheduler;
}

void DesktopUserDefaults::flush() { domain_->write(); }

void DesktopUserDefaults::flushAll() {
    for (auto& [key, weak] : openFiles())
        if (auto file = weak.lock()) file->write();
}

const fs::path& DesktopUserDefaults::file() const { return domain_->file; }

bool DesktopUserDefaults::writable() const { return domain_->writable; }

const Json* DesktopUserDefaults::find(std::string_view key) const {
    auto it = domain_->values.find(key);
    return it == domain_->values.end() ? nullptr : &it->second;
}

void DesktopUserDefaults::store(const std::string& key, Json value) {
    // The same value again (a window placed where it was) writes nothing: the file holds megabytes.
    auto [at, added] = domain_->values.try_emplace(key, nullptr);
    if (!added && at->second == value) return;
    at->second = std::move(value);
    domain_->changed();
}

void DesktopUserDefaults::erase(const std::string& key) {
    if (domain_->values.erase(key) == 0) return;
    domain_->changed();
}

std::vector<std::string> DesktopUserDefaults::storedKeys() const {
    std::vector<std::string> out;
    for (const auto& [k, _] : domain_->values) out.push_back(k);
    return out;
}

} // namespace varnok::platform
