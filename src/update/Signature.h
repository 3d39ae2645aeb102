#pragma once
// What makes a downloaded archive trusted: its SHA-256 must equal the feed's, and the signature file
// beside it must hold the Ed25519 signature of "varnok-update-v1 " + that digest (lower-case hex)
// under the release key.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace varnok::UpdatePrompt {

// The release key, base64 of the 32-byte Ed25519 public key, fixed when the program is built. Empty
// when the build names none: then no update verifies.
std::string_view publicKey();

inline constexpr std::string_view signedPrefix = "varnok-update-v1 ";

// Lower-case hex of the file's SHA-256; none when it cannot be read.
std::optional<std::string> sha256OfFile(const std::filesystem::path& file);

// Strict base64 (padding required, no blanks but a final line break); none on anything else.
std::optional<std::string> base64Decoded(std::string_view text);

// Whether signatureBase64 is a valid signature of signedPrefix + digestHex under publicKeyBase64.
bool signatureValid(std::string_view digestHex, std::string_view signatureBase64, std::string_view publicKeyBase64);

} // namespace varnok::UpdatePrompt
