/*
 * Converts pictures to bytes and back in two formats: PNG, assembled and parsed here with zlib
 * doing the compression, and the plain VPIX layout. The writers first check the picture with sized
 * and return an empty string when it does not fit; the readers return nullopt for input they
 * cannot accept. Reading a PNG means gathering its chunks, inflating the joined data, undoing the
 * row filters and widening the result to RGBA. decode tries PNG first and then VPIX, and no state
 * is kept between calls.
 */
#include "platform/virtual/VirtualImages.h"

#include <zlib.h>

#include <array>
#include <cstdlib>
#include <cstring>

namespace varnok::platform {

namespace {

constexpr std::array<unsigned char, 8> kSignature{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};

// Most significant byte first, as PNG wants it: 258 is written as 0, 0, 1, 2. The VPIX numbers go
// the other way round.
void put32(std::string& out, std::uint32_t v) {
    out.push_back(static_cast<char>(v >> 24));
    out.push_back(static_cast<char>(v >> 16));
    out.push_back(static_cast<char>(v >> 8));
    out.push_back(static_cast<char>(v));
}

// Each byte is widened to unsigned before the shift, so a first byte of 128 or more does not run
// into the sign bit of an int.
std::uint32_t get32(const unsigned char* p) {
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | std::uint32_t(p[3]);
}

void chunk(std::string& out, const char* type, const std::string& data) {
    put32(out, static_cast<std::uint32_t>(data.size()));
    // Taken after the length is written, because a PNG checksum covers the type and the data but
    // not the length.
    const std::size_t start = out.size();
    out.append(type, 4);
    out += data;
    const auto crc = ::crc32(0, reinterpret_cast<const Bytef*>(out.data() + start), static_cast<uInt>(out.size() - start));
    put32(out, static_cast<std::uint32_t>(crc));
}

// withinLimit has to come first: it bounds the product, so the multiplication cannot overflow. A
// picture of 2 by 3 needs exactly 24 bytes.
bool sized(const Picture& p) {
    return VirtualImages::withinLimit(p.width, p.height) &&
           p.rgba.size() == static_cast<std::size_t>(p.width * p.height * 4);
}

// Picks the neighbour closest to a + b - c. For 10, 20 and 12 the estimate is 18, the distances
// are 8, 2 and 6, and the result is 20. Ties go to a, then b; another order would decode some rows
// wrongly.
int paeth(int a, int b, int c) {
    const int p = a + b - c;
    const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    if (pa <= pb && pa <= pc) return a;
    return pb <= pc ? b : c;
}

// Inflates exactly `expected` bytes; anything else is a damaged stream.
bool inflateAll(const std::string& in, std::vector<std::uint8_t>& out, std::size_t expected) {
    out.assign(expected, 0);
    z_stream z{};
    if (::inflateInit(&z) != Z_OK) return false;
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
    z.avail_in = static_cast<uInt>(in.size());
    z.next_out = out.data();
    // withinLimit in the caller keeps this at or below 5 * 64 Mi, one filter byte per row
    // included, which fits a 32-bit count.
    z.avail_out = static_cast<uInt>(expected);
    int rc = Z_OK;
    while (rc == Z_OK && z.avail_out > 0) rc = ::inflate(&z, Z_NO_FLUSH);
    // A stream that ends early leaves avail_out above zero, and a truncated one makes inflate
    // return a code other than Z_OK, which stops the loop; both are refused.
    const bool ok = z.avail_out == 0 && (rc == Z_OK || rc == Z_STREAM_END);
    ::inflateEnd(&z);
    return ok;
}

} // namespace

std::string VirtualImages::png(const Picture& picture) {
    if (!sized(picture)) return {};
    const auto w = static_cast<std::size_t>(picture.width), h = static_cast<std::size_t>(picture.height);
    std::string raw;
    raw.reserve(h * (1 + w * 4));
    for (std::size_t y = 0; y < h; ++y) {
        // Each PNG row starts with its filter number; 0 means the bytes follow unchanged, so a row
        // 2 pixels wide takes 9 bytes.
        raw.push_back(0);
        raw.append(reinterpret_cast<const char*>(picture.rgba.data() + y * w * 4), w * 4);
    }
    // The worst-case size goes in and compress2 replaces it with the real one, hence the resize
    // afterwards.
    uLongf size = ::compressBound(static_cast<uLong>(raw.size()));
    std::string packed(size, '\0');
    if (::compress2(reinterpret_cast<Bytef*>(packed.data()), &size, reinterpret_cast<const Bytef*>(raw.data()),
                    static_cast<uLong>(raw.size()), 6) != Z_OK)
        return {};
    packed.resize(size);

    std::string out(reinterpret_cast<const char*>(kSignature.data()), kSignature.size());
    std::string header;
    put32(header, static_cast<std::uint32_t>(w));
    put32(header, static_cast<std::uint32_t>(h));
    // 8 bits per channel, colour type 6 (RGBA), then default compression, default filtering and no
    // interlacing. The list form keeps the zero bytes.
    header += std::string{8, 6, 0, 0, 0};
    chunk(out, "IHDR", header);
    chunk(out, "IDAT", packed);
    chunk(out, "IEND", {});
    return out;
}

std::optional<Picture> VirtualImages::readPng(std::string_view bytes) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t n = bytes.size();
    if (n < 8 || std::memcmp(p, kSignature.data(), 8) != 0) return std::nullopt;
    std::size_t at = 8;
    std::uint32_t w = 0, h = 0;
    int colour = -1;
    std::string idat;
    bool ended = false;
    // 12 is what a chunk takes besides its data: length, type and checksum. The condition also
    // keeps the subtraction below from wrapping.
    while (at + 12 <= n) {
        const std::uint32_t len = get32(p + at);
        if (len > n - at - 12) return std::nullopt;
        const std::string_view type(bytes.data() + at + 4, 4);
        const unsigned char* data = p + at + 8;
        if (type == "IHDR") {
            // The length is tested first, so the later bytes are read only when the header has
            // them.
            if (len != 13 || data[8] != 8 || data[10] != 0 || data[11] != 0 || data[12] != 0) return std::nullopt;
            w = get32(data);
            h = get32(data + 4);
            colour = data[9];
        } else if (type == "IDAT") {
            // The data may be split over several chunks that form one zlib stream, so they are
            // joined before inflating.
            idat.append(reinterpret_cast<const char*>(data), len);
        } else if (type == "IEND") {
            ended = true;
            break;
        }
        at += 12 + len;
    }
    // colour stays -1 without a header, so that case ends at 0 channels and is refused, as are
    // palette pictures.
    const int channels = colour == 0 ? 1 : colour == 4 ? 2 : colour == 2 ? 3 : colour == 6 ? 4 : 0;
    if (!ended || !channels || !withinLimit(w, h)) return std::nullopt;

