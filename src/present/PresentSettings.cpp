/*
 * Reads and writes the presentation settings and supplies the texts, letters and candidate lists
 * that go with them. Tables of fields describe each part, and a top table joins the four parts, so
 * loading and saving use the same keys. On reading, a damaged part falls back on its own while the
 * others still load. The functions for tool letters and candidate values don't change their input:
 * they return a new map or list for the caller to store.
 */
#include "present/PresentSettings.h"

#include "base/JsonFields.h"
#include "base/L10n.h"

#include <algorithm>

namespace varnok {

namespace {

DocumentKind presentKind() {
    return {L("プレゼンの設定"),
            [](const std::string& reason) { return L("プレゼンの設定のファイルを読めませんでした（%@）", reason); }};
}

// Each part reads by itself: a field that is missing or does not read keeps its default, and the
// rest of its part still loads.
constexpr auto kDrawFields = jsonFields(
    lenientField("enabled", &PresentSettings::Draw::enabled),
    lenientField("keyMode", &PresentSettings::Draw::keyMode),
    lenientField("tool", &PresentSettings::Draw::tool),
    lenientField("colors", &PresentSettings::Draw::colors),
    lenientField("colorIndex", &PresentSettings::Draw::colorIndex),
    lenientField("width", &PresentSettings::Draw::width),
    lenientField("autoClear", &PresentSettings::Draw::autoClear),
    lenientField("pressure", &PresentSettings::Draw::pressure),
    lenientField("showToolbar", &PresentSettings::Draw::showToolbar),
    lenientField("textSize", &PresentSettings::Draw::textSize),
    lenientField("toolbarPosition", &PresentSettings::Draw::toolbarPosition),
    lenientField("toolKeys", &PresentSettings::Draw::toolKeys),
    lenientField("widths", &PresentSettings::Draw::widths),
    lenientField("textSizeChoices", &PresentSettings::Draw::textSizeChoices));

constexpr auto kWhiteboardFields = jsonFields(
    lenientField("enabled", &PresentSettings::Whiteboard::enabled),
    lenientField("dark", &PresentSettings::Whiteboard::dark),
    lenientField("pattern", &PresentSettings::Whiteboard::pattern));

// All or nothing: a highlight half read from a file could come out as a shape the user never chose.
constexpr auto kCursorFields = jsonFields(
    requiredField("enabled", &PresentSettings::Cursor::enabled),
    requiredField("style", &PresentSettings::Cursor::style),
    requiredField("size", &PresentSettings::Cursor::size),
    requiredField("color", &PresentSettings::Cursor::color),
    requiredField("opacity", &PresentSettings::Cursor::opacity),
    requiredField("ripple", &PresentSettings::Cursor::ripple),
    requiredField("show", &PresentSettings::Cursor::show));

constexpr auto kTimerFields = jsonFields(
    lenientField("enabled", &PresentSettings::Timer::enabled),
    lenientField("minutes", &PresentSettings::Timer::minutes),
    lenientField("message", &PresentSettings::Timer::message),
    lenientField("size", &PresentSettings::Timer::size),
    lenientField("color", &PresentSettings::Timer::color),
    lenientField("backdropOpacity", &PresentSettings::Timer::backdropOpacity),
    lenientField("sound", &PresentSettings::Timer::sound),
    lenientField("soundName", &PresentSettings::Timer::soundName),
    lenientField("warnOneMinute", &PresentSettings::Timer::warnOneMinute),
    lenientField("savedMessages", &PresentSettings::Timer::savedMessages));

PresentSettings::Draw readDraw(const JsonValue& v) {
    // The lenient fields have already replaced unreadable values here; the checks below deal with
    // lists that read correctly but are empty.
    PresentSettings::Draw d = kDrawFields.read(v);
    // An empty candidate list would leave nothing to pick; an empty colour list is the overlay's to handle.
    if (d.widths.empty()) d.widths = PresentSettings::Draw().widths;
    // textSizes and textSizeChoices are filled element by element, so the candidates become a copy
    // that can be edited without touching the built-in sizes.
    if (d.textSizeChoices.empty())
        d.textSizeChoices.assign(PresentSettings::Draw::textSizes.begin(), PresentSettings::Draw::textSizes.end());
    return d;
}

PresentSettings::Cursor readCursor(const JsonValue& v) {
    try {
        // A missing or unreadable required field throws. Catching it here resets the cursor part
        // alone; let through, the error would stop the reading of the whole document.
        return kCursorFields.read(v);
    } catch (const JsonError&) {
        return {};
    }
}

// A part that is missing or is not an object takes its defaults.
template <auto readPart, class Part>
void readPartOf(const JsonValue& doc, std::string_view key, Part& out) {
    // out is left untouched when the key is absent or holds something like a number or an array,
    // so it keeps the value it was constructed with.
    if (auto part = doc.member(key); part && part->json().is_object()) out = readPart(*part);
}

// Wraps a field table as a function, the form readPartOf takes as its template argument. The
// drawing and cursor parts have functions of their own because they need extra handling around the
// read.
template <const auto& fields>
auto readFields(const JsonValue& v) { return fields.read(v); }

// Writing needs no repair step, so this one wrapper serves all four parts.
template <const auto& fields, class Part>
Json writePart(const Part& part) { return fields.write(part); }

// Each part pairs a tolerant reader with a plain writer. A new part needs its own field table and
// an entry here, or it is neither loaded nor saved.
constexpr auto kPresentFields = jsonFields(
    field("draw", &PresentSettings::draw).readWith(readPartOf<readDraw>).writeWith(writePart<kDrawFields>),
    field("whiteboard", &PresentSettings::whiteboard)
        .readWith(readPartOf<readFields<kWhiteboardFields>>)
        .writeWith(writePart<kWhiteboardFields>),
    field("cursor", &PresentSettings::cursor).readWith(readPartOf<readCursor>).writeWith(writePart<kCursorFields>),
    field("timer", &PresentSettings::timer)
        .readWith(readPartOf<readFields<kTimerFields>>)
        .writeWith(writePart<kTimerFields>));

} // namespace

// --- enumerations ---

std::string label(DrawTool tool) {
    // No default case, so a compiler with switch warnings can point out a tool that was added
    // without a text. The empty result after the switch is for values outside the enumeration; the
    // other label functions follow the same pattern.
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
    // The 3, 5 and 10 in these texts repeat what seconds returns, so the two have to change
    // together.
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
    // The two seconds are written into the text and not taken from a setting.
    case CursorShowMode::hideIdle: return L("止まって2秒で消す");
    case CursorShowMode::clickOnly: return L("クリックのときだけ");
    }
    return {};
}

