/*
 * Gives the window settings their rules and their JSON form. load passes the file's text through
 * the store to decode, and save hands the store what writeJson produces; both directions use the
 * one field table at the end. Validity is separate: problem judges settings already in memory, and
 * neither loading nor saving calls it here.
 */
#include "window/WindowSettings.h"

#include "base/JsonFields.h"
#include "base/L10n.h"

namespace varnok {

namespace {

DocumentKind windowKind() {
    return {L("ウインドウの設定"),
            [](const std::string& reason) { return L("ウインドウの設定のファイルを読めませんでした（%@）", reason); }};
}

} // namespace

std::string label(ResizeCorner corner) {
    switch (corner) {
    case ResizeCorner::bottomRight: return L("いつも右下の角");
    case ResizeCorner::nearest: return L("いちばん近い角");
    }
    return {};
}

std::string label(WindowSettings::RaiseMode mode) {
    switch (mode) {
    case WindowSettings::RaiseMode::never: return L("出さない");
    case WindowSettings::RaiseMode::sameApp: return L("同じアプリのときだけ");
    case WindowSettings::RaiseMode::always: return L("いつも");
    }
    return {};
}

// raise outranks raiseSameApp, so a file with both set reads as always.
WindowSettings::RaiseMode WindowSettings::raiseMode() const {
    if (raise) return RaiseMode::always;
    if (raiseSameApp) return RaiseMode::sameApp;
    return RaiseMode::never;
}

void WindowSettings::setRaiseMode(RaiseMode mode) {
    raise = mode == RaiseMode::always;
    // always sets this flag too, so raise and raiseSameApp are then both true; raiseMode still
    // answers always because it tests raise first.
    raiseSameApp = mode != RaiseMode::never;
}

bool WindowSettings::shouldRaise(const WindowSettings& settings, std::int32_t windowPID,
                                 std::optional<std::int32_t> frontPID) {
    if (settings.raise) return true;
    // An unknown frontmost application counts as a different one, so the window is not raised.
    if (settings.raiseSameApp) return frontPID && *frontPID == windowPID;
    return false;
}

// A mask matters only while its action is on: equal masks are accepted when just one of the two is
// enabled. The first problem found is the one returned.
std::optional<std::string> WindowSettings::problem() const {
    if (move && moveMods == 0) return L("移動の修飾キーを選んでください");
    if (resize && resizeMods == 0) return L("大きさの修飾キーを選んでください");
    if (move && resize && moveMods == resizeMods)
        return L("移動と大きさの修飾キーが同じ組み合わせです。別の組み合わせにしてください");
    return std::nullopt;
}

std::filesystem::path WindowSettings::file(const Store& store) { return store.folder() / fileName; }

Loaded<WindowSettings> WindowSettings::load(const Store& store, const std::filesystem::path& file) {
    return store.loadDocument<WindowSettings>(file, windowKind(), [](std::string_view text) { return decode(text); });
}

void WindowSettings::save(const Store& store, const std::filesystem::path& file) const {
    store.saveJson(writeJson(*this), file);
}

WindowSettings WindowSettings::decode(std::string_view text) { return decodeJson<WindowSettings>(text); }

namespace {

// An unknown corner, whatever its type, is read as the default rather than failing the file.
void readCorner(const JsonValue& v, std::string_view key, ResizeCorner& out) {
    // An absent key or a value that is not a string leaves out as it was; a string naming no case
    // sets bottomRight.
    if (auto corner = v.member(key); corner && corner->json().is_string())
        out = caseNamed<ResizeCorner>(corner->json().get_ref<const std::string&>()).value_or(ResizeCorner::bottomRight);
}

// These strings are the file format. Renaming one would make the value in existing files go
// unread, leaving the default in its place.
constexpr auto kWindowFields = jsonFields(
    field("move", &WindowSettings::move),
    field("resize", &WindowSettings::resize),
    field("moveMods", &WindowSettings::moveMods),
    field("resizeMods", &WindowSettings::resizeMods),
    field("raise", &WindowSettings::raise),
    field("raiseSameApp", &WindowSettings::raiseSameApp),
    field("excluded", &WindowSettings::excluded),
    field("hover", &WindowSettings::hover),
    field("corner", &WindowSettings::corner).readWith(readCorner),
    field("snap", &WindowSettings::snap),
    field("snapWide", &WindowSettings::snapWide),
    field("resizeLive", &WindowSettings::resizeLive));

} // namespace

WindowSettings JsonTraits<WindowSettings>::read(const JsonValue& v) { return kWindowFields.read(v); }

Json JsonTraits<WindowSettings>::write(const WindowSettings& s) { return kWindowFields.write(s); }

} // namespace varnok
