/*
 * Keeps a small record in the user defaults that ties a cached value to the file it came from, by
 * path, modification time and the cache's fingerprint. holds() checks the stored record, write()
 * replaces it and drop() removes it; all three keep noted_ in step.
 */
#include "store/CacheNote.h"

#include "base/Fingerprint.h"
#include "base/Json.h"
#include "platform/UserDefaults.h"

namespace varnok {

// Any tag name is accepted, but another shape gives no fingerprint.
std::optional<std::string> CacheNote::storedFingerprint(const Json& stored) {
    // The stored form is one tagged member holding the base64 text, which storedData reads.
    if (!stored.is_object() || stored.size() != 1 || !stored.begin().value().is_string()) return std::nullopt;
    return fingerprint(stored.begin().value().get_ref<const std::string&>());
}

// A fingerprint already at hand saves reading the cache back.
std::optional<std::string> CacheNote::cacheFingerprint() const {
    if (storedPrint_) return storedPrint_;
    const auto stored = defaults_.storedData(cacheKey_);
    if (!stored) return std::nullopt;
    return fingerprint(*stored);
}

bool CacheNote::holds(const std::filesystem::path& file, std::optional<TimePoint> modified) {
    if (!modified) return false;
    const auto note = defaults_.dictionary(noteKey_);
    if (!note) return false;
    const auto named = note->find("file");
    const auto at = note->find("modified");
    const auto cache = note->find("cache");
    if (named == note->end() || !named->is_string() || at == note->end() || !at->is_number() || cache == note->end() ||
        !cache->is_string())
        return false;
    if (named->get<std::string>() != file.string() || at->get<double>() != *modified) return false;
    // A missing cache gives an empty optional, which equals no string, so the note fails.
    if (cacheFingerprint() != cache->get<std::string>()) return false;
    noted_ = {file, *modified};
    return true;
}

void CacheNote::write(const std::filesystem::path& file, std::optional<TimePoint> modified) {
    if (!modified || says(file, modified)) return;
    const auto print = cacheFingerprint();
    if (!print) return;
    try {
        defaults_.setDictionary(noteKey_, Json{{"file", file.string()}, {"modified", *modified}, {"cache", *print}});
    } catch (const std::exception&) {
        return;   // no note: the next start reads the file
    }
    noted_ = {file, *modified};
    // Lets the next drop() remove the new note.
    dropped_ = false;
}

void CacheNote::drop() {
    noted_.reset();
    // Repeated drops leave the defaults untouched until another note is written.
    if (dropped_) return;
    defaults_.remove(noteKey_);
    dropped_ = true;
}

} // namespace varnok