// The views refer to string literals, so a caller can keep them without copying.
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

// The built-in letters, used where the user has set no other. They have to differ from each other,
// because assigning looks for a single other holder of a letter; ellipse has O, since E belongs to
// the eraser.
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

// No value stands for two different choices, onEnd and keep. A caller that must tell them apart
// has to check the choice itself, as DrawGeometry::clearPlan does.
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
    // The map is keyed by case name and needs to hold only letters that differ from the built-in
    // ones, so a missing entry is normal and not an error.
    auto it = keys.find(std::string(caseName(tool)));
    if (it != keys.end()) return it->second;
    // The qualifier selects the free function with the built-in letters, whatever Draw itself
    // declares under that name.
    return std::string(varnok::key(tool));
}

std::map<DrawTool, std::string> PresentSettings::Draw::keyMap() const {
    std::map<DrawTool, std::string> out;
    // Resolves the letter for each tool, including those without an entry of their own, so a
    // lookup in the result needs no fallback.
    for (DrawTool tool : allCases<DrawTool>()) out.emplace(tool, key(tool));
    return out;
}

PresentSettings::Draw::Assignment PresentSettings::Draw::assigning(const std::string& letter, DrawTool tool,
                                                                   const std::map<std::string, std::string>& keys) {
    // Works on a copy of keys and gives the letter's previous holder the tool's old letter, so
    // that no two tools share one. From the built-in letters, giving H to the pen yields pen H and
    // highlighter P, with swapped set to the highlighter. Giving P back to the pen then returns
    // both to their built-in letters and leaves the map empty.
    Assignment out{keys, std::nullopt};
    const std::string old = keyIn(keys, tool);
    for (DrawTool other : allCases<DrawTool>()) {
        // The comparison uses the incoming keys, not the copy being changed, and is exact: "p"
        // does not match "P".
        if (other == tool || keyIn(keys, other) != letter) continue;
        out.keys[std::string(caseName(other))] = old;
        out.swapped = other;
        // One swap is enough as long as the incoming letters are distinct; a second holder would
        // not be changed.
        break;
    }
    out.keys[std::string(caseName(tool))] = letter;
    // Entries equal to the built-in letter are dropped, whether just written or already there, so
    // the map records real differences only. This has to follow both writes above.
    for (DrawTool t : allCases<DrawTool>()) {
        auto it = out.keys.find(std::string(caseName(t)));
        if (it != out.keys.end() && it->second == varnok::key(t)) out.keys.erase(it);
    }
    return out;
}

