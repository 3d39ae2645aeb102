#pragma once
// Typed per-domain settings. A value of another type than the one asked for reads as missing: it is
// never converted, so a damaged or foreign entry cannot turn into a surprising setting.

#include "base/JsonFwd.h"

#include <concepts>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace varnok::platform {

class UserDefaults {
public:
    virtual ~UserDefaults() = default;

    std::optional<bool> boolValue(std::string_view key) const;
    std::optional<std::int64_t> integer(std::string_view key) const;
    std::optional<double> doubleValue(std::string_view key) const;
    std::optional<std::string> string(std::string_view key) const;
    std::optional<std::vector<std::string>> stringArray(std::string_view key) const;
    // A JSON object (a property-list dictionary).
    std::optional<Json> dictionary(std::string_view key) const;
    // Raw bytes.
    std::optional<std::string> data(std::string_view key) const;
    // A data value's stored text (its base64), valid until the next change: a fingerprint of it
    // costs no decoding.
    std::optional<std::string_view> storedData(std::string_view key) const;
    bool has(std::string_view key) const;
    std::vector<std::string> keys() const;

    void set(const std::string& key, bool value);
    template <std::integral I>
        requires(!std::same_as<I, bool>)
    void set(const std::string& key, I value) { setInteger(key, static_cast<std::int64_t>(value)); }
    void set(const std::string& key, double value);
    void set(const std::string& key, const std::string& value);
    void set(const std::string& key, const char* value) { set(key, std::string(value)); }
    void set(const std::string& key, const std::vector<std::string>& value);
    // Throws std::invalid_argument when value is not an object.
    void setDictionary(const std::string& key, const Json& value);
    void setData(const std::string& key, std::string_view bytes);
    // Data already in its stored form (encodeData's, which may run on any thread: the caches run to
    // megabytes). Throws std::invalid_argument for anything else.
    void setStoredData(const std::string& key, Json stored);
    // The same for a value that its caller knows to differ from the stored one (a cache after a
    // change): the two are not compared, which for megabytes costs more than the edit did.
    void replaceStoredData(const std::string& key, Json stored);
    void remove(const std::string& key);

    // Another domain, as a suite of the platform's defaults; none for the program's own domain, which
    // the standard defaults already are, and for a name that cannot name a domain.
    virtual std::unique_ptr<UserDefaults> suite(const std::string& name) const = 0;

    // Where the stored values went when they were found damaged at opening, and the values start
    // empty; none when they read.
    virtual std::optional<std::filesystem::path> damagedCopy() const { return std::nullopt; }

    // The stored form of every value: bool, integer, float, string and array of strings as
    // themselves, dictionaries as objects, bytes as {"$data": base64}. Backends keep this form.
    static Json encodeData(std::string_view bytes);
    static Json encodeDictionary(const Json& object);

protected:
    virtual const Json* find(std::string_view key) const = 0;
    virtual void store(const std::string& key, Json value) = 0;
    virtual void replace(const std::string& key, Json value);
    virtual void erase(const std::string& key) = 0;
    virtual std::vector<std::string> storedKeys() const = 0;

private:
    void setInteger(const std::string& key, std::int64_t value);
};

} // namespace varnok::platform
