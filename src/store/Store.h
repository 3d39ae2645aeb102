#pragma once
// Where the user's configuration lives (this Mac's local folder or a shared folder that a cloud drive
// keeps in step), and the reading and writing rules every configuration file follows: a cloud
// placeholder or an empty file is neither read nor overwritten, writes are pretty, sorted and atomic,
// and the conflict copies a cloud drive leaves are found and named.
//
// Mode, place and chosen folder live in the user defaults and are read afresh at every call, so a
// change in the sharing settings holds for the next file operation. Main thread.

#include "base/EnumCases.h"
#include "base/JsonFwd.h"
#include "base/Scheduler.h"
#include "platform/BundleInfo.h"
#include "platform/Platform.h"
#include "settings/LaunchEntry.h"

#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace varnok {

enum class SyncMode { local, dropbox };

template <>
struct EnumCases<SyncMode> {
    static constexpr std::array cases{
        std::pair{SyncMode::local, std::string_view("local")},
        std::pair{SyncMode::dropbox, std::string_view("dropbox")},
    };
};

enum class SharedPlace { local, iCloud, folder };

template <>
struct EnumCases<SharedPlace> {
    static constexpr std::array cases{
        std::pair{SharedPlace::local, std::string_view("local")},
        std::pair{SharedPlace::iCloud, std::string_view("iCloud")},
        std::pair{SharedPlace::folder, std::string_view("folder")},
    };
};

// For the sharing settings.
std::string label(SharedPlace place);

// An error with a domain and a code, as the platform reports them.
class StoreError : public std::runtime_error {
public:
    StoreError(std::string domain, int code, const std::string& description)
        : std::runtime_error(description), domain_(std::move(domain)), code_(code) {}
    const std::string& domain() const { return domain_; }
    int code() const { return code_; }

private:
    std::string domain_;
    int code_;
};

// The outcome of reading one configuration document.
template <class T>
struct Loaded {
    enum class Kind { none, loaded, failed };
    Kind kind = Kind::none;
    T value{};              // when loaded
    std::string message;    // when failed: for the user

    static Loaded none() { return {}; }
    static Loaded loaded(T v) { return {Kind::loaded, std::move(v), {}}; }
    static Loaded failed(std::string m) { return {Kind::failed, T{}, std::move(m)}; }
    bool isNone() const { return kind == Kind::none; }
    bool isLoaded() const { return kind == Kind::loaded; }
    bool isFailed() const { return kind == Kind::failed; }
    bool operator==(const Loaded&) const = default;
};

// What a reader of one kind of file says: the kind's name in messages ("ランチャー") and the message
// for a file that could not be read or decoded, given the reason.
struct DocumentKind {
    std::string name;
    std::function<std::string(const std::string& reason)> unreadable;
};

class Store {
public:
    // The bundle identifier the program ships with, for when the bundle reports none.
    static constexpr std::string_view ownBundleID = platform::kOwnBundleID;
    static constexpr const char* entriesFileName = "entries.json";
    static constexpr const char* rulesFileName = "remap-rules.json";
    using LoadResult = Loaded<std::vector<LaunchEntry>>;

    // Uses the environment, defaults, files, log and bundle services; throws std::invalid_argument
    // when one is missing. The services must outlive the store.
    explicit Store(const platform::Platform& platform);
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    // --- folders ---
    // "VARNOK_CONFIG_DIR", read at each call; an empty value counts as unset.
    std::optional<std::filesystem::path> testDir() const;
    // This Mac's folder: never shared. Worked out once; the one-time move of an old folder happens then.
    std::filesystem::path localFolder() const;
    // Moves the folder of an older version into place; true when it moved. Failures are only logged.
    bool moveLocalFolder(const std::filesystem::path& from, const std::filesystem::path& to, bool oldIsOthers) const;
    std::filesystem::path iCloudRoot() const;
    bool iCloudAvailable() const;
    // The shared folder, whatever the current place.
    std::filesystem::path dropboxFolder() const;
    std::filesystem::path folder() const { return folder(mode()); }
    std::filesystem::path folder(SyncMode mode) const;
    std::filesystem::path file() const { return file(mode()); }
    std::filesystem::path file(SyncMode mode) const { return folder(mode) / entriesFileName; }
    std::filesystem::path rulesFile() const { return rulesFile(mode()); }
    std::filesystem::path rulesFile(SyncMode mode) const { return folder(mode) / rulesFileName; }
    // The macro run log, beside "macros.json" in the current place; it may not exist yet.
    std::filesystem::path runLogFolder() const { return folder() / "マクロの記録"; }

