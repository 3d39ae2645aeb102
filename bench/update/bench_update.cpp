// Self-update's costs: verifying and unpacking a large archive, reading a long history of release
// notes, and one progress report redrawing the update window.

#include "update/Signature.h"
#include "update/UpdateInstaller.h"
#include "update/UpdateReleaseNotes.h"
#include "update/views/UpdateWindow.h"

#include "base/VirtualClock.h"
#include "platform/virtual/VirtualBundleInfo.h"
#include "platform/virtual/VirtualSystemLog.h"
#include "platform/virtual/VirtualUserDefaults.h"

#include <QCoreApplication>

#include <archive.h>
#include <archive_entry.h>
#include <openssl/evp.h>

#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>
#include <string>
#include <unistd.h>

namespace {

using namespace varnok;
namespace fs = std::filesystem;

// Every 3 bytes begun become 4 characters: the 32-byte key gives 4 * (34 / 3) = 44, the 64-byte
// signature 4 * (66 / 3) = 88. EVP_EncodeBlock also writes a final NUL, which lands on the
// string's own terminator.
std::string base64(const unsigned char* bytes, std::size_t size) {
    std::string out(4 * ((size + 2) / 3), '\0');
    EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), bytes, static_cast<int>(size));
    return out;
}

// 2,000 files of 20 kB of noise (so the archive stays 40 MB), signed by a key of the benchmark's own.
struct BigArchive {
    fs::path folder;
    UpdateInstaller::Expected expected;

    BigArchive() {
        char pattern[] = "/tmp/varnok-bench-update-XXXXXX";
        folder = ::mkdtemp(pattern);
        archive* a = archive_write_new();
        archive_write_set_format_zip(a);
        // Entries are stored uncompressed, so unpacking them involves no inflating.
        archive_write_set_options(a, "zip:compression=store");
        archive_write_open_filename(a, (folder / "update.zip").c_str());
        // The fixed seed gives the same file contents in every run; the key below is new each
        // time.
        std::mt19937 noise(7);
        auto add = [a](const std::string& name, const std::string& content) {
            archive_entry* e = archive_entry_new();
            archive_entry_set_pathname(e, name.c_str());
            archive_entry_set_filetype(e, AE_IFREG);
            archive_entry_set_perm(e, 0644);
            // The entry's header goes out before its data, so the size has to be set by now.
            archive_entry_set_size(e, static_cast<la_int64_t>(content.size()));
            archive_write_header(a, e);
            archive_write_data(a, content.data(), content.size());
            archive_entry_free(e);
        };
        // The identifier equals expected.bundleIdentifier below, and version 2.0 is above its
        // currentVersion, 1.0.
        add("Varnok/Info.json", R"({"CFBundleIdentifier":"app.varnok.Varnok","CFBundleShortVersionString":"2.0"})");
        std::string content(20'000, '\0');
        for (int i = 0; i < 2000; ++i) {
            // Each byte is the low 8 bits of one draw. The buffer is refilled for each file, so
            // the files differ from one another.
            for (char& c : content) c = static_cast<char>(noise());
            add("Varnok/share/varnok/f" + std::to_string(i), content);
        }
        // Closing writes the zip's central directory, so the file must be closed before it is
        // hashed below.
        archive_write_close(a);
        archive_write_free(a);

        EVP_PKEY* key = nullptr;
        EVP_PKEY_CTX* context = EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr);
        EVP_PKEY_keygen_init(context);
        EVP_PKEY_keygen(context, &key);
        EVP_PKEY_CTX_free(context);
        unsigned char raw[32];
        // Holds the buffer's capacity going in and the key's length coming out; size does the same
        // for the signature.
        std::size_t rawSize = sizeof raw;
        EVP_PKEY_get_raw_public_key(key, raw, &rawSize);
        expected.publicKey = base64(raw, rawSize);
        expected.sha256 = *UpdatePrompt::sha256OfFile(folder / "update.zip");
        // The signature covers the prefix followed by the digest's text, not the archive's bytes.
        const std::string message = std::string(UpdatePrompt::signedPrefix) + *expected.sha256;
        EVP_MD_CTX* signing = EVP_MD_CTX_new();
        // Ed25519 does its own hashing, so no digest is named and the message is signed in a
        // single call.
        EVP_DigestSignInit(signing, nullptr, nullptr, nullptr, key);
        unsigned char signature[64];
        std::size_t size = sizeof signature;
        EVP_DigestSign(signing, signature, &size, reinterpret_cast<const unsigned char*>(message.data()), message.size());
        EVP_MD_CTX_free(signing);
        EVP_PKEY_free(key);
        expected.signature = base64(signature, size);
        expected.bundleIdentifier = "app.varnok.Varnok";
        expected.currentVersion = "1.0";
    }
    // Runs at program exit, since the one instance is static. The error code keeps a failed
    // removal from throwing out of the destructor.
    ~BigArchive() {
        std::error_code error;
        fs::remove_all(folder, error);
    }
};

