#pragma once
// The icon font: every icon of the program's windows, menus and status item is a glyph of
// "Material Symbols Outlined". Two static instances of it are registered for this process, the
// outlined one under the font's own family and the filled one under a family of its own.

#include <QFont>
#include <QString>

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace varnok {

namespace platform { class BundleInfo; }

namespace MaterialSymbols {

inline constexpr std::string_view family = "Material Symbols Outlined";
inline constexpr std::string_view filledFamily = "Material Symbols Outlined Filled";
inline constexpr std::string_view fileName = "MaterialSymbolsOutlined.ttf";
inline constexpr std::string_view filledFileName = "MaterialSymbolsOutlined-Filled.ttf";

// Icon name → code point in the font's private-use area.
const std::map<std::string, char32_t, std::less<>>& codepoints();

// UTF-8 of the name's code point when the table knows the name; else the name itself, which the
// font's ligatures can still draw.
std::string glyph(std::string_view name);
QString glyphText(std::string_view name);

// The optical size the font is asked for at a size: the size clamped to 20…48.
double opticalSize(double size);

// Where the font files are looked for, in order: the "Fonts" folder of the program's resources,
// then the folder scripts/build-icon-font fills.
std::vector<std::filesystem::path> fontFolders(const platform::BundleInfo& bundle);
std::filesystem::path builtFontFolder();

enum class Registration {
    alreadyAvailable,   // the family was installed or registered before: nothing was done
    registered,         // the file was registered for this process
    missing,            // no file in any of the folders
    failed,             // a file was there but could not be registered
};

struct RegisterResult {
    Registration outlined = Registration::missing;
    Registration filled = Registration::missing;
};

// Registers each instance whose family cannot be made yet, for this process only. Called once at
// start, before any window is shown. Needs a QGuiApplication.
RegisterResult registerFont(const std::vector<std::filesystem::path>& folders);
RegisterResult registerFont(const platform::BundleInfo& bundle);   // from fontFolders(bundle)
// The same registration, made at the first use of a family (familyAvailable, font) rather than
// now; then hears its result. Setting up fontconfig is most of a start's font cost, and a start
// that draws nothing before its model is loaded need not wait for it.
void registerWhenUsed(std::vector<std::filesystem::path> folders, std::function<void(const RegisterResult&)> then);

bool familyAvailable(std::string_view family);

// The icon font at a size (a layout point is a logical pixel), filled or outlined, at a weight;
// none when the font is missing. The filled look falls back to the outlined font when only that
// one exists. Static instances carry weight 400 and optical size 24; where Qt can set variation
// axes they are set as well.
std::optional<QFont> font(double size, bool fill = false, double weight = 400);

} // namespace MaterialSymbols
} // namespace varnok
