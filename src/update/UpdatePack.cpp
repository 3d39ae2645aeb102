/*
 * Builds the files of a release: an install folder, its ZIP archive and the signature over the
 * archive's digest. layOut() copies the program and resources, writes Info.json and ends with
 * checkInstallFolder(), which packFolder() runs again before it packs. packFolder() lists the
 * entries with collect(), then passes them to writeEntry() in that order. The folder functions
 * return a reason as text on failure and nothing on success. signDigest() stands apart: it takes a
 * digest the caller has already computed.
 */
#include "update/UpdatePack.h"

#include "update/InstallPlace.h"
#include "update/Signature.h"

#include <archive.h>
#include <archive_entry.h>
#include <nlohmann/json.hpp>
#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <memory>
#include <sstream>
#include <vector>

namespace varnok::UpdatePack {
namespace {

namespace fs = std::filesystem;

// A file that cannot be opened yields empty text, which checkInstallFolder() then rejects as not
// being a JSON object.
std::string packText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A folder copied as it is, links and all: what layOut gets is checked later by packFolder.
std::optional<std::string> copyTree(const fs::path& from, const fs::path& to) {
    std::error_code error;
    fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::copy_symlinks, error);
    if (error) return from.string() + ": " + error.message();
    return std::nullopt;
}

// Owns the libarchive writer for one pack. Freeing it also closes an archive still open, so it
// must be destroyed before the file descriptor it writes to is closed.
struct WriteArchive {
    archive* a = archive_write_new();
    ~WriteArchive() { archive_write_free(a); }
    std::string error() const {
        const char* text = archive_error_string(a);
        return text ? text : "the archive could not be written";
    }
};

// Every entry below folder, folders before what they hold, in name order so a pack is repeatable.
std::optional<std::string> collect(const fs::path& folder, const fs::path& relative, std::vector<fs::path>& out) {
    std::error_code error;
    std::vector<fs::path> children;
    // If the folder cannot be opened, the iterator starts at its end and the loop is skipped,
    // which is why error is tested afterwards. Paths stay relative to the top folder because they
    // later become entry names.
    for (const auto& entry : fs::directory_iterator(folder / relative, error)) children.push_back(relative / entry.path().filename());
    if (error) return (folder / relative).string() + ": " + error.message();
    std::sort(children.begin(), children.end());
    for (const auto& child : children) {
        out.push_back(child);
        // The status is that of the link itself, so a link to a folder is listed but not entered.
        // writeEntry() then refuses it, and a link pointing upwards cannot cause endless
        // recursion.
        if (fs::symlink_status(folder / child, error).type() == fs::file_type::directory) {
            if (auto why = collect(folder, child, out)) return why;
        }
    }
    return std::nullopt;
}

std::optional<std::string> writeEntry(WriteArchive& w, const fs::path& source, const std::string& name) {
    struct stat info {};
    if (::lstat(source.c_str(), &info) != 0) return source.string() + ": cannot be read";
    const bool folder = S_ISDIR(info.st_mode);
    if (S_ISLNK(info.st_mode)) return source.string() + ": a link cannot be packed (the installer refuses links)";
    if (!folder && !S_ISREG(info.st_mode)) return source.string() + ": only folders and plain files can be packed";
    const std::unique_ptr<archive_entry, decltype(&archive_entry_free)> entry(archive_entry_new(), archive_entry_free);
    // A ZIP marks a folder by the slash at the end of its name.
    archive_entry_set_pathname(entry.get(), (folder ? name + "/" : name).c_str());
    archive_entry_set_filetype(entry.get(), folder ? AE_IFDIR : AE_IFREG);
    archive_entry_set_perm(entry.get(), info.st_mode & 0777);
    archive_entry_set_mtime(entry.get(), info.st_mtime, 0);
    // lstat reports a size for folders too, but a folder entry carries no data, so it is given as
    // 0.
    archive_entry_set_size(entry.get(), folder ? 0 : info.st_size);
    if (archive_write_header(w.a, entry.get()) != ARCHIVE_OK) return name + ": " + w.error();
    if (folder) return std::nullopt;
    std::ifstream in(source, std::ios::binary);
    if (!in) return source.string() + ": cannot be read";
    std::array<char, 1 << 16> buffer{};
    // The last read usually comes up short and ends the loop, yet its bytes still count: a file of
    // 100000 bytes is written as 65536 and then 34464.
    while (in) {
        in.read(buffer.data(), buffer.size());
        const auto got = static_cast<std::size_t>(in.gcount());
        if (got > 0 && archive_write_data(w.a, buffer.data(), got) < 0) return name + ": " + w.error();
    }
    if (in.bad()) return source.string() + ": cannot be read";
    return std::nullopt;
}

bool inside(const fs::path& path, const fs::path& folder) {
    const fs::path relative = path.lexically_relative(folder);
    return !relative.empty() && *relative.begin() != "..";
}

// A trailing slash leaves an empty last name after normalising. It is dropped here because
// packFolder() uses the last name as the root of the entry names.
fs::path plainFolder(const fs::path& folder) {
    fs::path f = fs::absolute(folder).lexically_normal();
    return f.filename().empty() ? f.parent_path() : f;
}

} // namespace

