// varnok-pack: makes the archive an update feed names. It packs an install folder (or lays one out
// from a build first), prints the archive's SHA-256 for the feed's "sha256" and writes
// "<archive>.sig" with the maker's Ed25519 private key, which never lies in the repository.

#include "update/Signature.h"
#include "update/UpdatePack.h"

#include "platform/BundleInfo.h"

#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

namespace {

// Goes to standard output for --help, and to standard error after an unknown option, a missing
// value or a wrong number of arguments.
const char* const usage =
    "usage: varnok-pack [--program FILE --resources FOLDER [--version VERSION]] INSTALL-FOLDER ARCHIVE.zip KEY.pem\n"
    "       varnok-pack --public-key KEY.pem\n"
    "\n"
    "Packs INSTALL-FOLDER (Info.json, bin/varnok, share/varnok) into ARCHIVE.zip, prints its SHA-256\n"
    "and writes ARCHIVE.zip.sig, signed with the Ed25519 private key KEY.pem\n"
    "(openssl genpkey -algorithm ed25519 -out KEY.pem). With --program, INSTALL-FOLDER is first laid\n"
    "out from a build; it must not exist yet, and its version is the program's own (a --version that\n"
    "differs is refused). --public-key prints the key to build the program with\n"
    "(-DVARNOK_UPDATE_PUBLIC_KEY=...).\n";

// Returns the exit status 1, so that main can report and leave in one statement. Status 2 is kept
// for a wrong number of positional arguments.
int fail(const std::string& why) {
    std::cerr << "varnok-pack: " << why << "\n";
    return 1;
}

// Binary mode keeps the bytes as they are. When the file can't be opened, into is left unchanged.
bool readWhole(const std::string& path, std::string& into) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream text;
    text << in.rdbuf();
    into = text.str();
    return true;
}

} // namespace

int main(int argc, char** argv) {
    using namespace varnok;
    std::vector<std::string> args(argv + 1, argv + argc);
    // Only this exact two-argument form is taken. In any other position or number, --public-key
    // reaches the loop below and is refused as an unknown option.
    if (args.size() == 2 && args[0] == "--public-key") {
        std::string pem;
        if (!readWhole(args[1], pem)) return fail(args[1] + ": cannot be read");
        // An empty digest is signed just to have the key parsed and its public half derived; the
        // signature is thrown away.
        const auto result = UpdatePack::signDigest("", pem);
        if (const auto* why = std::get_if<std::string>(&result)) return fail(args[1] + ": " + *why);
        std::cout << std::get<UpdatePack::Signed>(result).publicKey << "\n";
        return 0;
    }
    UpdatePack::Layout layout;
    std::vector<std::string> positional;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        const bool valued = a == "--program" || a == "--resources" || a == "--version";
        // Checked before any branch steps i forward, so args[++i] below can't run past the end.
        if (valued && i + 1 >= args.size()) return fail(a + " needs a value\n" + usage);
        if (a == "--program") layout.program = args[++i];
        else if (a == "--resources") layout.resources = args[++i];
        else if (a == "--version") layout.version = args[++i];
        else if (a == "-h" || a == "--help") {
            std::cout << usage;
            return 0;
        } else if (a.starts_with("--")) return fail("unknown option " + a + "\n" + usage);
        else positional.push_back(a);
    }
    if (positional.size() != 3) {
        std::cerr << usage;
        return 2;
    }
    // The program carries its version; the Info.json written beside it says the same.
    if (!layout.version.empty() && layout.program.empty()) return fail("--version needs --program");
    // Without --version the program's own version is filled in, so the check on the next line only
    // has something to refuse when the caller named a version.
    if (layout.version.empty()) layout.version = std::string(platform::kOwnVersion);
    if (auto why = UpdatePack::versionMismatch(layout.version, platform::kOwnVersion)) return fail(*why);
    const std::string& folder = positional[0];
    const std::string& archive = positional[1];
    std::string pem;
    // The key first: a bad key packs nothing.
    if (!readWhole(positional[2], pem)) return fail(positional[2] + ": cannot be read");
    // The same trial signing as for --public-key, done here only to find out whether the key works
    // before a folder or archive is made.
    const auto keyCheck = UpdatePack::signDigest("", pem);
    if (const auto* why = std::get_if<std::string>(&keyCheck)) return fail(positional[2] + ": " + *why);
    // Without --program the install folder is taken as it stands and goes straight to packing.
    if (!layout.program.empty()) {
        if (layout.resources.empty()) return fail("--program needs --resources");
        layout.identifier = std::string(platform::kOwnBundleID);
        layout.name = "Varnok";
        if (auto why = UpdatePack::layOut(layout, folder)) return fail(*why);
    }
    if (auto why = UpdatePack::packFolder(folder, archive)) return fail(*why);
    // The hash is taken from the archive read back from disk, so the signature covers the bytes
    // that were written there.
    const auto digest = UpdatePrompt::sha256OfFile(archive);
    if (!digest) return fail(archive + ": cannot be read back");
    const auto result = UpdatePack::signDigest(*digest, pem);
    if (const auto* why = std::get_if<std::string>(&result)) return fail(*why);
    std::ofstream sig(archive + ".sig", std::ios::binary | std::ios::trunc);
    sig << std::get<UpdatePack::Signed>(result).signature;
    // Buffered output may fail only when it is flushed, so the stream is tested after that. The
    // digest is printed last: a hash on standard output means the signature file was written
    // first.
    if (!sig.flush()) return fail(archive + ".sig: cannot be written");
    std::cout << *digest << "\n";
    return 0;
}
