/*
 * Takes the archive in a work folder through a fixed chain of checks and gives either the new
 * version's folder or a Failure with texts for the user. The chain stops at the first check that
 * fails, and the later ones rely on the earlier: unpacking waits for digest and signature, the
 * version for the folder found. All it needs comes in as arguments and it keeps no state, so it
 * can run on a background thread. What it unpacked stays in the work folder even after a failure,
 * for the caller to remove.
 */
#include "update/UpdateInstaller.h"

#include "update/SafeUnpack.h"
#include "update/Signature.h"
#include "update/Versions.h"

#include "base/L10n.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <fstream>
#include <sstream>

namespace varnok::UpdateInstaller {
namespace {

// None means there is no readable Info.json; a file that holds no JSON object gives an empty
// object instead. findAppIn() needs the difference, as the first folder is searched further and
// the second is not.
std::optional<nlohmann::json> infoOf(const std::filesystem::path& folder) {
    std::ifstream in(folder / "Info.json", std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    // The false turns off exceptions: broken text gives a discarded value, which is_object()
    // rejects.
    nlohmann::json info = nlohmann::json::parse(text.str(), nullptr, false);
    if (!info.is_object()) return nlohmann::json::object();
    return info;
}

std::optional<std::string> stringIn(const nlohmann::json& info, const char* key) {
    const auto it = info.find(key);
    // A value of another type counts as missing, since get<std::string>() would throw on it.
    if (it == info.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

std::optional<std::filesystem::path> findAppIn(const std::filesystem::path& folder,
                                               const std::optional<std::string>& identifier, int depth) {
    // The starting folder is depth 0; anything nested deeper than 64 is not searched, which bounds
    // the recursion.
    if (depth > 64) return std::nullopt;
    std::error_code error;
    std::vector<std::filesystem::path> children;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        const std::string name = entry.path().filename().string();
        std::error_code typeError;
        // is_directory() follows links, so links need their own test to keep the walk inside the
        // folder.
        if (name.starts_with('.') || !entry.is_directory(typeError) || entry.is_symlink(typeError)) continue;
        children.push_back(entry.path());
    }
    // The iterator's order is unspecified; sorting makes the same archive always give the same
    // match.
    std::sort(children.begin(), children.end());
    for (const auto& child : children) {
        if (const auto info = infoOf(child)) {
            if (stringIn(*info, "CFBundleIdentifier") == identifier) return child;
            continue;
        }
        if (auto found = findAppIn(child, identifier, depth + 1)) return found;
    }
    return std::nullopt;
}

// Only A to F matter in hex: "9F" becomes "9f", the form sha256OfFile() returns.
std::string lowerCase(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'F') c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

} // namespace

Failure signatureFailure() {
    return {L("署名を確認できませんでした。"),
            L("ダウンロードしたものが、開発元の署名と一致しません。ダウンロードページから、もう一度インストールしてください。")};
}

std::optional<std::filesystem::path> findApp(const std::filesystem::path& folder,
                                             const std::optional<std::string>& bundleIdentifier) {
    return findAppIn(folder, bundleIdentifier, 0);
}

Result unpackAndVerify(const std::filesystem::path& work, const Expected& expected) {
    const auto archive = work / "update.zip";
    // Nothing of the archive is read as an archive before it is known to be ours.
    const auto digest = UpdatePrompt::sha256OfFile(archive);
    if (!digest || !expected.sha256 || lowerCase(*expected.sha256) != *digest) return signatureFailure();
    // Verified against the digest computed from the file, already in the lower case that the
    // signed text uses.
    if (!expected.signature || !UpdatePrompt::signatureValid(*digest, *expected.signature, expected.publicKey)) {
        return signatureFailure();
    }
    const auto content = work / "x";
    if (const auto reason = UpdatePrompt::unpackZip(archive, content)) {
        return Failure{L("ダウンロードしたファイルを展開できませんでした。"), *reason};
    }
    const auto app = findApp(content, expected.bundleIdentifier);
    if (!app) {
        return Failure{L("ダウンロードしたファイルに、このアプリが入っていませんでした。"),
                       L("ダウンロードページから、もう一度インストールしてください。")};
    }
    const std::string version = stringIn(*infoOf(*app), "CFBundleShortVersionString").value_or("");
    // The version is read from the unpacked folder, not the feed, so a correctly signed archive of
    // an older release stops here.
    if (!UpdatePrompt::isNewer(version, expected.currentVersion)) {
        return Failure{L("ダウンロードしたものが、新しいバージョンではありませんでした。"),
                       L("中身のバージョン: %@", version.empty() ? std::string("?") : version)};
    }
    return *app;
}

} // namespace varnok::UpdateInstaller
