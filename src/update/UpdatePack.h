#pragma once
// The maker's side of an update: an install folder laid out from a build, packed into the ZIP
// archive a feed names, and the signature of its digest that the installer checks.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace varnok::UpdatePack {

struct Layout {
    std::filesystem::path program;     // the built executable: bin/varnok
    std::filesystem::path resources;   // its resources: share/varnok
    std::string identifier;            // CFBundleIdentifier
    std::string name;                  // CFBundleName: the folder's name once installed
    std::string version;               // CFBundleShortVersionString
};

// Why a release of the program built with these sources cannot be packed as version: an Info.json
// that names another version than the program's own would have the update offered again at every
// start. None when they are the same.
std::optional<std::string> versionMismatch(std::string_view version, std::string_view programVersion);

// Makes the install folder at folder, which must not exist yet. None on success, else why not.
std::optional<std::string> layOut(const Layout& layout, const std::filesystem::path& folder);

// Why folder is no install folder the installer would take (no Info.json naming an identifier,
// a usable name and a version, or no bin/varnok); none when it is one.
std::optional<std::string> checkInstallFolder(const std::filesystem::path& folder);

// Packs folder into archive as "<folder name>/…", folders and plain files only, their permission
// bits kept less setuid, setgid and sticky. Anything the unpacker would refuse (a link, a device)
// is refused here, so a packed archive always installs. The archive is replaced as a whole.
std::optional<std::string> packFolder(const std::filesystem::path& folder, const std::filesystem::path& archive);

struct Signed {
    std::string signature;   // the text of "<archive>.sig": base64 and a line break
    std::string publicKey;   // base64 of the raw public key, as the build's release key is given
};

// Signs "varnok-update-v1 " + digestHex with an Ed25519 private key in PEM form (as
// `openssl genpkey -algorithm ed25519` writes it); the reason when the key is no such key.
std::variant<Signed, std::string> signDigest(std::string_view digestHex, std::string_view privateKeyPem);

} // namespace varnok::UpdatePack