void BM_UnpackAndVerify(benchmark::State& state) {
    // Built on the first call, before the timed loop starts, and reused if the benchmark function
    // is called again.
    static BigArchive big;
    for (auto _ : state) {
        std::error_code error;
        // Each pass starts without the folder x. The removal is inside the timed loop, so its cost
        // is part of the result.
        fs::remove_all(big.folder / "x", error);
        benchmark::DoNotOptimize(UpdateInstaller::unpackAndVerify(big.folder, big.expected));
    }
}
BENCHMARK(BM_UnpackAndVerify)->Unit(benchmark::kMillisecond)->Iterations(5);

// The history runs newest first, from 1.300.0 down to 1.1.0, with six bullets and a paragraph in
// each section. The versions passed to parse, 1.0 and 1.300.0, span all 300 sections, 1,800
// bullets.
void BM_ParseNotes(benchmark::State& state) {
    std::string text = "# 改定履歴\n\n";
    for (int i = 300; i > 0; --i) {
        text += "## 1." + std::to_string(i) + ".0（2026年12月10日）\n\n";
        for (int k = 0; k < 6; ++k) text += "- **大きな**変更と `小さな` 直し、そのほか細かなこと\n";
        text += "\n説明の段落は読みません。\n\n";
    }
    for (auto _ : state) benchmark::DoNotOptimize(UpdateReleaseNotes::parse(text, "1.0", "1.300.0"));
}
BENCHMARK(BM_ParseNotes)->Unit(benchmark::kMillisecond);

// One progress report: the model's phase changes and the shown window is laid out and drawn again.
void BM_ProgressRedraw(benchmark::State& state) {
    // The clock, log and defaults are declared before the window, so they are destroyed after it.
    VirtualClock clock;
    platform::VirtualSystemLog log;
    platform::VirtualBundleInfo bundle;
    platform::VirtualUserDefaults defaults{bundle};
    UpdatePrompt::UpdateModelServices s{clock, nullptr, defaults, log};
    auto model = std::make_shared<UpdatePrompt::UpdateModel>(s, "Varnok", "1.0", UpdatePrompt::Feed{"2.0"},
                                                             std::nullopt, UpdatePrompt::Phase::downloading);
    UpdatePrompt::UpdateWindow window(model, std::nullopt);
    window.show();
    std::int64_t received = 0;
    for (auto _ : state) {
        // The count grows on every pass, so each report differs from the last; the first gives
        // 65,536 / 40,000,000, about 0.0016.
        received += 65'536;
        model->phase.set(UpdatePrompt::PhaseState::downloading(received / 40e6, received, 40'000'000));
        // Delivers the events the phase change queued before grab() renders the window into an
        // image, so the drawing is done within the timed pass.
        QCoreApplication::processEvents();
        benchmark::DoNotOptimize(window.grab());
    }
}
BENCHMARK(BM_ProgressRedraw)->Unit(benchmark::kMillisecond);

} // namespace
