#pragma once
// Turning a downloaded archive into a verified copy of the new version: digest and signature first,
// then the unpacking, then this program's folder and its version.

#include <filesystem>
#include <optional>
#include <string>
#include <variant>

namespace varnok::UpdateInstaller {

struct Failure {
    std::string headline;
    std::string detail;
    bool operator==(const Failure&) const = default;
};

// The verified install folder inside the work folder, or why not.
using Result = std::variant<std::filesystem::path, Failure>;

struct Expected {
    // This program's CFBundleIdentifier; none matches only a folder that names none.
    std::optional<std::string> bundleIdentifier;
    std::string currentVersion;
    // The feed's "sha256"; none fails the check.
    std::optional<std::string> sha256;
    // The text of "<archive>.sig"; none fails the check.
    std::optional<std::string> signature;
    // Base64 of the Ed25519 public key.
    std::string publicKey;
};

// Below folder, the first folder holding an Info.json whose CFBundleIdentifier is the given one,
// walked in name order, hidden entries skipped; no folder holding Info.json is entered.
std::optional<std::filesystem::path> findApp(const std::filesystem::path& folder,
                                             const std::optional<std::string>& bundleIdentifier);

// Checks work/"update.zip" and unpacks it into work/"x".
Result unpackAndVerify(const std::filesystem::path& work, const Expected& expected);

// A signature that does not match, or that the server does not have.
Failure signatureFailure();

} // namespace varnok::UpdateInstaller