PresentSettings::Draw::Change PresentSettings::Draw::changing(const std::vector<double>& list, std::int64_t index,
                                                              double value, double selected) {
    // An index outside the list changes nothing and returns the list and selection as they came.
    if (index < 0 || static_cast<std::uint64_t>(index) >= list.size()) return {list, selected};
    std::vector<double> out = list;
    // Kept before the overwrite, because the return below needs it to see whether the selected
    // entry was the one edited.
    const double old = out[static_cast<std::size_t>(index)];
    out[static_cast<std::size_t>(index)] = value;
    // unique removes only neighbouring duplicates, so the sort has to come first. Changing index 0
    // of {2, 4, 8} to 8 gives {8, 4, 8}, then {4, 8, 8}, then {4, 8}.
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    // The selection follows an edited entry: in that example a selected 2 becomes 8, while a
    // selected 4 stays. The test is exact, so selected should be a value taken from the list.
    return {std::move(out), selected == old ? value : selected};
}

// --- timer tables ---

std::string PresentSettings::Timer::defaultMessage() { return L("休憩中です。{再開}に再開します"); }

std::vector<std::string> PresentSettings::Timer::builtinMessages() {
    // The first text repeats defaultMessage and should change along with it. The part in braces is
    // returned as it stands; nothing here fills it in.
    return {L("休憩中です。{再開}に再開します"), L("{再開}から再開します"), L("まもなく再開します"), L("少々お待ちください")};
}

std::vector<PresentSettings::Timer::SoundChoice> PresentSettings::Timer::sounds() {
    // The first string of each pair bypasses L and stays the same in every language; only the
    // second is a text to show.
    return {{"Glass", L("グラス")}, {"Hero", L("ヒーロー")}, {"Ping", L("ピン")}, {"Submarine", L("サブマリン")},
            {"Purr", L("ゴロゴロ")}};
}

// --- the file ---

std::filesystem::path PresentSettings::file(const Store& store) { return store.folder() / fileName; }

Loaded<PresentSettings> PresentSettings::load(const Store& store, const std::filesystem::path& file) {
    // decode is handed over as a function, and presentKind supplies the title and the wording for
    // a file that can't be read.
    return store.loadDocument<PresentSettings>(file, presentKind(), [](std::string_view text) { return decode(text); });
}

void PresentSettings::save(const Store& store, const std::filesystem::path& file) const {
    // Writes the whole document, all four parts, even if only one field has changed.
    store.saveJson(writeJson(*this), file);
}

// Goes through JsonTraits below, so text decoded directly gets the same per-part defaults as a
// loaded file.
PresentSettings PresentSettings::decode(std::string_view text) { return decodeJson<PresentSettings>(text); }

PresentSettings JsonTraits<PresentSettings>::read(const JsonValue& v) { return kPresentFields.read(v); }

Json JsonTraits<PresentSettings>::write(const PresentSettings& s) { return kPresentFields.write(s); }

} // namespace varnok
