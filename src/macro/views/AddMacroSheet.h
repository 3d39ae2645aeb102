#pragma once
// "マクロを追加": a name and one of the six templates make a new macro, which goes to the owner's
// add; the other way out starts the import of a macro file instead. The sheet changes nothing itself.

#include "macro/MacroTemplate.h"

#include <QDialog>

#include <functional>
#include <string>

class QLineEdit;

namespace varnok {

class ActionButton;
class ChoiceTilesBase;

class AddMacroSheet : public QDialog {
public:
    static constexpr int sheetWidth = 560;

    AddMacroSheet(std::function<void(const Macro&)> add, std::function<void()> importFile, std::string machine,
                  QWidget* parent = nullptr);

    QLineEdit* nameField() const { return name_; }
    MacroTemplate chosen() const { return template_; }
    void choose(MacroTemplate t);
    ChoiceTilesBase* tiles() const { return tiles_; }
    ActionButton* addButton() const { return add_; }
    ActionButton* importButton() const { return import_; }
    void addMacro();
    void importFile();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();

    std::function<void(const Macro&)> onAdd_;
    std::function<void()> onImport_;
    std::string machine_;
    MacroTemplate template_ = MacroTemplate::empty;
    QLineEdit* name_ = nullptr;
    ChoiceTilesBase* tiles_ = nullptr;
    ActionButton* add_ = nullptr;
    ActionButton* import_ = nullptr;
};

} // namespace varnok
