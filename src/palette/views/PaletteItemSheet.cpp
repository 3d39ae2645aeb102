/*
 * Builds the editor of a palette item with the rows of every kind at once and lets the current
 * kind decide which of them show. Typing in a field writes straight into item_ and then calls
 * refresh(), which brings captions, visible rows and the save button in line with it. When the
 * number of targets changes, rebuildTargets() makes the lines anew first, and a change of the
 * macros runs rebuildMacros(). Saving and deleting both go to the model and then to closeIfDone(),
 * which closes the sheet once the model has dropped its edit request.
 */
#include "palette/views/PaletteItemSheet.h"

#include "app/AppInfo.h"
#include "palette/PaletteModel.h"
#include "base/L10n.h"
#include "base/Text.h"
#include "launcher/EntryEditing.h"
#include "look/ActionButton.h"
#include "look/ChoiceTiles.h"
#include "look/EditorSheet.h"
#include "look/FocusRing.h"
#include "look/GrowingText.h"
#include "look/Stacks.h"
#include "look/Theme.h"
#include "look/ThemeLabel.h"
#include "look/UIType.h"
#include "platform/Dialogs.h"
#include "platform/FileSystem.h"
#include "platform/Platform.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextDocument>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace varnok {

namespace {

using Kind = PaletteItem::Kind;

ThemeLabel* help(const std::string& text, QWidget* parent) {
    auto* l = new ThemeLabel(text, UIType::note(), Theme::sub, parent);
    l->setWordWrap(true);
    return l;
}

// Sets the placeholder in the ink colour at 30% opacity. The colour is worked out at the call, so
// a later call takes up the ink of that moment. QLineEdit and QPlainTextEdit share no placeholder
// setter, hence the two casts; another kind of widget would get the colour but no text.
void prompt(QWidget* field, const std::string& text) {
    QPalette pal = field->palette();
    QColor c = Theme::ink.now();
    c.setAlphaF(0.3);
    pal.setColor(QPalette::PlaceholderText, c);
    field->setPalette(pal);
    if (auto* line = qobject_cast<QLineEdit*>(field)) line->setPlaceholderText(QString::fromStdString(text));
    if (auto* plain = qobject_cast<QPlainTextEdit*>(field)) plain->setPlaceholderText(QString::fromStdString(text));
}

// The switch has no default, so a compiler that warns about missing cases can point here when a
// kind is added; a value outside the enum gives an empty note.
std::string kindNote(Kind kind) {
    switch (kind) {
    case Kind::text: return L("定型文を貼る");
    case Kind::open: return L("ページ・フォルダ");
    case Kind::macro: return L("手順を組んだもの");
    case Kind::header: return L("段の名前・区切り");
    }
    return {};
}

} // namespace

