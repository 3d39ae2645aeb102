#pragma once
// The presentation tools' settings: drawing on the screen, the whiteboard, the cursor highlight and
// the break timer. One shared file, "present-settings.json", in the configuration folder of the
// current place. Its reader is lenient so that files of older and newer versions load: every part
// and every field falls back to its default on its own, except inside the cursor part, which loads
// whole or not at all.

#include "base/EnumCases.h"
#include "base/JsonFwd.h"
#include "store/Store.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace varnok {

enum class DrawTool { pen, highlighter, line, arrow, rect, ellipse, text, eraser };
enum class DrawKeyMode { toggle, hold };
enum class ToolbarPosition { top, bottom, left, right };
enum class BoardPattern { plain, grid, lines };
enum class DrawAutoClear { onEnd, after3, after5, after10, keep };
enum class CursorStyle { ring, disc, laser, spotlight };
enum class CursorShowMode { always, hideIdle, clickOnly };

template <>
struct EnumCases<DrawTool> {
    static constexpr std::array<std::pair<DrawTool, std::string_view>, 8> cases{{
        {DrawTool::pen, "pen"},
        {DrawTool::highlighter, "highlighter"},
        {DrawTool::line, "line"},
        {DrawTool::arrow, "arrow"},
        {DrawTool::rect, "rect"},
        {DrawTool::ellipse, "ellipse"},
        {DrawTool::text, "text"},
        {DrawTool::eraser, "eraser"},
    }};
};
template <>
struct EnumCases<DrawKeyMode> {
    static constexpr std::array<std::pair<DrawKeyMode, std::string_view>, 2> cases{{
        {DrawKeyMode::toggle, "toggle"},
        {DrawKeyMode::hold, "hold"},
    }};
};
template <>
struct EnumCases<ToolbarPosition> {
    static constexpr std::array<std::pair<ToolbarPosition, std::string_view>, 4> cases{{
        {ToolbarPosition::top, "top"},
        {ToolbarPosition::bottom, "bottom"},
        {ToolbarPosition::left, "left"},
        {ToolbarPosition::right, "right"},
    }};
};
template <>
struct EnumCases<BoardPattern> {
    static constexpr std::array<std::pair<BoardPattern, std::string_view>, 3> cases{{
        {BoardPattern::plain, "plain"},
        {BoardPattern::grid, "grid"},
        {BoardPattern::lines, "lines"},
    }};
};
template <>
struct EnumCases<DrawAutoClear> {
    static constexpr std::array<std::pair<DrawAutoClear, std::string_view>, 5> cases{{
        {DrawAutoClear::onEnd, "onEnd"},
        {DrawAutoClear::after3, "after3"},
        {DrawAutoClear::after5, "after5"},
        {DrawAutoClear::after10, "after10"},
        {DrawAutoClear::keep, "keep"},
    }};
};
template <>
struct EnumCases<CursorStyle> {
    static constexpr std::array<std::pair<CursorStyle, std::string_view>, 4> cases{{
        {CursorStyle::ring, "ring"},
        {CursorStyle::disc, "disc"},
        {CursorStyle::laser, "laser"},
        {CursorStyle::spotlight, "spotlight"},
    }};
};
template <>
struct EnumCases<CursorShowMode> {
    static constexpr std::array<std::pair<CursorShowMode, std::string_view>, 3> cases{{
        {CursorShowMode::always, "always"},
        {CursorShowMode::hideIdle, "hideIdle"},
        {CursorShowMode::clickOnly, "clickOnly"},
    }};
};

std::string label(DrawTool tool);
std::string label(DrawKeyMode mode);
std::string label(ToolbarPosition position);
std::string label(BoardPattern pattern);
std::string label(DrawAutoClear clear);
std::string label(CursorStyle style);
std::string label(CursorShowMode mode);

std::string_view icon(DrawTool tool);   // a glyph name of the icon font
std::string_view key(DrawTool tool);    // the tool's own letter while drawing
constexpr bool vertical(ToolbarPosition p) { return p == ToolbarPosition::left || p == ToolbarPosition::right; }
inline constexpr double boardPatternSpacing = 40;   // points between the pattern's lines
// How long a drawing stays after drawing ends; none for the two kinds that do not count.
std::optional<int> seconds(DrawAutoClear clear);

// A closed range of doubles, the bounds a settings field keeps to.
struct DoubleRange {
    double lower;
    double upper;
    constexpr bool contains(double x) const { return lower <= x && x <= upper; }
};

