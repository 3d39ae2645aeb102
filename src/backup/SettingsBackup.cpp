/*
 * Turns the user's settings into one JSON text and back, and runs the export and import dialogues
 * around that. Export takes the host's content, encodes it and writes it where the user chose.
 * Import decodes the whole chosen file first, asks, writes a safety copy of the settings as they
 * are then, and only after that hands the file's content to the host. Each safety copy written
 * also prunes the older ones in its folder. A file that does not decode ends as a Failure with one
 * user-facing text, before anything has changed.
 */
#include "backup/SettingsBackup.h"

#include "base/Files.h"
#include "base/IsoDate.h"
#include "base/Json.h"
#include "base/L10n.h"
#include "base/L10nDate.h"
#include "base/Text.h"
#include "platform/Dialogs.h"
#include "platform/FileSystem.h"
#include "platform/Workspace.h"
#include "store/Store.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace varnok::SettingsBackup {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Each three bytes become four characters of six bits; one or two left over are padded with '='.
// The two bytes of "Ma" give n = 0x4D6100, whose top three groups are 19, 22 and 4, so the text is
// "TWE=".
std::string toBase64(std::string_view bytes) {
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        // The cast through uint8_t matters where char is signed: a byte from 0x80 up would
        // otherwise extend its sign over the bits of its neighbours.
        const auto n = (std::uint32_t(std::uint8_t(bytes[i])) << 16) | (std::uint32_t(std::uint8_t(bytes[i + 1])) << 8) |
                       std::uint8_t(bytes[i + 2]);
        for (int s = 18; s >= 0; s -= 6) out += kAlphabet[(n >> s) & 63];
    }
    const std::size_t rest = bytes.size() - i;
    if (rest > 0) {
        std::uint32_t n = std::uint32_t(std::uint8_t(bytes[i])) << 16;
        if (rest == 2) n |= std::uint32_t(std::uint8_t(bytes[i + 1])) << 8;
        out += kAlphabet[(n >> 18) & 63];
        out += kAlphabet[(n >> 12) & 63];
        out += rest == 2 ? kAlphabet[(n >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

// Strict: padded, no blanks, no bits after the last byte.
std::optional<std::string> fromBase64(std::string_view text) {
    // Empty text passes this test and decodes to an empty string.
    if (text.size() % 4 != 0) return std::nullopt;
    static const auto table = [] {
        std::array<int, 256> t{};
        // -1 marks every character outside the alphabet. '=' is one of them, so padding anywhere
        // but in the last two places of the text is refused by the lookup below.
        t.fill(-1);
        for (std::size_t i = 0; i < kAlphabet.size(); ++i) t[std::uint8_t(kAlphabet[i])] = int(i);
        return t;
    }();
    std::string out;
    out.reserve(text.size() / 4 * 3);
    for (std::size_t i = 0; i < text.size(); i += 4) {
        const bool last = i + 4 == text.size();
        int v[4];
        int pad = 0;
        for (int k = 0; k < 4; ++k) {
            const char c = text[i + k];
            if (c == '=' && last && k >= 2) {
                v[k] = 0;
                ++pad;
                continue;
            }
            // Nothing may follow padding within the group: "TW=E" is refused here.
            if (pad > 0) return std::nullopt;
            v[k] = table[std::uint8_t(c)];
            if (v[k] < 0) return std::nullopt;
        }
        const std::uint32_t n = (std::uint32_t(v[0]) << 18) | (std::uint32_t(v[1]) << 12) | (std::uint32_t(v[2]) << 6) | std::uint32_t(v[3]);
        // One '=' leaves two bytes, so the low 8 bits must be zero; two leave one byte and 16 such
        // bits. "TWF=" gives 0x4D6140, whose low byte is 0x40, and is refused, so that different
        // texts never decode to the same bytes.
        if ((pad == 1 && (n & 0xFF)) || (pad == 2 && (n & 0xFFFF))) return std::nullopt;
        out += char((n >> 16) & 0xFF);
        if (pad < 2) out += char((n >> 8) & 0xFF);
        if (pad < 1) out += char(n & 0xFF);
    }
    return out;
}

std::string refusal() { return L("Varnokの設定のファイルとして読めませんでした"); }

// A missing key or a value that is not an array refuses the file rather than reading as an empty
// list, since an import replaces the current settings with what is read.
template <class T>
std::vector<T> listOf(const JsonValue& root, std::string_view key) {
    const Json& j = root.json();
    auto it = j.find(key);
    if (it == j.end() || !it->is_array()) throw Failure(refusal());
    return root.child(*it, key).elements<T>();
}

std::string stringOf(const Json& root, std::string_view key) {
    auto it = root.find(key);
    if (it == root.end() || !it->is_string()) throw Failure(refusal());
    return it->get<std::string>();
}

// The digits run from year to second at fixed width, so within one zone the order of the names is
// the order of the times. prune relies on this to find the newest copies without reading file
// dates.
std::string copyName(TimePoint t, const std::string& zone) {
    return std::string("読み込む前 ") + formatDate(t, "yyyyMMdd-HHmmss", "en_US_POSIX", zone) + "." + ext;
}

} // namespace

fs::path safetyFolder(const Store& store) { return store.localFolder() / safetyFolderName; }

std::string Content::summary() const {
    return L("ランチャー %@件・キーの割り当て %@件・パレット %@つ・マクロ %@つ・画像 %@枚", std::to_string(entries.size()),
             std::to_string(rules.size()), std::to_string(palettes.size()), std::to_string(macros.size()),
             std::to_string(images.size()));
}

std::string encode(const Content& c) {
    Json o = Json::object();
    o["app"] = c.app;
    o["version"] = c.version;
    o["madeAt"] = isoDate(c.madeAt);
    o["mac"] = c.mac;
    o["entries"] = writeJson(c.entries);
    o["rules"] = writeJson(c.rules);
    o["palettes"] = writeJson(c.palettes);
    o["macros"] = writeJson(c.macros);
    Json images = Json::object();
    // JSON strings hold text, not arbitrary bytes, so the image data goes in as base64.
    for (const auto& [name, bytes] : c.images) images[name] = toBase64(bytes);
    o["images"] = std::move(images);
    // These two are left out when unset, while the lists are written even when empty; decode
    // accordingly insists on the lists and reads these two as optional.
    if (c.window) o["window"] = writeJson(*c.window);
    if (c.present) o["present"] = writeJson(*c.present);
    return prettyJson(o);
}

Content decode(std::string_view bytes) {
    try {
        const Json document = parseJson(bytes);
        if (!document.is_object()) throw Failure(refusal());
        const JsonValue root(document);
        Content c;
        c.app = stringOf(document, "app");
        // Only the program's name is compared. The version is read and kept for display, but no
        // value of it refuses a file.
        if (c.app != appName) throw Failure(refusal());
        c.version = stringOf(document, "version");
        const auto made = parseIsoDate(stringOf(document, "madeAt"));
        if (!made) throw Failure(refusal());
        c.madeAt = *made;
        c.mac = stringOf(document, "mac");
        c.entries = listOf<LaunchEntry>(root, "entries");
        c.rules = listOf<RemapRule>(root, "rules");
        c.palettes = listOf<KeyPalette>(root, "palettes");
        c.macros = listOf<Macro>(root, "macros");
        auto images = document.find("images");
        if (images == document.end() || !images->is_object()) throw Failure(refusal());
        for (const auto& [name, value] : images->items()) {
            if (!value.is_string()) throw Failure(refusal());
            auto data = fromBase64(value.get_ref<const std::string&>());
            if (!data) throw Failure(refusal());
            c.images.emplace(name, std::move(*data));
        }
        c.window = root.optional<WindowSettings>("window");
        c.present = root.optional<PresentSettings>("present");
        return c;
    } catch (const JsonError&) {
        // The decoder's own words are not for the user.
        throw Failure(refusal());
    }
}

std::map<std::string, std::string> images(const fs::path& folder) {
    std::map<std::string, std::string> out;
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    // A folder that cannot be opened, such as one not made yet, gives an empty map rather than an
    // error.
    if (ec) return out;
    for (const auto& entry : it) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with(".")) continue;
        if (!entry.is_regular_file(ec)) continue;
        try {
            std::string bytes = readFile(entry.path());
            if (!bytes.empty()) out.emplace(name, std::move(bytes));
        } catch (const FileError&) {
            // Left out of the backup.
        }
    }
    return out;
}