// Members are initialised in the order the class declares them: s_ before items_, which asks it,
// and edit_ before item_, which copies from the member because the parameter has been moved from
// by then.
PaletteItemSheet::PaletteItemSheet(const PaneServices& services, PaletteEdit edit, QWidget* parent)
    : QDialog(parent), s_(services), items_(s_.targetItems()), edit_(std::move(edit)), item_(edit_.item) {
    QVBoxLayout* column = sheet::frame(*this, {sheetWidth, sheetHeight});
    heading_ = sheet::title(*column, *this, isNew() ? L("項目を追加") : L("項目を編集"), {24, 24, 24, 16});
    QVBoxLayout* rows = sheet::scrollingRows(*column, *this, 20);
    QWidget* inner = rows->parentWidget();

    // 種類
    std::vector<std::pair<Kind, std::string>> kinds;
    // A map by kind, so a note finds its tile whatever the order of the options.
    std::map<Kind, std::string> notes;
    for (Kind k : PaletteItem::allKinds) {
        kinds.emplace_back(k, label(k));
        notes[k] = kindNote(k);
    }
    // The tiles hold no kind of their own here: the getter reads item_.kind and the setter goes
    // through setKind(), so a kind set from code and one set by a click take the same path.
    kinds_ = new ChoiceTiles<Kind>(std::move(kinds),
                                   Binding<Kind>{[this] { return item_.kind; }, [this](const Kind& k) { setKind(k); }},
                                   4, std::move(notes), {}, inner);
    rows->addWidget(field(L("種類"), kinds_, 6));

    // 名前
    auto* nameBox = new QWidget(inner);
    auto* nameColumn = makeColumn(nameBox, 6);
    name_ = new QLineEdit(nameBox);
    name_->setFont(UIType::body());
    // The text is set before the signal is connected. The other way round, textChanged would run
    // refresh() while nameLabel_ and save_ are still null.
    name_->setText(QString::fromStdString(item_.title));
    name_->setAccessibleName(QString::fromStdString(L("名前")));
    connect(name_, &QLineEdit::textChanged, this, [this](const QString& t) {
        item_.title = t.toStdString();
        refresh();
    });
    nameColumn->addWidget(name_);
    inputFocusRing(name_);
    nameHelp_ = help(L("パレットを出しているとき、名前の頭の文字を打つと、その項目を選べます。"), nameBox);
    nameColumn->addWidget(nameHelp_);
    // The caption's label is handed back in nameLabel_, because refresh() rewrites it when the
    // item becomes a header or stops being one.
    rows->addWidget(field(L("名前"), nameBox, 6, &nameLabel_));

    // 入れる文字
    auto* textBox = new QWidget(inner);
    auto* textColumn = makeColumn(textBox, 6);
    text_ = new GrowingText(4, 12, textBox);
    // Filled before the connection for the same reason as the name.
    text_->setPlainText(QString::fromStdString(item_.text));
    text_->setAccessibleName(QString::fromStdString(L("入れる文字")));
    prompt(text_, L("入れる文字"));
    // This signal carries no text, unlike the one of QLineEdit, so the handler reads the whole
    // field again.
    connect(text_, &QPlainTextEdit::textChanged, this, [this] {
        item_.text = text_->toPlainText().toStdString();
        refresh();
    });
    textColumn->addWidget(text_);
    inputFocusRing(text_);
    textColumn->addWidget(help(L("前にあるアプリに、クリップボードで貼り付けます（クリップボードは元に戻します）。"), textBox));
    textRow_ = field(L("入れる文字"), textBox, 6);
    rows->addWidget(textRow_);

    // 開くもの
    auto* openBox = new QWidget(inner);
    auto* openColumn = makeColumn(openBox, 8);
    // An inner layout of its own for the target lines, so that rebuildTargets() can take lines out
    // and append new ones while the add buttons and the help stay below them.
    targetRows_ = new QVBoxLayout;
    targetRows_->setSpacing(8);
    openColumn->addLayout(targetRows_);
    auto* adders = new QHBoxLayout;
    adders->setSpacing(8);
    adders->addWidget(new ActionButton("add_circle", L("ページを追加"), ActionKind::sub, [this] { addPage(); }, openBox));
    adders->addWidget(
        new ActionButton("folder_open", L("ファイル・フォルダを選択…"), ActionKind::sub, [this] { chooseFiles(); }, openBox));
    adders->addStretch(1);
    openColumn->addLayout(adders);
    openColumn->addWidget(
        help(L("上から順に開きます。ページは Chrome のタブで、ファイル・フォルダはそれぞれのアプリで開きます。"), openBox));
    openRow_ = field(L("開くもの"), openBox, 8);
    rows->addWidget(openRow_);

    // マクロ
    auto* macroBox = new QWidget(inner);
    auto* macroColumn = makeColumn(macroBox, 6);
    // Holds either the macro tiles or the note that there are none; rebuildMacros() swaps them
    // here, above the help text.
    macroBox_ = new QVBoxLayout;
    macroBox_->setSpacing(0);
    macroColumn->addLayout(macroBox_);
    macroColumn->addWidget(help(L("ページを開いてウインドウを並べるなど、いくつかの手順をまとめて行うときは、左の「マクロ」で組んで、ここから選びます。"),
                                macroBox));
    macroRow_ = field(L("マクロ"), macroBox, 6);
    rows->addWidget(macroRow_);
    rows->addStretch(1);

    // Cancelling is a plain reject(): the edits live in item_, so they go with the sheet.
    const sheet::Buttons buttons = sheet::buttonBar(*column, *this, {24, 12}, L("削除…"), [this] { confirmDelete(); },
                                                    [this] { reject(); }, [this] { save(); });
    delete_ = buttons.remove;
    cancel_ = buttons.cancel;
    save_ = buttons.save;
    // A new item is not in the model yet, so there is nothing to delete; confirmDelete() tests the
    // same condition itself.
    delete_->setVisible(!isNew());

    // Keeps the tiles current while the sheet is open. The subscription is the last member
    // declared and so the first destroyed, before the members that rebuildMacros() uses.
    macrosWatch_ = s_.paletteModel().owner().observeMacros([this] { rebuildMacros(); });
    rebuildTargets();
    rebuildMacros();
    // Has to come last: it dereferences widgets from the whole constructor, down to save_.
    refresh();
}

PaletteItemSheet::~PaletteItemSheet() = default;

// Sets the spacing inside the content, then has the shared helper put the caption beside it.
// Content whose layout is not a QVBoxLayout keeps its own spacing.
QWidget* PaletteItemSheet::field(const std::string& label, QWidget* content, int spacing, ThemeLabel** labelOut) {
    if (auto* box = qobject_cast<QVBoxLayout*>(content->layout())) box->setSpacing(spacing);
    return sheet::field(label, content, {110, 9}, labelOut);
}

