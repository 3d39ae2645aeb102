#pragma once
// The sheet in which one palette item is added or edited. It works on its own copy: the kind tiles,
// the name, and the rows of the chosen kind (the text, the things to open, the macro); the values
// typed for another kind stay in the copy and are saved with it. "保存" trims the title and every
// target and drops the empty targets; nothing reaches the model before it or a confirmed delete.

#include "app/PaneServices.h"
#include "base/Subscription.h"
#include "palette/KeyPalette.h"

#include <QDialog>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QVBoxLayout;

namespace varnok {

class ActionButton;
class ChoiceTilesBase;
class ThemeLabel;

class PaletteItemSheet : public QDialog {
public:
    static constexpr int sheetWidth = 680, sheetHeight = 560;

    PaletteItemSheet(const PaneServices& services, PaletteEdit edit, QWidget* parent = nullptr);
    ~PaletteItemSheet() override;

    const PaletteItem& item() const { return item_; }
    bool isNew() const { return edit_.isNew; }
    // What Save stores: the title and the targets trimmed of spaces and tabs, empty targets dropped.
    static PaletteItem saved(PaletteItem item);
    // Home-folder paths written with "~", for the chosen paths in order.
    static std::vector<std::string> chosenTargets(const std::vector<std::filesystem::path>& paths,
                                                  const std::filesystem::path& home);

    void setKind(PaletteItem::Kind kind);
    void addPage();
    void chooseFiles();
    void removeTarget(std::size_t at);
    void save();
    // Asks, then deletes (existing items only).
    void confirmDelete();
    std::string deleteTitle() const;

    ThemeLabel* heading() const { return heading_; }
    ThemeLabel* nameLabel() const { return nameLabel_; }
    QLineEdit* nameField() const { return name_; }
    ThemeLabel* nameHelp() const { return nameHelp_; }
    QWidget* textRow() const { return textRow_; }
    QPlainTextEdit* textField() const { return text_; }
    QWidget* openRow() const { return openRow_; }
    QWidget* macroRow() const { return macroRow_; }
    ChoiceTilesBase* kindTiles() const { return kinds_; }
    // The macro tiles, none while the model has no macros (the row shows its note then).
    ChoiceTilesBase* macroTiles() const { return macroTiles_; }
    ThemeLabel* noMacrosNote() const { return noMacros_; }
    // The targets' fields and their numbers, in order.
    const std::vector<QLineEdit*>& targetFields() const { return targetFields_; }
    std::vector<std::string> targetNumbers() const;
    ActionButton* saveButton() const { return save_; }
    ActionButton* cancelButton() const { return cancel_; }
    ActionButton* deleteButton() const { return delete_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QWidget* field(const std::string& label, QWidget* content, int spacing, ThemeLabel** labelOut = nullptr);
    void refresh();
    void rebuildTargets();
    void rebuildMacros();
    void closeIfDone();

    PaneServices s_;
    TargetItems items_;
    PaletteEdit edit_;
    PaletteItem item_;
    bool confirming_ = false;

    ThemeLabel* heading_ = nullptr;
    ChoiceTilesBase* kinds_ = nullptr;
    ThemeLabel* nameLabel_ = nullptr;
    QLineEdit* name_ = nullptr;
    ThemeLabel* nameHelp_ = nullptr;
    QWidget* textRow_ = nullptr;
    QPlainTextEdit* text_ = nullptr;
    QWidget* openRow_ = nullptr;
    QVBoxLayout* targetRows_ = nullptr;
    std::vector<QWidget*> targetLines_;
    std::vector<QLineEdit*> targetFields_;
    std::vector<QLabel*> targetNumbers_;
    QWidget* macroRow_ = nullptr;
    QVBoxLayout* macroBox_ = nullptr;
    ChoiceTilesBase* macroTiles_ = nullptr;
    ThemeLabel* noMacros_ = nullptr;
    ActionButton* delete_ = nullptr;
    ActionButton* cancel_ = nullptr;
    ActionButton* save_ = nullptr;
    Subscription macrosWatch_;
};

} // namespace varnok