bool plainName(std::string_view name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
           name.find('\0') == std::string_view::npos && !name.starts_with(".");
}

// The returned function holds a reference to files and must not outlive it.
Remove trashRemoval(platform::FileSystem& files) {
    return [&files](const fs::path& file) {
        try {
            files.moveToTrash(file);
        } catch (const std::exception&) {
            // The copy just written stays valid; an old one stays a while longer.
        }
    };
}

fs::path writeSafetyCopy(const Content& content, const fs::path& folder, TimePoint now, const Remove& remove,
                         const std::string& zone) {
    fs::create_directories(folder);
    if (!fs::is_directory(folder)) throw FileError(L("「%@」はフォルダではありません", folder.string()));
    // The name carries whole seconds only, so the search for a free one starts from a whole second
    // and steps by one.
    TimePoint t = std::floor(now);
    std::error_code ec;
    fs::path file = folder / copyName(t, zone);
    // symlink_status looks at the link itself, so even a link whose target is gone counts as a
    // taken name. With 12:00:00 and 12:00:01 taken, the copy is named 12:00:02. The search is
    // bounded at 86400 steps, one day of seconds.
    for (int tries = 0; tries < 86400 && fs::exists(fs::symlink_status(file, ec)); ++tries) file = folder / copyName(t += 1, zone);
    writeFileAtomically(file, encode(content), 0600, 0700);
    // Pruning comes after the write, so a copy that fails to be written throws before any older
    // one is removed. The new file is spared by name because, after the clock was set back, it
    // could sort below ten older copies and be removed at once.
    prune(folder, remove, file);
    return file;
}