// Works on a copy taken by value, so the caller's item keeps what was typed. Targets " a ", "  "
// and "b" become "a" and "b" in that order. The text to paste is left as it is, outer spaces
// included.
PaletteItem PaletteItemSheet::saved(PaletteItem item) {
    item.title = trimSpaces(item.title);
    std::vector<std::string> kept;
    for (const std::string& t : item.targets)
        if (std::string trimmed = trimSpaces(t); !trimmed.empty()) kept.push_back(std::move(trimmed));
    item.targets = std::move(kept);
    return item;
}

std::vector<std::string> PaletteItemSheet::chosenTargets(const std::vector<std::filesystem::path>& paths,
                                                         const std::filesystem::path& home) {
    std::vector<std::string> out;
    for (const auto& path : paths) out.push_back(EntryEditing::homeRelative(path, home));
    return out;
}

// Changes the kind and nothing else, so switching from text to open and back finds the text still
// there.
void PaletteItemSheet::setKind(Kind kind) {
    item_.kind = kind;
    refresh();
}

// The new line starts with the scheme already typed. A target added to the list needs
// rebuildTargets(), since refresh() does not create fields.
void PaletteItemSheet::addPage() {
    item_.targets.push_back("https://");
    rebuildTargets();
    refresh();
}

// Appends the chosen paths after the existing targets. Without a dialog service, or when the panel
// gives no result, the list stays as it was; without a file service the home folder is passed as
// an empty path.
void PaletteItemSheet::chooseFiles() {
    const platform::Platform& p = s_.platform;
    if (!p.dialogs) return;
    platform::OpenPanel panel;
    panel.prompt = L("追加");
    panel.chooseFiles = true;
    panel.chooseFolders = true;
    panel.multiple = true;
    const auto chosen = p.dialogs->open(panel);
    if (!chosen) return;
    const auto home = p.files ? p.files->homeFolder() : std::filesystem::path();
    for (std::string& t : chosenTargets(*chosen, home)) item_.targets.push_back(std::move(t));
    rebuildTargets();
    refresh();
}

// Removing the second of three targets moves the third to index 1, so the lines are rebuilt to get
// new numbers and new captured indexes. An index past the end is ignored.
void PaletteItemSheet::removeTarget(std::size_t at) {
    if (at >= item_.targets.size()) return;
    item_.targets.erase(item_.targets.begin() + std::ptrdiff_t(at));
    rebuildTargets();
    refresh();
}

// isVisible() keeps accept() from running on a sheet that is already hidden, for instance one
// closed in the course of the model call.
void PaletteItemSheet::closeIfDone() {
    // The model empties the request once it took the change; a palette gone meanwhile keeps it.
    if (!s_.paletteModel().editingPaletteItem.get() && isVisible()) accept();
}

// The check is needed although the button is disabled for an invalid item, because keyPressEvent()
// also leads here. The trimmed copy goes to the model while item_ stays untouched, so a sheet that
// remains open still agrees with its fields.
void PaletteItemSheet::save() {
    if (!item_.isValid()) return;
    s_.paletteModel().savePaletteItem(saved(item_), edit_.palette);
    closeIfDone();
}

// Names the item by the title as typed now, which can differ from the stored one.
std::string PaletteItemSheet::deleteTitle() const { return L("「%@」を削除しますか？", item_.title); }

void PaletteItemSheet::confirmDelete() {
    // confirming_ stops a second request while the alert is up, should events still reach the
    // sheet during it.
    if (isNew() || !s_.platform.dialogs || confirming_) return;
    confirming_ = true;
    const platform::Alert alert = platform::Alert::confirmDestructive(deleteTitle(), L("この操作は取り消せません。ほかの Mac からも削除されます。"), L("削除"));
    // Index 0 is the answer that confirms; any other result leaves the item alone.
    const bool confirmed = s_.platform.dialogs->alert(alert) == 0;
    confirming_ = false;
    if (!confirmed) return;
    s_.paletteModel().deletePaletteItems({item_.id}, edit_.palette);
    closeIfDone();
}

std::vector<std::string> PaletteItemSheet::targetNumbers() const {
    std::vector<std::string> out;
    for (const QLabel* l : targetNumbers_) out.push_back(l->text().toStdString());
    return out;
}

