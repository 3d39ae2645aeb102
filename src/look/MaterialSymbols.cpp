/*
 * Finds, registers and hands out the icon font, and turns icon names into the characters to draw
 * with it. font() asks familyAvailable(), which first carries out a registration left by
 * registerWhenUsed(), so the font files are loaded only when a family is first asked for. Answers
 * about families are cached and dropped whenever the application's fonts change. The outlined
 * family is required, while the filled one is optional and falls back to the outlined.
 */
#include "look/MaterialSymbols.h"

#include "platform/BundleInfo.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QStringList>
#include <QtGlobal>

#include <algorithm>
#include <system_error>
#include <utility>

#ifndef VARNOK_ICON_FONT_DIR
#define VARNOK_ICON_FONT_DIR ""
#endif

namespace varnok::MaterialSymbols {

namespace {

// The length is passed along because a string_view need not end in a zero byte.
QString qs(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

// Encodes one code point as UTF-8, in one to four bytes by its size. The value must be a valid
// code point, as nothing here checks it.
std::string utf8(char32_t c) {
    std::string out;
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        // The branch that the icon table's codes take: 0xE5CD splits into 1110, 010111 and 001101
        // and becomes the bytes EE 97 8D.
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
    return out;
}

// Every icon drawn asks for its family: the answers are kept until the application's fonts change.
std::map<std::string, bool, std::less<>>& knownFamilies() {
    // A negative answer is kept too, so a missing family does not cost a search for each icon. The
    // transparent comparison lets a string_view be looked up without building a string.
    static std::map<std::string, bool, std::less<>> known;
    return known;
}

// A registration put off until a family is first asked for, with the callback that receives its
// result.
struct Deferred {
    std::vector<std::filesystem::path> folders;
    std::function<void(const RegisterResult&)> then;
};
std::optional<Deferred>& deferred() {
    static std::optional<Deferred> pending;
    return pending;
}

// Registers one font file, from the first folder that has it. That folder decides: if the file
// there cannot be loaded, later folders are not tried. The result is missing only when no folder
// holds the file.
Registration registerOne(std::string_view familyName, std::string_view file,
                         const std::vector<std::filesystem::path>& folders) {
    if (familyAvailable(familyName)) return Registration::alreadyAvailable;
    for (const auto& folder : folders) {
        std::error_code ec;
        const auto path = folder / file;
        // An empty folder would make the path relative to the working directory. With the error
        // code, an unreadable folder counts as not having the file instead of throwing.
        if (folder.empty() || !std::filesystem::is_regular_file(path, ec)) continue;
        const int id = QFontDatabase::addApplicationFont(QString::fromStdString(path.string()));
        // The check at the top may just have stored that the family is absent; without clearing,
        // the check below would read that old answer and report a failure.
        knownFamilies().clear();
        if (id < 0) return Registration::failed;
        // A file that loads but does not carry the expected family name counts as failed, since
        // font() looks the font up by that name.
        return familyAvailable(familyName) ? Registration::registered : Registration::failed;
    }
    return Registration::missing;
}

} // namespace

const std::map<std::string, char32_t, std::less<>>& codepoints() {
    static const std::map<std::string, char32_t, std::less<>> table{
        {"add_circle", 0xE990},
        {"schedule", 0xEFD6},
        {"power_settings_new", 0xF8C7},
        {"wb_sunny", 0xE430},
        {"short_text", 0xE261},
        {"menu", 0xE5D2},
        {"upload_file", 0xE9FC},
        {"fiber_manual_record", 0xE061},
        {"ios_share", 0xE6B8},
        {"apps", 0xE5C3},
        {"check_circle", 0xF0BE},
        {"close", 0xE5CD},
        {"auto_awesome", 0xE65F},
        {"history", 0xE8B3},
        {"data_object", 0xEAD3},
        {"content_paste", 0xE14F},
        {"help", 0xE8FD},
        {"notifications", 0xE7F5},
        {"terminal", 0xEB8E},
        {"code", 0xE86F},
        {"call_split", 0xE0B6},
        {"hourglass_top", 0xEA5B},
        {"repeat", 0xE040},
        {"drive_file_move", 0xE9A1},
        {"tab", 0xE8D8},
        {"ads_click", 0xE762},
        {"web_asset", 0xE069},
        {"my_location", 0xE55C},
        {"more_horiz", 0xE5D3},
        {"edit_note", 0xE745},
        {"block", 0xF08C},
        {"content_copy", 0xE14D},
        {"send", 0xE163},
        {"stop_circle", 0xEF71},
        {"build", 0xF8CD},
        {"chat", 0xE0C9},
        {"delete", 0xE92E},
        {"download", 0xF090},
        {"edit", 0xF097},
        {"error", 0xF8B6},
        {"folder_open", 0xE2C8},
        {"info", 0xE88E},
        {"keyboard", 0xE312},
        {"keyboard_command_key", 0xEAE7},
        {"list", 0xE896},
        {"open_in_new", 0xE89E},
        {"pause", 0xE034},
        {"play_arrow", 0xE037},
        {"settings", 0xE8B8},
        {"left_panel_close", 0xF717},
        {"left_panel_open", 0xF716},
        {"warning", 0xF083},
        {"arrow_back", 0xE5C4},
        {"arrow_downward", 0xE5DB},
        {"arrow_forward", 0xE5C8},
        {"arrow_upward", 0xE5D8},
        {"language", 0xEA07},
        {"tune", 0xE429},
        {"public", 0xE80B},
        {"search", 0xEF7A},
        {"refresh", 0xE5D5},
        {"expand_more", 0xE5CF},
        {"keep", 0xF027},
        {"keep_off", 0xE6F9},
        {"text_snippet", 0xF1C6},
        {"drag_indicator", 0xE945},
        {"account_tree", 0xE97A},
        {"select_window", 0xE6FA},
        {"timer", 0xE425},
        {"computer", 0xE31E},
        {"text_fields", 0xE262},
        {"menu_open", 0xE9BD},
        {"add", 0xE145},
        {"fingerprint", 0xE90D},
        {"keyboard_capslock", 0xE318},
    };
    return table;
}

// A name outside the table comes back unchanged as its own text, so the result is empty only for
// an empty name.
std::string glyph(std::string_view name) {
    const auto& table = codepoints();
    if (auto it = table.find(name); it != table.end()) return utf8(it->second);
    return std::string(name);
}

QString glyphText(std::string_view name) { return QString::fromStdString(glyph(name)); }

// Keeps the value within 20 to 48: an icon of 18 uses 20, and one of 64 uses 48.
double opticalSize(double size) { return std::clamp(size, 20.0, 48.0); }

std::filesystem::path builtFontFolder() { return std::filesystem::path(VARNOK_ICON_FONT_DIR); }

std::vector<std::filesystem::path> fontFolders(const platform::BundleInfo& bundle) {
    // The order matters, as the first folder holding a file wins: the bundle's own fonts come
    // before the folder set at build time.
    std::vector<std::filesystem::path> folders{bundle.resourcesFolder() / "Fonts"};
    if (!builtFontFolder().empty()) folders.push_back(builtFontFolder());
    return folders;
}

// Tells whether a family is installed, ignoring case. A waiting registration is carried out first,
// whichever family is asked for, so that the answer already takes its fonts into account.
bool familyAvailable(std::string_view familyName) {
    // Taken out first: the registration asks this function again.
    if (auto pending = std::exchange(deferred(), std::nullopt)) {
        const RegisterResult result = registerFont(pending->folders);
        if (pending->then) pending->then(result);
    }
    static bool watching = false;
    // Answers are cached only once the application object exists, because only its signal can tell
    // that they are out of date. Until then each call searches the families afresh and stores
    // nothing.
    if (!watching && qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        watching = true;
        QObject::connect(qGuiApp, &QGuiApplication::fontDatabaseChanged, [] { knownFamilies().clear(); });
    }
    auto& known = knownFamilies();
    if (auto it = known.find(familyName); watching && it != known.end()) return it->second;
    // Not hasFamily(): it resolves the name through fontconfig's substitutions, which costs more.
    const bool has = QFontDatabase::families().contains(qs(familyName), Qt::CaseInsensitive);
    if (watching) known.emplace(std::string(familyName), has);
    return has;
}

// The two families are registered independently, so the filled one may be missing while the
// outlined one works.
RegisterResult registerFont(const std::vector<std::filesystem::path>& folders) {
    RegisterResult result;
    result.outlined = registerOne(family, fileName, folders);
    result.filled = registerOne(filledFamily, filledFileName, folders);
    return result;
}

RegisterResult registerFont(const platform::BundleInfo& bundle) { return registerFont(fontFolders(bundle)); }

void registerWhenUsed(std::vector<std::filesystem::path> folders, std::function<void(const RegisterResult&)> then) {
    // There is room for one waiting registration: a second call before the first use replaces the
    // folders and the callback of the first, which is then not called.
    deferred() = Deferred{std::move(folders), std::move(then)};
}

// Gives none without the outlined family, even if the filled one is there, and callers then draw
// their fallback.
std::optional<QFont> font(double size, bool fill, double weight) {
    if (!familyAvailable(family)) return std::nullopt;
    // Without the filled family a filled icon uses the outlined one; where variable axes can be
    // set, the FILL axis below still asks for the filled form.
    const bool filledInstance = fill && familyAvailable(filledFamily);
    QFont f(qs(filledInstance ? filledFamily : family));
    // Sizes below half a pixel would round to 0, which Qt refuses.
    f.setPixelSize(std::max(1, qRound(size)));
    f.setStyleStrategy(QFont::NoFontMerging);   // a missing glyph must not come from another font
    f.setHintingPreference(QFont::PreferNoHinting);
#if QT_VERSION >= QT_VERSION_CHECK(6, 7, 0)
    f.setVariableAxis(QFont::Tag("FILL"), fill ? 1.0f : 0.0f);
    f.setVariableAxis(QFont::Tag("wght"), static_cast<float>(weight));
    // The optical size is limited separately, so a small icon keeps its pixel size: at 18 the font
    // is set to 18 pixels with an optical size of 20.
    f.setVariableAxis(QFont::Tag("opsz"), static_cast<float>(opticalSize(size)));
#else
    (void)weight;   // the static instances are drawn at weight 400
#endif
    return f;
}

} // namespace varnok::MaterialSymbols
