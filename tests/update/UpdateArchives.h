#pragma once
// Small ZIP archives written for the tests, with whatever entries a hostile archive could hold, and
// an Ed25519 key pair of the tests' own to sign them.

#include <archive.h>
#include <archive_entry.h>
#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace varnok::testing {

struct ZipEntry {
    ZipEntry(std::string name_, std::string content_ = {}, unsigned type_ = AE_IFREG, unsigned perm_ = 0644,
             std::string linkTarget_ = {}, bool hardlink_ = false)
        : name(std::move(name_)), content(std::move(content_)), type(type_), perm(perm_),
          linkTarget(std::move(linkTarget_)), hardlink(hardlink_) {}
    std::string name;
    std::string content;
    unsigned type = AE_IFREG;
    unsigned perm = 0644;
    std::string linkTarget;   // symbolic link: where it points; with hardlink: the entry it repeats
    bool hardlink = false;
};

// A canned answer of the virtual web.
template <class Route>
Route httpRoute(int status, std::string body, double delay = 0.05) {
    Route route;
    route.status = status;
    route.body = std::move(body);
    route.delay = delay;
    return route;
}

inline void writeZip(const std::filesystem::path& file, const std::vector<ZipEntry>& entries) {
    archive* a = archive_write_new();
    archive_write_set_format_zip(a);
    archive_write_open_filename(a, file.c_str());
    for (const auto& e : entries) {
        archive_entry* entry = archive_entry_new();
        archive_entry_set_pathname(entry, e.name.c_str());
        archive_entry_set_filetype(entry, e.type);
        archive_entry_set_perm(entry, e.perm);
        if (e.type == AE_IFLNK) archive_entry_set_symlink(entry, e.linkTarget.c_str());
        if (e.hardlink) archive_entry_set_hardlink(entry, e.linkTarget.c_str());
        archive_entry_set_size(entry, e.type == AE_IFREG ? static_cast<la_int64_t>(e.content.size()) : 0);
        archive_write_header(a, entry);
        if (e.type == AE_IFREG && !e.content.empty()) archive_write_data(a, e.content.data(), e.content.size());
        archive_entry_free(entry);
    }
    archive_write_close(a);
    archive_write_free(a);
}

// Gives one entry another Unix mode in the central directory, where a ZIP keeps it: the way to an
// entry type (a FIFO, a device) no writer of ours makes.
inline void setZipEntryMode(const std::filesystem::path& file, const std::string& name, unsigned mode) {
    std::string bytes;
    {
        std::ifstream in(file, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    const std::string signature("PK\x01\x02", 4);
    for (std::size_t at = bytes.find(signature); at != std::string::npos; at = bytes.find(signature, at + 4)) {
        const auto u16 = [&](std::size_t offset) {
            return unsigned(static_cast<unsigned char>(bytes[at + offset])) |
                   unsigned(static_cast<unsigned char>(bytes[at + offset + 1])) << 8;
        };
        if (bytes.compare(at + 46, u16(28), name) != 0 || u16(28) != name.size()) continue;
        bytes[at + 5] = 3;   // made by Unix, so the reader takes the mode
        bytes[at + 40] = static_cast<char>(mode & 0xFF);
        bytes[at + 41] = static_cast<char>((mode >> 8) & 0xFF);
    }
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

inline std::string base64Of(const unsigned char* bytes, std::size_t size) {
    std::string text(4 * ((size + 2) / 3) + 1, '\0');
    const int length = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data()), bytes, static_cast<int>(size));
    text.resize(static_cast<std::size_t>(length));
    return text;
}

class TestSigningKey {
public:
    TestSigningKey() {
        EVP_PKEY_CTX* context = EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr);
        EVP_PKEY_keygen_init(context);
        EVP_PKEY_keygen(context, &key_);
        EVP_PKEY_CTX_free(context);
    }
    ~TestSigningKey() { EVP_PKEY_free(key_); }
    TestSigningKey(const TestSigningKey&) = delete;
    TestSigningKey& operator=(const TestSigningKey&) = delete;

    std::string publicKey() const {
        unsigned char raw[32];
        std::size_t size = sizeof raw;
        EVP_PKEY_get_raw_public_key(key_, raw, &size);
        return base64Of(raw, size);
    }
    // Base64 of the signature of message.
    std::string sign(const std::string& message) const {
        EVP_MD_CTX* context = EVP_MD_CTX_new();
        EVP_DigestSignInit(context, nullptr, nullptr, nullptr, key_);
        unsigned char signature[64];
        std::size_t size = sizeof signature;
        EVP_DigestSign(context, signature, &size, reinterpret_cast<const unsigned char*>(message.data()), message.size());
        EVP_MD_CTX_free(context);
        return base64Of(signature, size);
    }
    // The private key as `openssl genpkey` writes it.
    std::string privateKeyPem() const {
        BIO* bio = BIO_new(BIO_s_mem());
        PEM_write_bio_PrivateKey(bio, key_, nullptr, nullptr, 0, nullptr, nullptr);
        char* data = nullptr;
        const long size = BIO_get_mem_data(bio, &data);
        std::string pem(data, static_cast<std::size_t>(size));
        BIO_free(bio);
        return pem;
    }

private:
    EVP_PKEY* key_ = nullptr;
};

} // namespace varnok::testing