    // --- mode and place, in the user defaults ---
    SyncMode mode() const;
    void setMode(SyncMode mode);
    bool modeIsSet() const;
    SharedPlace sharedPlace() const;
    void setSharedPlace(SharedPlace place);
    std::optional<std::filesystem::path> customFolder() const;
    void setCustomFolder(const std::optional<std::filesystem::path>& folder);
    SharedPlace currentPlace() const { return mode() == SyncMode::dropbox ? sharedPlace() : SharedPlace::local; }

    // --- the launcher file ---
    LoadResult load(const std::filesystem::path& file) const;
    LoadResult load() const { return load(file()); }
    // Throws StoreError when a stub is there, FileError, or the JSON library's error for text that
    // is not UTF-8; nothing is written then.
    void save(const std::vector<LaunchEntry>& entries, const std::filesystem::path& file) const;

    // --- any configuration file ---
    // A missing file is none, a stub fails with notHereMessage(kind.name), a file that does not read
    // or decode fails with kind.unreadable(reason).
    template <class T, class Decode>
    Loaded<T> loadDocument(const std::filesystem::path& file, const DocumentKind& kind, Decode decode) const;
    // Decoding with JsonTraits<T>; defined in store/StoreDocuments.h, so that only its callers pay
    // for the JSON library.
    template <class T>
    Loaded<T> loadDocument(const std::filesystem::path& file, const DocumentKind& kind) const;
    // The one way to write: refuses a stub, creates the folder, writes pretty sorted JSON atomically.
    void saveJson(const Json& document, const std::filesystem::path& file) const;
    // The same for a document already in the form encode() gives (a large list written directly).
    void saveEncoded(const std::string& text, const std::filesystem::path& file) const;
    // In store/StoreDocuments.h, as the one-argument loadDocument is.
    template <class T>
    void saveDocument(const T& value, const std::filesystem::path& file) const;
    // The bytes of a document as written: two-space pretty JSON, sorted keys, "/" escaped.
    static std::string encode(const Json& document);

    // --- cloud placeholders ---
    static std::filesystem::path placeholder(const std::filesystem::path& file);
    // A file is there, or its placeholder is (and its download was asked for).
    bool exists(const std::filesystem::path& file) const;
    // The placeholder is there; asks for the download as a side effect.
    bool isEvicted(const std::filesystem::path& file) const;
    // Evicted or empty: not yet arrived, so neither read nor written.
    bool isStub(const std::filesystem::path& file) const;
    bool isStub() const { return isStub(file()); }
    std::optional<TimePoint> modified(const std::filesystem::path& file) const;

    // --- conflict copies ---
    std::vector<std::string> conflictedCopies() const;
    static std::vector<std::string> conflictedCopies(const std::vector<std::string>& names);
    static std::string conflictNotice(const std::vector<std::string>& names);

    // --- messages ---
    static std::string notHereMessage(const std::string& kindName);
    static StoreError notHereWriteError();
    static std::string sharedName();
    static std::string sharedIn();

private:
    template <class T>
    static Loaded<T> failedWith(const DocumentKind& kind, const std::string& reason) {
        return Loaded<T>::failed(kind.unreadable ? kind.unreadable(reason) : reason);
    }
    // Asks whether the file has arrived; none when it is missing altogether, else whether it is a stub.
    std::optional<bool> arrival(const std::filesystem::path& file) const;
    std::string readDocument(const std::filesystem::path& file) const;
    std::filesystem::path computeLocalFolder() const;

    platform::Platform platform_;   // a copy of the bundle: the services outlive the store
    mutable std::once_flag localOnce_;
    mutable std::filesystem::path local_;
};

template <class T, class Decode>
Loaded<T> Store::loadDocument(const std::filesystem::path& file, const DocumentKind& kind, Decode decode) const {
    auto stub = arrival(file);
    if (!stub) return Loaded<T>::none();
    if (*stub) return Loaded<T>::failed(notHereMessage(kind.name));
    try {
        std::string text = readDocument(file);
        return Loaded<T>::loaded(decode(std::string_view(text)));
    } catch (const std::exception& e) {
        return failedWith<T>(kind, e.what());
    }
}

} // namespace varnok
