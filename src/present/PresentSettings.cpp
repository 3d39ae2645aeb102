#include "present/PresentSettings.h"

#include "base/Json.h"
#include "base/L10n.h"

#include <algorithm>

namespace varnok {

namespace {

DocumentKind presentKind() {
    return {L("プレゼンの設定"),
            [](const std::string& reason) { return L("プレゼンの設定のファイルを読めませんでした（%@）", reason); }};
}

// A field that is missing or does not read keeps what it had; the rest of its part still loads.
template <class T>
void lenient(const JsonValue& part, std::string_view key, T& field) {
    try {
        if (auto value = part.optional<T>(key)) field = std::move(*value);
    } catch (const JsonError&) {
    }
}

// A part that is missing or is not an object takes its defaults.
std::optional<JsonValue> partOf(const JsonValue& doc, std::string_view key) {
    auto part = doc.member(key);
    if (!part || !part->json().is_object()) return std::nullopt;
    return part;
}

PresentSettings::Draw readDraw(const JsonValue& v) {
    PresentSettings::Draw d;
    lenient(v, "enabled", d.enabled);
    lenient(v, "keyMode", d.keyMode);
    lenient(v, "tool", d.tool);
    lenient(v, "colors", d.colors);
    lenient(v, "colorIndex", d.colorIndex);
    lenient(v, "width", d.width);
    lenient(v, "autoClear", d.autoClear);
    lenient(v, "pressure", d.pressure);
    lenient(v, "showToolbar", d.showToolbar);
    lenient(v, "textSize", d.textSize);
    lenient(v, "toolbarPosition", d.toolbarPosition);
    lenient(v, "toolKeys", d.toolKeys);
    lenient(v, "widths", d.widths);
    lenient(v, "textSizeChoices", d.textSizeChoices);
    // An empty candidate list would leave nothing to pick; an empty colour list is the overlay's to handle.
    if (d.widths.empty()) d.widths = PresentSettings::Draw().widths;
    if (d.textSizeChoices.empty())
        d.textSizeChoices.assign(PresentSettings::Draw::textSizes.begin(), PresentSettings::Draw::textSizes.end());
    return d;
}

Json writeDraw(const PresentSettings::Draw& d) {
    JsonObjectWriter w;
    w.set("enabled", d.enabled)
        .set("keyMode", d.keyMode)
        .set("tool", d.tool)
        .set("colors", d.colors)
        .set("colorIndex", d.colorIndex)
        .set("width", d.width)
        .set("autoClear", d.autoClear)
        .set("pressure", d.pressure)
        .set("showToolbar", d.showToolbar)
        .set("textSize", d.textSize)
        .set("toolbarPosition", d.toolbarPosition)
        .raw("toolKeys", writeJson(d.toolKeys))
        .set("widths", d.widths)
        .set("textSizeChoices", d.textSizeChoices);
    return std::move(w).done();
}

PresentSettings::Whiteboard readWhiteboard(const JsonValue& v) {
    PresentSettings::Whiteboard b;
    lenient(v, "enabled", b.enabled);
    lenient(v, "dark", b.dark);
    lenient(v, "pattern", b.pattern);
    return b;
}

Json writeWhiteboard(const PresentSettings::Whiteboard& b) {
    JsonObjectWriter w;
    w.set("enabled", b.enabled).set("dark", b.dark).set("pattern", b.pattern);
    return std::move(w).done();
}

// All or nothing: a highlight half read from a file could come out as a shape the user never chose.
PresentSettings::Cursor readCursor(const JsonValue& v) {
    try {
        PresentSettings::Cursor c;
        c.enabled = v.required<bool>("enabled");
        c.style = v.required<CursorStyle>("style");
        c.size = v.required<double>("size");
        c.color = v.required<std::uint32_t>("color");
        c.opacity = v.required<double>("opacity");
        c.ripple = v.required<bool>("ripple");
        c.show = v.required<CursorShowMode>("show");
        return c;
    } catch (const JsonError&) {
        return {};
    }
}

Json writeCursor(const PresentSettings::Cursor& c) {
    JsonObjectWriter w;
    w.set("enabled", c.enabled)
        .set("style", c.style)
        .set("size", c.size)
        .set("color", c.color)
        .set("opacity", c.opacity)
        .set("ripple", c.ripple)
        .set("show", c.show);
    return std::move(w).done();
}

PresentSettings::Timer readTimer(const JsonValue& v) {
    PresentSettings::Timer t;
    lenient(v, "enabled", t.enabled);
    lenient(v, "minutes", t.minutes);
    lenient(v, "message", t.message);
    lenient(v, "size", t.size);
    lenient(v, "color", t.color);
    lenient(v, "backdropOpacity", t.backdropOpacity);
    lenient(v, "sound", t.sound);
    lenient(v, "soundName", t.soundName);
    lenient(v, "warnOneMinute", t.warnOneMinute);
    lenient(v, "savedMessages", t.savedMessages);
    return t;
}

Json writeTimer(const PresentSettings::Timer& t) {
    JsonObjectWriter w;
    w.set("enabled", t.enabled)
        .set("minutes", t.minutes)
        .set("message", t.message)
        .set("size", t.size)
        .set("color", t.color)
        .set("backdropOpacity", t.backdropOpacity)
        .set("sound", t.sound)
        .set("soundName", t.soundName)
        .set("warnOneMinute", t.warnOneMinute)
        .set("savedMessages", t.savedMessages);
    return std::move(w).done();
}

} // namespace

// --- enumerations ---

std::string label(DrawTool tool) {
    switch (tool) {
    case DrawTool::pen: return L("ペン");
    case DrawTool::highlighter: return L("蛍光ペン");
    case DrawTool::line: return L("直線");
    case DrawTool::arrow: return L("矢印");
    case DrawTool::rect: return L("四角");
    case DrawTool::ellipse: return L("楕円");
    case DrawTool::text: return L("文字");
    case DrawTool::eraser: return L("消しゴム");
    }
    return {};
}

std::string label(DrawKeyMode mode) {
    switch (mode) {
    case DrawKeyMode::toggle: return L("1回押して始め、もう1回で終える");
    case DrawKeyMode::hold: return L("押しているあいだだけ描く");
    }
    return {};
}

std::string label(ToolbarPosition position) {
    switch (position) {
    case ToolbarPosition::top: return L("上");
    case ToolbarPosition::bottom: return L("下");
    case ToolbarPosition::left: return L("左");
    case ToolbarPosition::right: return L("右");
    }
    return {};
}

std::string label(BoardPattern pattern) {
    switch (pattern) {
    case BoardPattern::plain: return L("無地");
    case BoardPattern::grid: return L("方眼");
    case BoardPattern::lines: return L("罫線");
    }
    return {};
}

std::string label(DrawAutoClear clear) {
    switch (clear) {
    case DrawAutoClear::onEnd: return L("描き終えたら消す");
    case DrawAutoClear::after3: return L("3秒たったら消す");
    case DrawAutoClear::after5: return L("5秒たったら消す");
    case DrawAutoClear::after10: return L("10秒たったら消す");
    case DrawAutoClear::keep: return L("残す（全部消すまで）");
    }
    return {};
}

std::string label(CursorStyle style) {
    switch (style) {
    case CursorStyle::ring: return L("輪");
    case CursorStyle::disc: return L("丸");
    case CursorStyle::laser: return L("レーザーの点");
    case CursorStyle::spotlight: return L("スポットライト");
    }
    return {};
}

std::string label(CursorShowMode mode) {
    switch (mode) {
    case CursorShowMode::always: return L("いつも");
    case CursorShowMode::hideIdle: return L("止まって2秒で消す");
    case CursorShowMode::clickOnly: return L("クリックのときだけ");
    }
    return {};
}

std::string_view icon(DrawTool tool) {
    switch (tool) {
    case DrawTool::pen: return "ink_pen";
    case DrawTool::highlighter: return "ink_highlighter";
    case DrawTool::line: return "horizontal_rule";
    case DrawTool::arrow: return "arrow_right_alt";
    case DrawTool::rect: return "rectangle";
    case DrawTool::ellipse: return "circle";
    case DrawTool::text: return "title";
    case DrawTool::eraser: return "ink_eraser";
    }
    return {};
}

std::string_view key(DrawTool tool) {
    switch (tool) {
    case DrawTool::pen: return "P";
    case DrawTool::highlighter: return "H";
    case DrawTool::line: return "L";
    case DrawTool::arrow: return "A";
    case DrawTool::rect: return "R";
    case DrawTool::ellipse: return "O";
    case DrawTool::text: return "T";
    case DrawTool::eraser: return "E";
    }
    return {};
}

std::optional<int> seconds(DrawAutoClear clear) {
    switch (clear) {
    case DrawAutoClear::after3: return 3;
    case DrawAutoClear::after5: return 5;
    case DrawAutoClear::after10: return 10;
    case DrawAutoClear::onEnd:
    case DrawAutoClear::keep: return std::nullopt;
    }
    return std::nullopt;
}

// --- drawing letters and candidates ---

std::string PresentSettings::Draw::keyIn(const std::map<std::string, std::string>& keys, DrawTool tool) {
    auto it = keys.find(std::string(caseName(tool)));
    if (it != keys.end()) return it->second;
    return std::string(varnok::key(tool));
}

std::map<DrawTool, std::string> PresentSettings::Draw::keyMap() const {
    std::map<DrawTool, std::string> out;
    for (DrawTool tool : allCases<DrawTool>()) out.emplace(tool, key(tool));
    return out;
}

PresentSettings::Draw::Assignment PresentSettings::Draw::assigning(const std::string& letter, DrawTool tool,
                                                                   const std::map<std::string, std::string>& keys) {
    Assignment out{keys, std::nullopt};
    const std::string old = keyIn(keys, tool);
    for (DrawTool other : allCases<DrawTool>()) {
        if (other == tool || keyIn(keys, other) != letter) continue;
        out.keys[std::string(caseName(other))] = old;
        out.swapped = other;
        break;
    }
    out.keys[std::string(caseName(tool))] = letter;
    for (DrawTool t : allCases<DrawTool>()) {
        auto it = out.keys.find(std::string(caseName(t)));
        if (it != out.keys.end() && it->second == varnok::key(t)) out.keys.erase(it);
    }
    return out;
}

PresentSettings::Draw::Change PresentSettings::Draw::changing(const std::vector<double>& list, std::int64_t index,
                                                              double value, double selected) {
    if (index < 0 || static_cast<std::uint64_t>(index) >= list.size()) return {list, selected};
    std::vector<double> out = list;
    const double old = out[static_cast<std::size_t>(index)];
    out[static_cast<std::size_t>(index)] = value;
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return {std::move(out), selected == old ? value : selected};
}

// --- timer tables ---

std::string PresentSettings::Timer::defaultMessage() { return L("休憩中です。{再開}に再開します"); }

std::vector<std::string> PresentSettings::Timer::builtinMessages() {
    return {L("休憩中です。{再開}に再開します"), L("{再開}から再開します"), L("まもなく再開します"), L("少々お待ちください")};
}

std::vector<PresentSettings::Timer::SoundChoice> PresentSettings::Timer::sounds() {
    return {{"Glass", L("グラス")}, {"Hero", L("ヒーロー")}, {"Ping", L("ピン")}, {"Submarine", L("サブマリン")},
            {"Purr", L("ゴロゴロ")}};
}

// --- the file ---

std::filesystem::path PresentSettings::file(const Store& store) { return store.folder() / fileName; }

Loaded<PresentSettings> PresentSettings::load(const Store& store, const std::filesystem::path& file) {
    return store.loadDocument<PresentSettings>(file, presentKind(), [](std::string_view text) { return decode(text); });
}

void PresentSettings::save(const Store& store, const std::filesystem::path& file) const {
    store.saveJson(writeJson(*this), file);
}

PresentSettings PresentSettings::decode(std::string_view text) { return decodeJson<PresentSettings>(text); }

PresentSettings JsonTraits<PresentSettings>::read(const JsonValue& v) {
    v.requireObject();
    PresentSettings s;
    if (auto part = partOf(v, "draw")) s.draw = readDraw(*part);
    if (auto part = partOf(v, "whiteboard")) s.whiteboard = readWhiteboard(*part);
    if (auto part = partOf(v, "cursor")) s.cursor = readCursor(*part);
    if (auto part = partOf(v, "timer")) s.timer = readTimer(*part);
    return s;
}

Json JsonTraits<PresentSettings>::write(const PresentSettings& s) {
    JsonObjectWriter w;
    w.raw("draw", writeDraw(s.draw))
        .raw("whiteboard", writeWhiteboard(s.whiteboard))
        .raw("cursor", writeCursor(s.cursor))
        .raw("timer", writeTimer(s.timer));
    return std::move(w).done();
}

} // namespace varnok