    const std::size_t stride = std::size_t(w) * channels;
    std::vector<std::uint8_t> raw;
    if (!inflateAll(idat, raw, (stride + 1) * h)) return std::nullopt;

    std::vector<std::uint8_t> rows(stride * h);
    for (std::size_t y = 0; y < h; ++y) {
        const std::uint8_t filter = raw[y * (stride + 1)];
        const std::uint8_t* in = raw.data() + y * (stride + 1) + 1;
        std::uint8_t* row = rows.data() + y * stride;
        // Filters refer to neighbours already restored, so rows go from top to bottom and bytes
        // from left to right. Neighbours outside the picture count as 0.
        const std::uint8_t* up = y ? row - stride : nullptr;
        for (std::size_t x = 0; x < stride; ++x) {
            const int a = x >= std::size_t(channels) ? row[x - channels] : 0;
            const int b = up ? up[x] : 0;
            const int c = up && x >= std::size_t(channels) ? up[x - channels] : 0;
            int v = in[x];
            switch (filter) {
            case 0: break;
            case 1: v += a; break;
            case 2: v += b; break;
            case 3: v += (a + b) / 2; break;
            case 4: v += paeth(a, b, c); break;
            default: return std::nullopt;
            }
            // Filter sums wrap at 256: a stored 200 plus a left neighbour of 100 gives 300, kept
            // as 44.
            row[x] = static_cast<std::uint8_t>(v);
        }
    }

    Picture out;
    out.width = w;
    out.height = h;
    out.rgba.resize(std::size_t(w) * h * 4);
    for (std::size_t i = 0; i < std::size_t(w) * h; ++i) {
        const std::uint8_t* s = rows.data() + i * channels;
        std::uint8_t* d = out.rgba.data() + i * 4;
        switch (channels) {
        case 1: d[0] = d[1] = d[2] = s[0]; d[3] = 255; break;
        case 2: d[0] = d[1] = d[2] = s[0]; d[3] = s[1]; break;
        case 3: d[0] = s[0]; d[1] = s[1]; d[2] = s[2]; d[3] = 255; break;
        default: std::memcpy(d, s, 4);
        }
    }
    return out;
}

std::string VirtualImages::pixels(const Picture& picture) {
    if (!sized(picture)) return {};
    std::string out = "VPIX";
    // Least significant byte first: a width of 300 becomes 44, 1, 0, 0.
    for (std::int64_t v : {picture.width, picture.height})
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
    out.append(reinterpret_cast<const char*>(picture.rgba.data()), picture.rgba.size());
    return out;
}

std::optional<Picture> VirtualImages::readPixels(std::string_view bytes) {
    if (bytes.size() < 12 || bytes.substr(0, 4) != "VPIX") return std::nullopt;
    auto le = [&](std::size_t at) {
        std::uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v |= std::uint32_t(static_cast<unsigned char>(bytes[at + i])) << (8 * i);
        return v;
    };
    Picture p;
    p.width = le(4);
    p.height = le(8);
    // The limit is checked before the product is formed. A picture of 2 by 1 must come as exactly
    // 20 bytes, 12 of header and 8 of pixels.
    if (!withinLimit(p.width, p.height) ||
        bytes.size() - 12 != static_cast<std::size_t>(p.width * p.height * 4))
        return std::nullopt;
    p.rgba.assign(bytes.begin() + 12, bytes.end());
    return p;
}

std::optional<Picture> VirtualImages::decode(std::string_view bytes) const {
    if (auto p = readPng(bytes)) return p;
    return readPixels(bytes);
}

} // namespace varnok::platform