// Compares the exact text, so "1.2" and "1.2.0" do not match, although isNewer() ranks them equal.
std::optional<std::string> versionMismatch(std::string_view version, std::string_view programVersion) {
    if (version == programVersion) return std::nullopt;
    return "--version " + std::string(version) + " is not the program's own version " + std::string(programVersion);
}

std::optional<std::string> layOut(const Layout& layout, const fs::path& folder) {
    std::error_code error;
    // Looks at the link itself, so even a link that points nowhere counts as existing.
    if (fs::symlink_status(folder, error).type() != fs::file_type::not_found) return folder.string() + ": already exists";
    if (!fs::is_regular_file(layout.program, error)) return layout.program.string() + ": no program there";
    if (!fs::is_directory(layout.resources, error)) return layout.resources.string() + ": no resources folder there";
    // A false result means nothing was created. As the folder was just found absent, that is a
    // failure here. From this step on a failure leaves the folder in place, and a further call is
    // refused until it is removed.
    if (!fs::create_directories(folder / "bin", error)) return folder.string() + ": " + error.message();
    fs::copy_file(layout.program, folder / "bin/varnok", error);
    if (error) return layout.program.string() + ": " + error.message();
    fs::permissions(folder / "bin/varnok", fs::perms(0755), error);
    // The recursive copy creates its target folder but not the parents above it, so share must
    // exist first.
    fs::create_directories(folder / "share", error);
    if (auto why = copyTree(layout.resources, folder / "share/varnok")) return why;
    const nlohmann::json info = {{"CFBundleIdentifier", layout.identifier},
                                 {"CFBundleName", layout.name},
                                 {"CFBundleShortVersionString", layout.version}};
    std::ofstream out(folder / "Info.json", std::ios::binary);
    out << info.dump(2) << "\n";
    // Flushing brings out write errors that would otherwise stay hidden in the buffer until the
    // stream is destroyed.
    if (!out.flush()) return (folder / "Info.json").string() + ": cannot be written";
    return checkInstallFolder(folder);
}

std::optional<std::string> checkInstallFolder(const fs::path& folder) {
    const fs::path infoFile = folder / "Info.json";
    std::error_code error;
    if (!fs::is_regular_file(infoFile, error)) return infoFile.string() + ": missing";
    const std::string text = packText(infoFile);
    // Exceptions are switched off, so broken JSON comes back as a discarded value, which is no
    // object and fails the next test.
    const nlohmann::json info = nlohmann::json::parse(text, nullptr, false);
    if (!info.is_object()) return infoFile.string() + ": not a JSON object";
    for (const char* key : {"CFBundleIdentifier", "CFBundleShortVersionString"}) {
        const auto it = info.find(key);
        if (it == info.end() || !it->is_string() || it->get<std::string>().empty())
            return infoFile.string() + ": " + key + " is no text";
    }
    if (!UpdateInstaller::expectedFileName(text)) return infoFile.string() + ": CFBundleName is no usable folder name";
    // Tests the entry itself without following it, so a link at bin/varnok is reported as missing.
    if (!fs::is_regular_file(fs::symlink_status(folder / "bin/varnok", error)))
        return (folder / "bin/varnok").string() + ": missing";
    return std::nullopt;
}

