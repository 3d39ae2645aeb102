#pragma once
// A note in the user defaults that a list's cache there is its file's content as the file stood at
// one modification time, so that a later start keeps the list it took from the cache and reads the
// file only when the file changed since. The note names the cache by a fingerprint of its stored
// text: a cache that changed behind it (another build, a failed write) is never taken for the file.

#include "base/JsonFwd.h"
#include "base/Scheduler.h"

#include <filesystem>
#include <optional>
#include <string>
#include <utility>

namespace varnok {

namespace platform { class UserDefaults; }

class CacheNote {
public:
    CacheNote(platform::UserDefaults& defaults, std::string noteKey, std::string cacheKey)
        : defaults_(defaults), noteKey_(std::move(noteKey)), cacheKey_(std::move(cacheKey)) {}

    // The note names this file at this modification time and the cache stored now.
    bool holds(const std::filesystem::path& file, std::optional<TimePoint> modified);
    // This run noted, or found noted, file's content at modified.
    bool says(const std::filesystem::path& file, std::optional<TimePoint> modified) const {
        return modified && noted_ && noted_->first == file && noted_->second == *modified;
    }
    // The cache stored now is file's content at modified; written once for the same file and time.
    void write(const std::filesystem::path& file, std::optional<TimePoint> modified);
    // The cache changed, or may have.
    void drop();
    // The cache just stored has this fingerprint (storedFingerprint's, taken where it was encoded),
    // so that a note written while it stays stored does not read it back.
    void stored(std::string print) { storedPrint_ = std::move(print); }
    // The cache stored now is no longer the one last told to stored().
    void replaced() { storedPrint_.reset(); }
    // The fingerprint a cache in its stored form (UserDefaults::encodeData's) is noted by.
    static std::optional<std::string> storedFingerprint(const Json& stored);

private:
    std::optional<std::string> cacheFingerprint() const;

    platform::UserDefaults& defaults_;
    std::string noteKey_;
    std::string cacheKey_;
    std::optional<std::pair<std::filesystem::path, TimePoint>> noted_;
    std::optional<std::string> storedPrint_;
    bool dropped_ = false;
};

} // namespace varnok
