#pragma once
// The variants of the file, browser and window steps: their stored names, labels, validity and
// summaries. What they do when they run lives with the run.

#include "macro/Macro.h"
#include "macro/MacroVars.h"
#include "palette/PaletteRunner.h"

#include <array>
#include <filesystem>
#include <string>
#include <string_view>

namespace varnok {

namespace MacroFiles {
enum class Mode { mkdir, move, copy, rename, trash };
std::string label(Mode mode);
// A mode that names none is mkdir.
Mode mode(const MacroStep& step);
bool valid(const MacroStep& step);
std::string summary(const MacroStep& step);
// A path as the step uses it: expanded without quoting, trimmed, "~" made the home folder.
std::string resolve(std::string_view text, const MacroVariables& vars, const MacroVars::Surroundings& around,
                    const std::string& home);
// Whether anything stands at the path, a dangling link too (the run's file steps).
bool present(const std::filesystem::path& path);
} // namespace MacroFiles

namespace MacroBrowser {
enum class Mode { focus, close, url, title };
std::string label(Mode mode);
// A mode that names none is focus.
Mode mode(const MacroStep& step);
std::string summary(const MacroStep& step);
} // namespace MacroBrowser

// The window step's variants; the operations themselves are the window feature's MacroWindowOp.
enum class WindowOpMode { nextScreen, size, arrangeAll, minimize, close, hideApp };
std::string label(WindowOpMode mode);

template <>
struct EnumCases<MacroFiles::Mode> {
    using M = MacroFiles::Mode;
    static constexpr std::array<std::pair<M, std::string_view>, 5> cases{{
        {M::mkdir, "mkdir"}, {M::move, "move"}, {M::copy, "copy"}, {M::rename, "rename"}, {M::trash, "trash"},
    }};
};
template <>
struct EnumCases<MacroBrowser::Mode> {
    using M = MacroBrowser::Mode;
    static constexpr std::array<std::pair<M, std::string_view>, 4> cases{{
        {M::focus, "focus"}, {M::close, "close"}, {M::url, "url"}, {M::title, "title"},
    }};
};
template <>
struct EnumCases<WindowOpMode> {
    using M = WindowOpMode;
    static constexpr std::array<std::pair<M, std::string_view>, 6> cases{{
        {M::nextScreen, "nextScreen"}, {M::size, "size"}, {M::arrangeAll, "arrangeAll"},
        {M::minimize, "minimize"}, {M::close, "close"}, {M::hideApp, "hideApp"},
    }};
};
template <>
struct EnumCases<MacroVars::EditMode> {
    using M = MacroVars::EditMode;
    static constexpr std::array<std::pair<M, std::string_view>, 5> cases{{
        {M::trim, "trim"}, {M::replace, "replace"}, {M::upper, "upper"}, {M::lower, "lower"}, {M::firstLine, "firstLine"},
    }};
};

} // namespace varnok
