/*
 * Builds the dialog that turns a name and a chosen template into a new macro, or leaves for a file
 * import instead. The name field and the tiles feed the dialog's own state. refresh() lets the add
 * button follow the name, and addMacro() reads both, makes the macro, passes it to the add
 * callback and closes with accept(). Import and cancel both close with reject(), so the dialog's
 * result alone does not tell them apart.
 */
#include "macro/views/AddMacroSheet.h"

#include "base/L10n.h"
#include "base/Text.h"
#include "look/ActionButton.h"
#include "look/ChoiceTiles.h"
#include "look/EditorSheet.h"
#include "look/Theme.h"
#include "look/ThemeLabel.h"
#include "look/UIType.h"
#include "macro/MacroFile.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QVBoxLayout>

namespace varnok {

namespace {
// Shared fixed width of the tiles and the hint: 560 - 48 = 512.
constexpr int kAddInner = AddMacroSheet::sheetWidth - 48;

} // namespace

AddMacroSheet::AddMacroSheet(std::function<void(const Macro&)> add, std::function<void()> importFile,
                             std::string machine, QWidget* parent)
    : QDialog(parent), onAdd_(std::move(add)), onImport_(std::move(importFile)), machine_(std::move(machine)) {
    QVBoxLayout* column = sheet::smallColumn(*this, sheetWidth);
    setWindowTitle(QString::fromStdString(L("マクロを追加")));
    column->addWidget(new ThemeLabel(L("マクロを追加"), UIType::title(), Theme::ink, this));

    name_ = sheet::lineField(*this, sheetWidth, L("名前"), L("名前"));
    // refresh() uses add_, which is created further down, so the field's text must not change
    // before then. The call at the end of the constructor sets the button's first state.
    connect(name_, &QLineEdit::textChanged, this, [this] { refresh(); });
    column->addWidget(name_);

    auto* block = new QVBoxLayout;
    block->setSpacing(6);
    block->addWidget(new ThemeLabel(L("ひな形"), UIType::note(), Theme::sub, this));
    std::vector<std::pair<MacroTemplate, std::string>> options;
    std::map<MacroTemplate, std::string> notes;
    for (MacroTemplate t : MacroTemplates::all) {
        options.emplace_back(t, MacroTemplates::label(t));
        notes[t] = MacroTemplates::note(t);
    }
    // The binding reads and writes template_ directly, so a pick needs no signal of its own and
    // addMacro() finds it there.
    auto* tiles = new ChoiceTiles<MacroTemplate>(
        std::move(options), Binding<MacroTemplate>{[this] { return template_; }, [this](const MacroTemplate& t) { template_ = t; }},
        2, std::move(notes), {}, this);
    tiles->setFixedWidth(kAddInner);
    tiles_ = tiles;
    block->addWidget(tiles);
    auto* hint = new ThemeLabel(L("ひな形の手順は、中身（ページの URL・フォルダ・アプリ）が空のまま入ります。入れたあとで埋めてください。"),
                                UIType::note(), Theme::sub, this);
    hint->setWordWrap(true);
    hint->setFixedWidth(kAddInner);
    block->addWidget(hint);
    column->addLayout(block);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    import_ = new ActionButton("upload_file", L("ファイルから読み込む…"), ActionKind::sub, [this] { this->importFile(); }, this);
    import_->setToolTip(QString::fromStdString(L("書き出したマクロのファイル（.%@）を読み込みます", MacroFile::ext)));
    buttons->addWidget(import_);
    buttons->addStretch(1);
    buttons->addWidget(new ActionButton(L("キャンセル"), ActionKind::sub, [this] { reject(); }, this));
    add_ = new ActionButton(L("追加"), ActionKind::primary, [this] { addMacro(); }, this);
    buttons->addWidget(add_);
    column->addLayout(buttons);
    refresh();
}

// Setting template_ from code bypasses the tiles' binding, so they are told to read it again.
void AddMacroSheet::choose(MacroTemplate t) {
    template_ = t;
    tiles_->refresh();
}

// A name made only of spaces counts as empty and keeps the button off.
void AddMacroSheet::refresh() { add_->setEnabled(!trimSpaces(name_->text().toStdString()).empty()); }

void AddMacroSheet::addMacro() {
    const std::string name = trimSpaces(name_->text().toStdString());
    // The save key reaches this method without going through the button, so the disabled state is
    // no guard and the name is checked again.
    if (name.empty()) return;
    const Macro made = MacroTemplates::make(template_, name, machine_);
    if (onAdd_) onAdd_(made);
    accept();
}

void AddMacroSheet::importFile() {
    // The sheet goes first: the import reports a bad file in the main window.
    reject();
    if (onImport_) onImport_();
}

void AddMacroSheet::keyPressEvent(QKeyEvent* event) {
    // Keys that cancelOrSave() does not take go on to QDialog.
    if (!sheet::cancelOrSave(*this, *event, [this] { addMacro(); })) QDialog::keyPressEvent(event);
}

void AddMacroSheet::paintEvent(QPaintEvent*) { QPainter(this).fillRect(rect(), Theme::ground.now()); }

} // namespace varnok
