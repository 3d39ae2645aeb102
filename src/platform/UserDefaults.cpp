#include "platform/UserDefaults.h"

#include "base/Json.h"

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <stdexcept>

namespace varnok::platform {

namespace {

constexpr std::string_view kDataTag = "$data";
constexpr std::string_view kDictTag = "$dict";
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The two characters of every twelve bits: half the lookups of one character at a time.
constexpr std::array<std::array<char, 2>, 4096> kPairs = [] {
    std::array<std::array<char, 2>, 4096> pairs{};
    for (std::size_t n = 0; n < pairs.size(); ++n) pairs[n] = {kAlphabet[n >> 6], kAlphabet[n & 63]};
    return pairs;
}();

std::string base64(std::string_view bytes) {
    // Written in place: the macros cache runs to megabytes and is stored on every keystroke.
    std::string out((bytes.size() + 2) / 3 * 4, '=');
    char* o = out.data();
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
    std::size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3, o += 4) {
        const std::uint32_t n = (std::uint32_t(b[i]) << 16) | (std::uint32_t(b[i + 1]) << 8) | b[i + 2];
        std::memcpy(o, kPairs[n >> 12].data(), 2);
        std::memcpy(o + 2, kPairs[n & 0xFFF].data(), 2);
    }
    if (i < bytes.size()) {
        std::uint32_t n = std::uint32_t(b[i]) << 16;
        if (i + 1 < bytes.size()) n |= std::uint32_t(b[i + 1]) << 8;
        o[0] = kAlphabet[(n >> 18) & 63];
        o[1] = kAlphabet[(n >> 12) & 63];
        if (i + 1 < bytes.size()) o[2] = kAlphabet[(n >> 6) & 63];
    }
    return out;
}

// Per position in a group of four, each character's six bits already where they stand in the
// group's three bytes read as a little-endian word (byte 0 lowest); a character outside the
// alphabet sets the top byte, so that one test finds it in any position.
constexpr std::uint32_t kBad = 0xFF000000;
constexpr std::uint32_t inBytes(std::uint32_t bits24) {
    // From the group's 24 bits, first byte highest, to the bytes in memory order.
    return (bits24 >> 16 & 0xFF) | (bits24 & 0xFF00) | (bits24 & 0xFF) << 16;
}
constexpr std::array<std::array<std::uint32_t, 256>, 4> kDecode = [] {
    std::array<std::array<std::uint32_t, 256>, 4> tables{};
    for (std::size_t at = 0; at < 4; ++at) {
        tables[at].fill(kBad);
        for (std::uint32_t k = 0; k < 64; ++k)
            tables[at][static_cast<std::uint8_t>(kAlphabet[k])] = inBytes(k << (18 - 6 * at));
    }
    return tables;
}();

// Written in place, as base64() is: the caches run to megabytes.
std::optional<std::string> unbase64(std::string_view text) {
    if (text.size() % 4 != 0) return std::nullopt;
    if (text.empty()) return std::string();
    // Padding only ends the last group, after at least two characters.
    const auto* last = reinterpret_cast<const unsigned char*>(text.data() + text.size() - 4);
    std::size_t pad = 0;
    if (last[3] == '=') pad = last[2] == '=' ? 2 : 1;
    std::string out(text.size() / 4 * 3 - pad, '\0');
    char* o = out.data();
    const auto* t = reinterpret_cast<const unsigned char*>(text.data());
    // A bad character in any group but the last is looked for once, after them all. Each group
    // stores four bytes, the fourth overwritten by the next group's first: the last group, written
    // on its own, always has one.
    std::uint32_t seen = 0;
    for (; t != last; t += 4, o += 3) {
        const std::uint32_t n = kDecode[0][t[0]] | kDecode[1][t[1]] | kDecode[2][t[2]] | kDecode[3][t[3]];
        seen |= n;
        if constexpr (std::endian::native == std::endian::little) {
            std::memcpy(o, &n, 4);
        } else {
            o[0] = char(n);
            o[1] = char(n >> 8);
            o[2] = char(n >> 16);
        }
    }
    // In the last group, '=' stands for bits that are not there.
    const std::uint32_t n = kDecode[0][last[0]] | kDecode[1][last[1]] | (pad == 2 ? 0 : kDecode[2][last[2]]) |
                            (pad >= 1 ? 0 : kDecode[3][last[3]]);
    if ((seen | n) & kBad) return std::nullopt;
    o[0] = char(n);
    if (pad < 2) o[1] = char(n >> 8);
    if (pad < 1) o[2] = char(n >> 16);
    return out;
}

bool isTagged(const Json& j, std::string_view tag) {
    return j.is_object() && j.size() == 1 && j.begin().key() == tag;
}

} // namespace

