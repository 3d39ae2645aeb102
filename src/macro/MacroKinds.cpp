/*
 * Turns the mode stored as text in a file or browser step into its typed value, and builds from it
 * the one-line summary and, for file steps, the check for missing paths. Each summary goes through
 * mode() first, so an unknown name is shown as the fallback mode. Window modes get labels only.
 */
#include "macro/MacroKinds.h"

#include "base/L10n.h"

namespace varnok {

namespace MacroFiles {

std::string label(Mode mode) {
    switch (mode) {
    case Mode::mkdir: return L("フォルダを作る");
    case Mode::move: return L("移す");
    case Mode::copy: return L("複製する");
    case Mode::rename: return L("名前を変える");
    case Mode::trash: return L("ゴミ箱に入れる");
    }
    // Only a value outside the enum gets here, as the cases cover all of it; without a default
    // case a compiler can warn when a mode is added.
    return {};
}

Mode mode(const MacroStep& step) { return caseNamed<Mode>(step.mode).value_or(Mode::mkdir); }

// mkdir and trash need just the path; the other three need a destination as well. An unknown mode
// name counts as mkdir, so it passes with a path alone.
bool valid(const MacroStep& step) {
    if (!filled(step.path)) return false;
    const Mode m = mode(step);
    if (m == Mode::move || m == Mode::copy || m == Mode::rename) return filled(step.dest);
    return true;
}

std::string summary(const MacroStep& step) {
    const std::string name = step.path.empty() ? L("（場所がありません）") : lastPathComponent(step.path);
    switch (mode(step)) {
    case Mode::mkdir: return L("フォルダを作る: %@", name);
    case Mode::move: return L("%@ を %@ へ移す", name, lastPathComponent(step.dest));
    case Mode::copy: return L("%@ を %@ へ複製", name, lastPathComponent(step.dest));
    // dest is shown whole here, while move and copy shorten it to its last component.
    case Mode::rename: return name + " → " + step.dest;
    case Mode::trash: return L("ゴミ箱に入れる: %@", name);
    }
    return {};
}

std::string resolve(std::string_view text, const MacroVariables& vars, const MacroVars::Surroundings& around,
                    const std::string& home) {
    // Variables go first, so a "~" that comes out of a variable's value is still turned into the
    // home folder by the second step.
    return PaletteRunner::expand(MacroVars::expand(text, vars, around), home);
}

} // namespace MacroFiles

namespace MacroBrowser {

std::string label(Mode mode) {
    switch (mode) {
    case Mode::focus: return L("開いていれば前に出す");
    case Mode::close: return L("今のタブを閉じる");
    case Mode::url: return L("URL を変数に入れる");
    case Mode::title: return L("題名を変数に入れる");
    }
    return {};
}

Mode mode(const MacroStep& step) { return caseNamed<Mode>(step.mode).value_or(Mode::focus); }

std::string summary(const MacroStep& step) {
    switch (mode(step)) {
    case Mode::focus: return step.text.empty() ? L("（URL がありません）") : L("「%@」のタブを前に", step.text);
    case Mode::close: return L("今のタブを閉じる");
    case Mode::url: return step.varName.empty() ? L("（変数の名前がありません）") : step.varName + " ← URL";
    case Mode::title: return step.varName.empty() ? L("（変数の名前がありません）") : step.varName + " ← " + L("題名");
    }
    return {};
}

} // namespace MacroBrowser

std::string label(WindowOpMode mode) {
    using Mode = WindowOpMode;
    switch (mode) {
    case Mode::nextScreen: return L("次の画面へ送る");
    case Mode::size: return L("大きさを変える");
    case Mode::arrangeAll: return L("全部並べる");
    case Mode::minimize: return L("しまう");
    case Mode::close: return L("閉じる");
    case Mode::hideApp: return L("アプリを隠す");
    }
    return {};
}

} // namespace varnok
