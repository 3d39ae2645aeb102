/*
 * Folds the bytes, eight at a time, into a 64-bit state that starts from the length, then mixes in
 * the tail and writes the state as hex.
 */
#include "base/Fingerprint.h"

#include <cstdint>
#include <cstring>

namespace varnok {

namespace {

// The final mix of MurmurHash3: every input bit reaches every output bit.
std::uint64_t mixed(std::uint64_t h) {
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdULL;
    h ^= h >> 33;
    h *= 0xc4ceb9fe1a85ec53ULL;
    h ^= h >> 33;
    return h;
}

} // namespace

std::string fingerprint(std::string_view bytes) {
    constexpr std::uint64_t k = 0x9e3779b97f4a7c15ULL;
    std::uint64_t h = bytes.size() * k;
    const char* p = bytes.data();
    std::size_t left = bytes.size();
    for (; left >= 8; p += 8, left -= 8) {
        std::uint64_t w;
        // Copied, since p need not be aligned; the word takes the machine's byte order.
        std::memcpy(&w, p, 8);
        h = (h ^ (w * k)) * k;
        h ^= h >> 29;
    }
    std::uint64_t tail = 0;
    std::memcpy(&tail, p, left);
    h = mixed(h ^ (tail * k) ^ left);
    static constexpr char digits[] = "0123456789abcdef";
    std::string out(16, '0');
    // Filled from the last digit backwards, so leading zeros stay.
    for (int i = 15; i >= 0; --i, h >>= 4) out[static_cast<std::size_t>(i)] = digits[h & 0xF];
    return out;
}

} // namespace varnok