void prune(const fs::path& folder, const Remove& remove, const std::optional<fs::path>& spare) {
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    if (ec) return;
    // The names are gathered before anything is removed, so the folder does not change while it is
    // being iterated.
    std::vector<std::string> names;
    for (const auto& entry : it) {
        const fs::path p = entry.path();
        if (p.extension() == std::string(".") + ext) names.push_back(p.filename().string());
    }
    std::sort(names.begin(), names.end(), std::greater<>());
    const std::string spared = spare ? spare->filename().string() : std::string();
    const bool spareHere = spare && std::find(names.begin(), names.end(), spared) != names.end();
    // The spared file takes one of the `keep` places in advance. With 12 copies and the spared one
    // sorting last, the nine greatest stay beside it and the other two go. A spare that is not in
    // the folder takes no place.
    std::size_t kept = spareHere ? 1 : 0;
    for (const auto& name : names) {
        if (spareHere && name == spared) continue;
        if (kept < keep) {
            ++kept;
            continue;
        }
        remove(folder / name);
    }
}

void exportFile(const Dialogue& d) {
    platform::SavePanel panel;
    panel.name = L("Varnokの設定 %@.%@", formatDate(d.clock.now(), "yyyyMMdd-HHmm", "en_US_POSIX", d.zone), std::string(ext));
    panel.extensions = {ext};
    panel.message = L("ランチャー・キーの割り当て・パレット・マクロ・画像のクリックの画像を、1つのファイルにします。");
    const auto where = d.dialogs.save(panel);
    if (!where || where->empty()) return;
    // Read after the panel has closed, so the file holds the settings as they are at the time of
    // writing, not as they were when the panel opened.
    const Content content = d.host.backupContent();
    try {
        writeFileAtomically(*where, encode(content), 0600, 0700);
    } catch (const std::exception& e) {
        d.host.backupNotice(L("設定を書き出せませんでした（%@）", std::string(e.what())), true);
        return;
    }
    d.host.backupNotice(L("設定を書き出しました（%@）", content.summary()), false);
}

void importFile(const Dialogue& d) {
    platform::OpenPanel panel;
    panel.message = L("書き出した設定のファイルを選んでください。今の設定と置き換えます。");
    panel.extensions = {ext};
    panel.multiple = false;
    const auto chosen = d.dialogs.open(panel);
    if (!chosen || chosen->empty()) return;
    Content file;
    try {
        // Decoding in full before the question means that a bad file never reaches it, and that
        // the question can show what the file contains.
        file = decode(readFile(chosen->front()));
    } catch (const std::exception& e) {
        d.host.backupNotice(L("設定を読み込めませんでした（%@）", std::string(e.what())), true);
        return;
    }
    // This reading serves the question's text only; the safety copy uses a later one.
    const Content current = d.host.backupContent();
    platform::Alert alert;
    alert.style = platform::Alert::Style::warning;
    alert.title = L("今の設定を、読み込む設定と置き換えますか？");
    const std::string made = formatDate(file.madeAt, L10nDate::format("yyyy年M月d日 H:mm", "yMMMd Hmm"), "ja_JP", d.zone);
    alert.text = "読み込む設定: " + file.summary() + "\n今の設定: " + current.summary() + "\n書き出した日時: " + made + "（" +
                 file.mac + "・バージョン " + file.version + "）\n\n置き換える前に、今の設定をこの Mac の「読み込む前の控え」に書き出します。" +
                 Store::sharedIn() + "置いている設定は、ほかの Mac にも届きます。";
    alert.buttons = {L("置き換える"), L("キャンセル")};
    alert.defaultButton = 0;
    alert.cancelButton = 1;
    // Only the first button, the replacing one, goes on. With any other answer nothing has been
    // written or changed.
    if (d.dialogs.alert(alert) != 0) return;
    // The question ran the event loop: the poll may have taken another Mac's change meanwhile.
    const Content before = d.host.backupContent();
    try {
        // The copy must be on disk before applyBackup replaces the settings, as it is the way back
        // to them. If it fails, the import stops here with the settings untouched.
        writeSafetyCopy(before, safetyFolder(d.store), d.clock.now(), trashRemoval(d.files), d.zone);
    } catch (const std::exception& e) {
        d.host.backupNotice(L("今の設定の控えを書き出せなかったので、読み込みをやめました（%@）", std::string(e.what())), true);
        return;
    }
    if (d.host.applyBackup(file))
        d.host.backupNotice(L("設定を読み込みました（%@）。前の設定は「読み込む前の控え」に書き出してあります", file.summary()), false);
}

void revealSafetyFolder(const Store& store, platform::FileSystem& files, platform::Workspace& workspace) {
    const fs::path folder = safetyFolder(store);
    try {
        // The folder may not exist before the first import has written a copy, so it is made here
        // to give the workspace something to open.
        files.createFolders(folder);
    } catch (const std::exception&) {
        // Opening is still tried.
    }
    workspace.openURL(folder.string());
}

} // namespace varnok::SettingsBackup
