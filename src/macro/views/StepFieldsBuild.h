#pragma once
// The builders of one card's fields, shared by the files of the step kinds' groups: each control is
// set from the step by a refresher and writes its one field through the card (the host). The table
// from a step kind to its builder is StepFields.cpp; the controls several kinds share,
// StepFieldControls.cpp.

#include "base/EnumCases.h"
#include "look/Binding.h"
#include "macro/Macro.h"
#include "macro/MacroCond.h"
#include "macro/views/StepFields.h"
#include "macro/views/StepFieldsHost.h"
#include "macro/views/StepLook.h"

#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

class QFont;
class QHBoxLayout;
class QLineEdit;
class QTimeEdit;
class QVBoxLayout;

namespace varnok {

class GrowingText;
class ThemeCheckBox;
class ThemeLabel;
struct StepEditorServices;

using StepRoot = std::vector<MacroStep>;

struct StepFieldsBuild {
    StepFields& f;
    StepFieldsHost& card;
    const StepEditorServices& s;
    QVBoxLayout* column;

    using Refresh = std::function<void(const MacroStep&, const StepRoot&)>;
    // Where refreshers go: the fields', or a part's that is made and dropped with its kind.
    std::vector<Refresh>* sink = nullptr;

    QWidget* parent() const { return &f; }
    void refresher(Refresh fn) { (sink ? *sink : f.refreshers_).push_back(std::move(fn)); }
    void edit(const std::function<void(MacroStep&)>& change) { card.edit(change); }

    ThemeLabel* note(const std::string& text) { return stepNote(text, parent()); }

    // The multi-line field of a text member.
    GrowingText* textField(const std::string& placeholder, int lines, std::string MacroStep::*member, int minLines = 1);

    QLineEdit* plainField(const std::string& placeholder, std::string MacroStep::*member);

    // The variable name with the menu of names the macro already uses.
    QHBoxLayout* varField(const std::string& placeholder);

    // A mode choice shown from the stored mode; choosing writes the option's raw value.
    Binding<std::string> modeBinding();
    QWidget* segmentedMode(std::vector<std::pair<std::string, std::string>> options);
    QWidget* tilesMode(std::vector<std::pair<std::string, std::string>> options, int columns);
    template <class E>
    std::vector<std::pair<std::string, std::string>> optionsOf() {
        std::vector<std::pair<std::string, std::string>> out;
        for (const auto& c : EnumCases<E>::cases) out.emplace_back(std::string(c.second), label(c.first));
        return out;
    }

    // A number with its stepper and its label ("幅 %@").
    QHBoxLayout* stepper(const std::string& format, int MacroStep::*member, int low, int high, int by);

    ThemeCheckBox* check(const std::string& text, std::function<bool(const MacroStep&)> on,
                         std::function<void(MacroStep&, bool)> set);

    // A field and "選択…" that fills it from the open panel, "~" for the home folder.
    QHBoxLayout* pathRow(const std::string& placeholder, std::string MacroStep::*member, bool folders, bool files);
    void choosePath(std::string MacroStep::*member, bool folders, bool files, std::vector<std::string> extensions);

    // The openFile field with its existence line.
    void file(QVBoxLayout* into);

    // The application chooser of openApp and the application conditions.
    void app(QHBoxLayout* row);

    // One nested list in its frame.
    QWidget* branch(const std::string& title, int b, std::function<bool(const MacroStep&)> noted);

    // The condition of ifThen and waitFor: the kind tiles and the current kind's fields.
    void condition(QVBoxLayout* into, const std::vector<MacroCond::Kind>& offered);

    void conditionPart(MacroCond::Kind kind, QVBoxLayout* l);

    // A time of day: the picker edits hours and minutes only, so no date's clock change enters it.
    QTimeEdit* timePicker(const std::string& label, std::string MacroStep::*member);

    static QHBoxLayout* fieldRow(int spacing);
    static QFont scriptFont();
    static std::string expandedPath(const std::string& path, const std::filesystem::path& home);

    // Builds the fields of the step's kind.
    void build(const MacroStep& step);

    // StepFieldsOpen.cpp: the open steps: pages, a file, an application and Chrome's tabs.
    void openPagesFields();
    void openFileFields();
    void openAppFields();
    void chromeTabFields();

    // StepFieldsWindow.cpp: the window steps: placing, the window operations and the click.
    void placeWindowFields();
    void windowOpFields();
    void clickFields();

    // StepFieldsText.cpp: the keys and texts: a key, typed text, a menu item, the variables and the clipboard.
    void keyFields();
    void textFields();
    void menuFields();
    void setVarFields();
    void editTextFields();
    void clipboardFields();

    // StepFieldsFlow.cpp: the flow: waits, conditions, branches, repeats, other macros and the questions.
    void waitFields();
    void ifMacFields();
    void ifThenFields();
    void waitForFields();
    void repeatStepsFields();
    void callMacroFields();
    void askFields();
    void confirmFields();
    void notifyFields();
    // The step's seconds as a choice of values: the wait's own (under1), or the most a wait for a
    // condition takes, labelled "最大".
    void wait(const std::vector<double>& values, bool under1);

    // StepFieldsScripts.cpp: the shell, AppleScript and the file operations.
    void shellFields();
    void appleScriptFields();
    void fileOpFields();
};

} // namespace varnok