std::optional<bool> UserDefaults::boolValue(std::string_view key) const {
    const Json* j = find(key);
    if (!j || !j->is_boolean()) return std::nullopt;
    return j->get<bool>();
}

std::optional<std::int64_t> UserDefaults::integer(std::string_view key) const {
    const Json* j = find(key);
    if (!j) return std::nullopt;
    if (j->is_number_unsigned()) {
        auto u = j->get<std::uint64_t>();
        if (u > static_cast<std::uint64_t>(INT64_MAX)) return std::nullopt;
        return static_cast<std::int64_t>(u);
    }
    if (j->is_number_integer()) return j->get<std::int64_t>();
    return std::nullopt;
}

std::optional<double> UserDefaults::doubleValue(std::string_view key) const {
    const Json* j = find(key);
    if (!j || !j->is_number_float()) return std::nullopt;
    return j->get<double>();
}

std::optional<std::string> UserDefaults::string(std::string_view key) const {
    const Json* j = find(key);
    if (!j || !j->is_string()) return std::nullopt;
    return j->get<std::string>();
}

std::optional<std::vector<std::string>> UserDefaults::stringArray(std::string_view key) const {
    const Json* j = find(key);
    if (!j || !j->is_array()) return std::nullopt;
    std::vector<std::string> out;
    out.reserve(j->size());
    for (const auto& e : *j) {
        if (!e.is_string()) return std::nullopt;
        out.push_back(e.get<std::string>());
    }
    return out;
}

std::optional<Json> UserDefaults::dictionary(std::string_view key) const {
    const Json* j = find(key);
    if (!j || !j->is_object() || isTagged(*j, kDataTag)) return std::nullopt;
    if (isTagged(*j, kDictTag)) {
        const Json& inner = j->begin().value();
        if (!inner.is_object()) return std::nullopt;
        return inner;
    }
    return *j;
}

std::optional<std::string> UserDefaults::data(std::string_view key) const {
    const Json* j = find(key);
    if (!j || !isTagged(*j, kDataTag) || !j->begin().value().is_string()) return std::nullopt;
    return unbase64(j->begin().value().get_ref<const std::string&>());
}

std::optional<std::string_view> UserDefaults::storedData(std::string_view key) const {
    const Json* j = find(key);
    if (!j || !isTagged(*j, kDataTag) || !j->begin().value().is_string()) return std::nullopt;
    return std::string_view(j->begin().value().get_ref<const std::string&>());
}

bool UserDefaults::has(std::string_view key) const { return find(key) != nullptr; }

std::vector<std::string> UserDefaults::keys() const { return storedKeys(); }

void UserDefaults::set(const std::string& key, bool value) { store(key, value); }
void UserDefaults::setInteger(const std::string& key, std::int64_t value) { store(key, value); }
void UserDefaults::set(const std::string& key, double value) { store(key, value); }
void UserDefaults::set(const std::string& key, const std::string& value) { store(key, value); }
void UserDefaults::set(const std::string& key, const std::vector<std::string>& value) { store(key, Json(value)); }

void UserDefaults::setDictionary(const std::string& key, const Json& value) { store(key, encodeDictionary(value)); }

void UserDefaults::setData(const std::string& key, std::string_view bytes) { store(key, encodeData(bytes)); }

void UserDefaults::setStoredData(const std::string& key, Json stored) {
    if (!isTagged(stored, kDataTag) || !stored.begin().value().is_string())
        throw std::invalid_argument("not a data value's stored form");
    store(key, std::move(stored));
}

void UserDefaults::replaceStoredData(const std::string& key, Json stored) {
    if (!isTagged(stored, kDataTag) || !stored.begin().value().is_string())
        throw std::invalid_argument("not a data value's stored form");
    replace(key, std::move(stored));
}

void UserDefaults::replace(const std::string& key, Json value) { store(key, std::move(value)); }

void UserDefaults::remove(const std::string& key) { erase(key); }

Json UserDefaults::encodeData(std::string_view bytes) {
    Json j = Json::object();
    j[std::string(kDataTag)] = base64(bytes);
    return j;
}

Json UserDefaults::encodeDictionary(const Json& object) {
    if (!object.is_object()) throw std::invalid_argument("a dictionary value must be a JSON object");
    // An object that looks like one of the tags is wrapped, so it reads back as the same dictionary.
    if (isTagged(object, kDataTag) || isTagged(object, kDictTag)) {
        Json j = Json::object();
        j[std::string(kDictTag)] = object;
        return j;
    }
    return object;
}

} // namespace varnok::platform
