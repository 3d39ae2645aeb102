#include "base/Uuid.h"

#include <openssl/rand.h>
#include <sys/random.h>

#include <random>

namespace varnok {

Uuid Uuid::random() {
    std::array<std::uint8_t, 16> b{};
    // The kernel's generator first: OpenSSL's sets itself up at the first draw, which costs a start
    // that makes a few ids more than all of them. getentropy is the form both Linux and the Mac have.
    if (getentropy(b.data(), b.size()) != 0 &&
        RAND_bytes(b.data(), static_cast<int>(b.size())) != 1) {
        std::random_device rd;
        for (auto& x : b) x = static_cast<std::uint8_t>(rd());
    }
    b[6] = static_cast<std::uint8_t>((b[6] & 0x0F) | 0x40);
    b[8] = static_cast<std::uint8_t>((b[8] & 0x3F) | 0x80);
    return Uuid(b);
}

namespace {

// A hex digit's value, 0xFF for any other byte.
constexpr std::array<std::uint8_t, 256> kHex = [] {
    std::array<std::uint8_t, 256> t{};
    t.fill(0xFF);
    for (int c = 0; c < 10; ++c) t['0' + c] = static_cast<std::uint8_t>(c);
    for (int c = 0; c < 6; ++c) t['a' + c] = t['A' + c] = static_cast<std::uint8_t>(10 + c);
    return t;
}();

// Where each byte's two digits stand in the 36 characters.
constexpr std::array<std::uint8_t, 16> kDigitsAt{0, 2, 4, 6, 9, 11, 14, 16, 19, 21, 24, 26, 28, 30, 32, 34};

} // namespace

std::optional<Uuid> Uuid::parse(std::string_view text) {
    if (text.size() != 36 || text[8] != '-' || text[13] != '-' || text[18] != '-' || text[23] != '-')
        return std::nullopt;
    const auto* u = reinterpret_cast<const unsigned char*>(text.data());
    std::array<std::uint8_t, 16> b{};
    unsigned bad = 0;
    for (std::size_t i = 0; i < 16; ++i) {
        const std::uint8_t hi = kHex[u[kDigitsAt[i]]], lo = kHex[u[kDigitsAt[i] + 1]];
        bad |= hi | lo;
        b[i] = static_cast<std::uint8_t>(hi << 4 | lo);
    }
    // Only a byte that is no digit has a bit above the lowest four.
    if (bad & 0xF0) return std::nullopt;
    return Uuid(b);
}

std::string Uuid::string() const {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string s;
    s.reserve(36);
    for (std::size_t i = 0; i < 16; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) s.push_back('-');
        s.push_back(digits[bytes_[i] >> 4]);
        s.push_back(digits[bytes_[i] & 0x0F]);
    }
    return s;
}

bool Uuid::isNil() const {
    for (auto x : bytes_) if (x) return false;
    return true;
}

} // namespace varnok
