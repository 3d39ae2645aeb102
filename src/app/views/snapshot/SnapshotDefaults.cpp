/*
 * Copies the real defaults into a map of JSON values, then serves reads and writes from that map
 * through find(), store(), erase() and storedKeys(). Nothing is written back, and a named suite is
 * handed out as a separate copy of the same kind.
 */
#include "app/views/snapshot/SnapshotDefaults.h"

#include "base/Json.h"

namespace varnok {

SnapshotDefaults::~SnapshotDefaults() = default;

// The real defaults must outlive this object, since suite() asks them again later. A key that no
// getter answers for is left out.
SnapshotDefaults::SnapshotDefaults(const platform::UserDefaults& real) : real_(&real) {
    for (const std::string& key : real.keys()) {
        // Each getter answers only for its own stored type; bytes before dictionaries, which they resemble.
        if (auto b = real.boolValue(key)) values_[key] = *b;
        else if (auto i = real.integer(key)) values_[key] = *i;
        else if (auto d = real.doubleValue(key)) values_[key] = *d;
        else if (auto s = real.string(key)) values_[key] = *s;
        else if (auto a = real.stringArray(key)) values_[key] = *a;
        else if (auto bytes = real.data(key)) values_[key] = encodeData(*bytes);
        else if (auto o = real.dictionary(key)) values_[key] = encodeDictionary(*o);
    }
}

std::unique_ptr<platform::UserDefaults> SnapshotDefaults::suite(const std::string& name) const {
    if (!real_) return nullptr;
    auto other = real_->suite(name);
    if (!other) return nullptr;
    // Copied at once, so the real suite can go.
    auto copy = std::unique_ptr<SnapshotDefaults>(new SnapshotDefaults(*other));
    // The constructor kept the address of *other, which is destroyed on return; with the pointer
    // cleared, the copy's own suite() gives null instead of following it.
    copy->real_ = nullptr;
    return copy;
}

const Json* SnapshotDefaults::find(std::string_view key) const {
    // The map's std::less<> allows the search by string_view without building a string.
    auto it = values_.find(key);
    return it == values_.end() ? nullptr : &it->second;
}

void SnapshotDefaults::store(const std::string& key, Json value) { values_[key] = std::move(value); }

void SnapshotDefaults::erase(const std::string& key) { values_.erase(key); }

std::vector<std::string> SnapshotDefaults::storedKeys() const {
    std::vector<std::string> out;
    for (const auto& [key, value] : values_) out.push_back(key);
    return out;
}

} // namespace varnok