// Replaces all target lines by new ones made from item_.targets. The call can come from the delete
// button of one of these lines, so the old ones are hidden at once but destroyed with
// deleteLater(), after that click has been handled.
void PaletteItemSheet::rebuildTargets() {
    for (QWidget* w : targetLines_) {
        targetRows_->removeWidget(w);
        w->hide();
        w->deleteLater();
    }
    targetLines_.clear();
    targetFields_.clear();
    targetNumbers_.clear();
    // The lines belong to the box that holds targetRows_; the sheet itself stands in as parent if
    // there is none.
    QWidget* parent = openRow_ ? targetRows_->parentWidget() : nullptr;
    if (!parent) parent = this;
    const std::string placeholder = L("https://… か %@", std::string(AppInfo::pathPlaceholder));
    for (std::size_t i = 0; i < item_.targets.size(); ++i) {
        auto* line = new QWidget(parent);
        auto* row = new QHBoxLayout(line);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(8);
        // Numbers shown to the user start at 1 while the index starts at 0: target 0 is labelled
        // "1.".
        auto* number = new ThemeLabel(std::to_string(i + 1) + ".", UIType::note(), Theme::sub, line);
        number->setFixedWidth(22);
        number->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        row->addWidget(number);
        auto* text = new QLineEdit(line);
        text->setFont(UIType::body());
        text->setText(QString::fromStdString(item_.targets[i]));
        text->setAccessibleName(QString::fromStdString(L("開くもの %@", std::to_string(i + 1))));
        prompt(text, placeholder);
        // Each field writes its own position only; one outside the list (a row going away) is ignored.
        connect(text, &QLineEdit::textChanged, this, [this, i](const QString& t) {
            if (i >= item_.targets.size()) return;
            item_.targets[i] = t.toStdString();
            refresh();
        });
        row->addWidget(text, 1);
        // The index is captured by value. It stays right because a change in the number of targets
        // replaces the lines together with their captures.
        auto* remove = new ActionButton("delete", "", ActionKind::ghost, [this, i] { removeTarget(i); }, line);
        remove->setToolTip(QString::fromStdString(L("この行を削除")));
        remove->setAccessibleName(QString::fromStdString(L("削除")));
        row->addWidget(remove);
        targetRows_->addWidget(line);
        inputFocusRing(text);
        targetLines_.push_back(line);
        targetFields_.push_back(text);
        targetNumbers_.push_back(number);
    }
}

// Afterwards exactly one of macroTiles_ and noMacros_ is set. Both are reset to null before the
// new choice, so the getters do not hand out a widget that waits for deletion. item_.macro is not
// touched, even if its macro is gone from the list.
void PaletteItemSheet::rebuildMacros() {
    if (macroTiles_) {
        macroBox_->removeWidget(macroTiles_);
        macroTiles_->hide();
        macroTiles_->deleteLater();
        macroTiles_ = nullptr;
    }
    if (noMacros_) {
        macroBox_->removeWidget(noMacros_);
        noMacros_->hide();
        noMacros_->deleteLater();
        noMacros_ = nullptr;
    }
    QWidget* parent = macroBox_->parentWidget();
    // items_.macros is a callable that may be unset; that counts as having no macros.
    const auto macros = items_.macros ? items_.macros() : std::vector<TargetItems::Item>{};
    if (macros.empty()) {
        noMacros_ = help(L("マクロがまだありません。左の「マクロ」で追加してください。"), parent);
        macroBox_->addWidget(noMacros_);
        return;
    }
    std::vector<std::pair<Uuid, std::string>> options;
    for (const auto& m : macros) options.emplace_back(m.id, m.name);
    // An id no macro has (a deleted macro) marks no tile.
    macroTiles_ = new ChoiceTiles<Uuid>(std::move(options),
                                        Binding<Uuid>{[this] { return item_.macro.value_or(Uuid()); },
                                                      [this](const Uuid& id) {
                                                          // Choosing a macro can change whether the item is
                                                          // valid, so the save button is worked out again.
                                                          item_.macro = id;
                                                          refresh();
                                                      }},
                                        2, {}, {}, parent);
    macroBox_->addWidget(macroTiles_);
}

// Reads item_ and adjusts the widgets without writing back. It sets no field's text, so it does
// not set off textChanged and can be called from those handlers without looping.
void PaletteItemSheet::refresh() {
    const bool header = item_.kind == Kind::header;
    kinds_->refresh();
    nameLabel_->setText(header ? L("段の名前") : L("名前"));
    prompt(name_, header ? L("空なら区切りの線") : L("パレットに出す名前"));
    nameHelp_->setVisible(!header);
    textRow_->setVisible(item_.kind == Kind::text);
    openRow_->setVisible(item_.kind == Kind::open);
    macroRow_->setVisible(item_.kind == Kind::macro);
    // The same test as in save(), so button and keyboard agree.
    save_->setEnabled(item_.isValid());
}

// Keys the sheet helper does not take go on to QDialog and keep their usual meaning there.
void PaletteItemSheet::keyPressEvent(QKeyEvent* event) {
    if (!sheet::cancelOrSave(*this, *event, [this] { save(); })) QDialog::keyPressEvent(event);
}

} // namespace varnok