std::optional<std::string> packFolder(const fs::path& folder, const fs::path& archive) {
    if (auto why = checkInstallFolder(folder)) return why;
    const fs::path absoluteFolder = plainFolder(folder);
    const fs::path absoluteArchive = fs::absolute(archive).lexically_normal();
    // An archive inside the folder would be listed as an entry by the next pack, and the temporary
    // file would lie there too.
    if (inside(absoluteArchive, absoluteFolder)) return archive.string() + ": the archive cannot lie in the folder it packs";
    std::vector<fs::path> entries;
    if (auto why = collect(absoluteFolder, {}, entries)) return why;
    const std::string root = absoluteFolder.filename().string();
    // Written beside the archive and renamed over it: a failed pack leaves the old one as it was.
    std::string temporary = absoluteArchive.string() + ".XXXXXX";
    // mkstemp replaces the X letters in place. Staying in the archive's own folder keeps the later
    // rename within one file system.
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0) return archive.string() + ": cannot be written";
    ::fchmod(fd, 0644);
    std::optional<std::string> why;
    {
        WriteArchive w;
        archive_write_set_format_zip(w.a);
        if (archive_write_open_fd(w.a, fd) != ARCHIVE_OK) why = w.error();
        if (!why) {
            // The folder itself comes first and its name prefixes the rest: packing /out/App gives
            // App/, App/bin/ and App/bin/varnok.
            if (auto e = writeEntry(w, absoluteFolder, root)) why = e;
        }
        for (const auto& entry : entries) {
            if (why) break;
            why = writeEntry(w, absoluteFolder / entry, root + "/" + entry.string());
        }
        // Closing writes the ZIP's central directory, so it can fail after the entries went well.
        // An earlier reason is kept, since it names the real cause.
        if (archive_write_close(w.a) != ARCHIVE_OK && !why) why = w.error();
    }
    ::close(fd);
    std::error_code error;
    if (!why) {
        fs::rename(temporary, absoluteArchive, error);
        if (error) why = archive.string() + ": " + error.message();
    }
    // Covers a failed rename as well, so no temporary file is left beside the archive.
    if (why) fs::remove(temporary, error);
    return why;
}

std::variant<Signed, std::string> signDigest(std::string_view digestHex, std::string_view privateKeyPem) {
    // The BIO reads the caller's bytes in place, so privateKeyPem must stay valid until the key is
    // parsed.
    const std::unique_ptr<BIO, decltype(&BIO_free)> bio(
        BIO_new_mem_buf(privateKeyPem.data(), static_cast<int>(privateKeyPem.size())), BIO_free);
    if (!bio) return std::string("the key cannot be read");
    const std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(
        PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr), EVP_PKEY_free);
    if (!key || EVP_PKEY_id(key.get()) != EVP_PKEY_ED25519) return std::string("not an Ed25519 private key in PEM form");
    // The digest goes in as given: the same bytes in upper-case hex would produce another
    // signature.
    const std::string message = std::string(UpdatePrompt::signedPrefix) + std::string(digestHex);
    const std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    unsigned char signature[64];
    std::size_t size = sizeof signature;
    // Ed25519 hashes the message by itself, so no digest is named and the message is signed in a
    // single call.
    if (!context || EVP_DigestSignInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1 ||
        EVP_DigestSign(context.get(), signature, &size, reinterpret_cast<const unsigned char*>(message.data()),
                       message.size()) != 1) {
        return std::string("the digest could not be signed");
    }
    unsigned char raw[32];
    std::size_t rawSize = sizeof raw;
    if (EVP_PKEY_get_raw_public_key(key.get(), raw, &rawSize) != 1) return std::string("the key has no public half");
    const auto base64 = [](const unsigned char* bytes, std::size_t n) {
        // Base64 turns 3 bytes into 4 characters, rounded up: 64 bytes give 88 and 32 give 44. The
        // extra place takes the terminating zero that EVP_EncodeBlock writes, and the resize cuts
        // it off.
        std::string text(4 * ((n + 2) / 3) + 1, '\0');
        text.resize(static_cast<std::size_t>(
            EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data()), bytes, static_cast<int>(n))));
        return text;
    };
    return Signed{base64(signature, size) + "\n", base64(raw, rawSize)};
}

} // namespace varnok::UpdatePack