struct PresentSettings {
    static constexpr const char* fileName = "present-settings.json";

    struct Draw {
        bool enabled = true;
        DrawKeyMode keyMode = DrawKeyMode::toggle;
        DrawTool tool = DrawTool::pen;
        std::vector<std::uint32_t> colors{0xE53935, 0xFDD835, 0x43A047, 0x1E88E5, 0xFFFFFF};   // 0xRRGGBB
        std::int64_t colorIndex = 0;   // may lie outside colors: the overlay clamps it
        double width = 4;
        DrawAutoClear autoClear = DrawAutoClear::onEnd;
        bool pressure = false;
        bool showToolbar = true;
        double textSize = 24;
        ToolbarPosition toolbarPosition = ToolbarPosition::top;
        std::map<std::string, std::string> toolKeys;   // tool case name → letter, only where not the default
        std::vector<double> widths{2, 4, 6, 10};
        std::vector<double> textSizeChoices{18, 24, 36, 56, 80};

        static constexpr std::array<double, 5> textSizes{18, 24, 36, 56, 80};
        static constexpr DoubleRange widthRange{1, 40};
        static constexpr DoubleRange textSizeRange{10, 160};

        bool operator==(const Draw&) const = default;

        // The letter that picks the tool while drawing: the stored one, whatever it holds, else the default.
        std::string key(DrawTool tool) const { return keyIn(toolKeys, tool); }
        std::map<DrawTool, std::string> keyMap() const;
        static std::string keyIn(const std::map<std::string, std::string>& keys, DrawTool tool);

        // Gives a tool a letter; the first other tool that had the letter takes the tool's old one.
        struct Assignment {
            std::map<std::string, std::string> keys;
            std::optional<DrawTool> swapped;
            bool operator==(const Assignment&) const = default;
        };
        static Assignment assigning(const std::string& letter, DrawTool tool, const std::map<std::string, std::string>& keys);

        // Replaces one candidate, keeps the list sorted without repeats and lets the selection follow.
        struct Change {
            std::vector<double> list;
            double selected;
            bool operator==(const Change&) const = default;
        };
        static Change changing(const std::vector<double>& list, std::int64_t index, double value, double selected);
    };

    struct Whiteboard {
        bool enabled = true;
        bool dark = false;
        BoardPattern pattern = BoardPattern::plain;
        bool operator==(const Whiteboard&) const = default;
    };

    struct Cursor {
        bool enabled = false;
        CursorStyle style = CursorStyle::ring;
        double size = 48;
        std::uint32_t color = 0xFDD835;
        double opacity = 0.45;
        bool ripple = true;
        CursorShowMode show = CursorShowMode::always;
        bool operator==(const Cursor&) const = default;
    };

    struct Timer {
        bool enabled = true;
        std::int64_t minutes = 10;
        std::string message = defaultMessage();   // "{再開}" is filled in with the time the talk resumes
        double size = 1.0;
        std::uint32_t color = 0xFFFFFF;
        double backdropOpacity = 0.6;
        bool sound = true;
        std::string soundName = "Glass";
        bool warnOneMinute = false;
        std::vector<std::string> savedMessages;

        bool operator==(const Timer&) const = default;

        struct SoundChoice {
            std::string name;    // a system sound name, never translated
            std::string label;
        };
        static constexpr std::array<std::int64_t, 8> minuteChoices{3, 5, 10, 15, 20, 30, 45, 60};
        static std::string defaultMessage();
        static std::vector<std::string> builtinMessages();
        static std::vector<SoundChoice> sounds();
    };

    Draw draw;
    Whiteboard whiteboard;
    Cursor cursor;
    Timer timer;

    bool operator==(const PresentSettings&) const = default;

    // --- the file ---
    static std::filesystem::path file(const Store& store);
    // None for a missing file; failed for a file that has not arrived, does not read or is not an object.
    static Loaded<PresentSettings> load(const Store& store, const std::filesystem::path& file);
    static Loaded<PresentSettings> load(const Store& store) { return load(store, file(store)); }
    // Throws StoreError for a file that has not arrived, FileError when writing fails.
    void save(const Store& store, const std::filesystem::path& file) const;
    void save(const Store& store) const { save(store, file(store)); }

    static PresentSettings decode(std::string_view text);
};

template <>
struct JsonTraits<PresentSettings> {
    static PresentSettings read(const JsonValue& v);
    static Json write(const PresentSettings& s);
};

} // namespace varnok
