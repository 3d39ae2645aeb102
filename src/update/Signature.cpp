/*
 * Works out what an archive is and whether its signature fits: one half hashes a file to hex, the
 * other decodes base64 and checks an Ed25519 signature over a text built from that hex. Callers
 * hash first and pass the result to signatureValid(), which decodes key and signature itself. A
 * failure of either half comes back as none or false, not as an exception of its own. No state is
 * kept between calls.
 */
#include "update/Signature.h"

#include <openssl/evp.h>

#include <array>
#include <fstream>
#include <memory>

#ifndef VARNOK_UPDATE_PUBLIC_KEY
#define VARNOK_UPDATE_PUBLIC_KEY ""
#endif

namespace varnok::UpdatePrompt {
namespace {

// '=' gives -1 like any foreign character, so base64Decoded() has to deal with padding before it
// asks here.
int base64Value(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

} // namespace

std::string_view publicKey() { return VARNOK_UPDATE_PUBLIC_KEY; }

std::optional<std::string> sha256OfFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    const std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    if (!context || EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1) return std::nullopt;
    std::array<char, 1 << 16> buffer{};
    while (in) {
        in.read(buffer.data(), buffer.size());
        // The last read usually comes up short and fails the stream, yet gcount() still counts
        // bytes that belong in the digest.
        if (in.gcount() > 0) EVP_DigestUpdate(context.get(), buffer.data(), static_cast<std::size_t>(in.gcount()));
    }
    // Reaching the end also stops the loop; bad() singles out a read error, which would otherwise
    // yield the digest of only part of the file.
    if (in.bad()) return std::nullopt;
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(context.get(), digest, &length) != 1) return std::nullopt;
    static constexpr char hex[] = "0123456789abcdef";
    std::string text;
    for (unsigned int i = 0; i < length; ++i) {
        // High half first: the byte 0xA7 becomes "a7".
        text += hex[digest[i] >> 4];
        text += hex[digest[i] & 15];
    }
    return text;
}

std::optional<std::string> base64Decoded(std::string_view text) {
    // One line break at most is dropped; a second one makes the decoding fail.
    if (text.ends_with("\r\n")) text.remove_suffix(2);
    else if (text.ends_with('\n')) text.remove_suffix(1);
    if (text.empty() || text.size() % 4 != 0) return std::nullopt;
    std::string bytes;
    for (std::size_t i = 0; i < text.size(); i += 4) {
        const bool last = i + 4 == text.size();
        int values[4];
        int padding = 0;
        for (int k = 0; k < 4; ++k) {
            const char c = text[i + static_cast<std::size_t>(k)];
            if (c == '=' && last && k >= 2) {
                ++padding;
                values[k] = 0;
                continue;
            }
            // Once a '=' was seen only another may follow, so "QQ=A" is refused.
            if (padding > 0) return std::nullopt;
            values[k] = base64Value(c);
            if (values[k] < 0) return std::nullopt;
        }
        // "TWE=" gives 19, 22, 4, 0, together 0x4D6100; one padding sign drops the last byte and
        // leaves "Ma".
        const unsigned triple = (unsigned(values[0]) << 18) | (unsigned(values[1]) << 12) |
                                (unsigned(values[2]) << 6) | unsigned(values[3]);
        bytes += static_cast<char>((triple >> 16) & 0xFF);
        if (padding < 2) bytes += static_cast<char>((triple >> 8) & 0xFF);
        if (padding < 1) bytes += static_cast<char>(triple & 0xFF);
    }
    return bytes;
}

bool signatureValid(std::string_view digestHex, std::string_view signatureBase64, std::string_view publicKeyBase64) {
    const auto key = base64Decoded(publicKeyBase64);
    const auto signature = base64Decoded(signatureBase64);
    if (!key || key->size() != 32 || !signature || signature->size() != 64) return false;
    const std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> pkey(
        EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr,
                                    reinterpret_cast<const unsigned char*>(key->data()), key->size()),
        EVP_PKEY_free);
    if (!pkey) return false;
    const std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    // Ed25519 takes no separate digest algorithm, hence the null arguments and the one-shot verify
    // below.
    if (!context || EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, pkey.get()) != 1) return false;
    // The signed text holds the hex characters, not the raw bytes, so upper-case hex would not
    // verify.
    const std::string message = std::string(signedPrefix) + std::string(digestHex);
    return EVP_DigestVerify(context.get(), reinterpret_cast<const unsigned char*>(signature->data()), signature->size(),
                            reinterpret_cast<const unsigned char*>(message.data()), message.size()) == 1;
}

} // namespace varnok::UpdatePrompt
