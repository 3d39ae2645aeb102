/*
 * Builds the form for one launcher entry and edits a private copy of it, entry_. The controls
 * write straight into the copy; changes to the name, key, taps, application or opened path then
 * call refresh(), which derives the texts, the key warning and the save button's state from it.
 * The excluded applications are a list of row widgets that refreshExcluded() rebuilds. The model
 * changes only in save(), which passes the whole copy to upsert(), and in remove().
 */
#include "launcher/views/EditSheet.h"

#include "look/AppPicker.h"
#include "launcher/LauncherModel.h"
#include "base/L10n.h"
#include "key-controls/AfterStepsEditor.h"
#include "key-controls/KeyRecorder.h"
#include "launcher/EntryEditing.h"
#include "look/ActionButton.h"
#include "look/AppIcons.h"
#include "look/DiscardLater.h"
#include "look/EditorSheet.h"
#include "look/FocusRing.h"
#include "look/MIcon.h"
#include "look/SegmentedChoice.h"
#include "look/Theme.h"
#include "look/ThemeCheckBox.h"
#include "look/ThemeLabel.h"
#include "look/UIType.h"
#include "platform/AppDirectory.h"
#include "platform/Dialogs.h"
#include "platform/FileInfo.h"
#include "platform/FileSystem.h"
#include "platform/Platform.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QVBoxLayout>

namespace varnok {

namespace {

constexpr sheet::FieldLook kFieldLook{.labelWidth = 96, .labelTop = 4};

QWidget* field(const std::string& label, QWidget* content) { return sheet::field(label, content, kFieldLook); }

ThemeLabel* note(const std::string& text, QWidget* parent) {
    auto* l = new ThemeLabel(text, UIType::note(), Theme::sub, parent);
    l->setWordWrap(true);
    return l;
}

} // namespace

EditSheet::EditSheet(const PaneServices& services, LaunchEntry entry, QWidget* parent)
    : QDialog(parent), s_(services), entry_(std::move(entry)) {
    auto* column = sheet::frame(*this, QSize(sheetWidth, sheetHeight));
    title_ = sheet::title(*column, *this, isNew() ? L("アプリを追加") : L("アプリを編集"), QMargins(24, 24, 24, 16));
    rows_ = sheet::scrollingRows(*column, *this, 18);
    // The sections are made as children of the widget that carries the rows' layout, so they
    // scroll with it, while the title and the buttons belong to the outer column.
    QWidget* inner = rows_->parentWidget();

    const platform::Platform& p = s_.platform;

    // アプリ
    auto* app = new QWidget(inner);
    auto* appRow = new QHBoxLayout(app);
    appRow->setContentsMargins(0, 0, 0, 0);
    appRow->setSpacing(10);
    appIcon_ = new AppIconView(p.fileInfo, {}, 28, app);
    appRow->addWidget(appIcon_);
    appName_ = new ThemeLabel("", UIType::body(), Theme::ink, app);
    appRow->addWidget(appName_, 1);
    appRow->addWidget(new ActionButton(L("選択…"), ActionKind::sub, [this] { chooseApp(); }, app));
    rows_->addWidget(field(L("アプリ"), app));

    // 名前
    name_ = new QLineEdit(inner);
    name_->setFont(UIType::body());
    name_->setText(QString::fromStdString(entry_.title));
    name_->setPlaceholderText(QString::fromStdString(L("一覧に出す名前")));
    name_->setAccessibleName(QString::fromStdString(L("名前")));
    {
        QPalette np = name_->palette();
        QColor ph = Theme::ink.now();
        ph.setAlphaF(0.3);
        np.setColor(QPalette::PlaceholderText, ph);
        name_->setPalette(np);
    }
    // textEdited is raised by the user's typing and not by setText(), so filling the field from
    // code does not come back here. Code that does so has to call refresh() itself, as chooseApp()
    // does.
    connect(name_, &QLineEdit::textEdited, this, [this](const QString& t) {
        entry_.title = t.toStdString();
        refresh();
    });
    rows_->addWidget(field(L("名前"), name_));
    inputFocusRing(name_);

    // キー
    auto* key = new QWidget(inner);
    auto* keyColumn = new QVBoxLayout(key);
    keyColumn->setContentsMargins(0, 0, 0, 0);
    keyColumn->setSpacing(8);
    // The recorder keeps no value for the sheet: it reads the key from entry_ and writes it back
    // through these two functions. An empty optional stands for no key.
    recorder_ = new KeyRecorder(s_.recordingClaims(), p.eventTaps,
                                {[this] { return entry_.key; },
                                 [this](const std::optional<KeyCombo>& k) {
                                     entry_.key = k;
                                     refresh();
                                 }},
                                true, key);
    keyColumn->addWidget(recorder_);
    std::vector<std::pair<TapKind, std::string>> taps;
    // The segments come from the enum's own case list, so a TapKind added there also appears here,
    // provided label() knows it.
    for (const auto& [tap, name] : EnumCases<TapKind>::cases) taps.emplace_back(tap, label(tap));
    keyColumn->addWidget(new SegmentedChoice<TapKind>(std::move(taps),
                                                      Binding<TapKind>{[this] { return entry_.tap; },
                                                                       [this](const TapKind& t) {
                                                                           entry_.tap = t;
                                                                           refresh();
                                                                       }},
                                                      key),
                         0, Qt::AlignLeft);
    // Icon and text sit in one container, so that refresh() hides both with a single call and the
    // column closes the gap.
    warning_ = new QWidget(key);
    auto* warnRow = new QHBoxLayout(warning_);
    warnRow->setContentsMargins(0, 0, 0, 0);
    warnRow->setSpacing(6);
    auto* warnIcon = new MIcon("warning", 16, true, 400, warning_);
    warnIcon->setColor(Theme::warn.now());
    warnRow->addWidget(warnIcon, 0, Qt::AlignTop);
    warningLabel_ = new ThemeLabel("", UIType::note(), Theme::warn, warning_);
    warningLabel_->setWordWrap(true);
    warnRow->addWidget(warningLabel_, 1);
    keyColumn->addWidget(warning_);
    rows_->addWidget(field(L("キー"), key));

    // 開くもの
    auto* open = new QWidget(inner);
    auto* openColumn = new QVBoxLayout(open);
    openColumn->setContentsMargins(0, 0, 0, 0);
    openColumn->setSpacing(6);
    auto* openRow = new QHBoxLayout;
    openRow->setSpacing(8);
    openPath_ = new ThemeLabel("", UIType::body(), Theme::ink, open);
    openPath_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    openPath_->setWordWrap(true);
    openRow->addWidget(openPath_, 1);
    // Resetting the optional brings back the state in which only the application is opened;
    // refresh() then hides this button as well.
    clearOpen_ = new ActionButton(L("消去"), ActionKind::ghost, [this] {
        entry_.openPath.reset();
        refresh();
    }, open);
    openRow->addWidget(clearOpen_);
    openRow->addWidget(new ActionButton(L("ファイル・フォルダを選択…"), ActionKind::sub, [this] { chooseOpenPath(); }, open));
    openColumn->addLayout(openRow);
    openColumn->addWidget(
        note(L("選択すると、アプリでそのファイル・フォルダを開きます（Finder で Dropbox のフォルダを開く、など）。"), open));
    rows_->addWidget(field(L("開くもの"), open));

    // 前に出すとき
    reopen_ = new ThemeCheckBox(L("ウインドウがなければ開き直す"), inner);
    // The box is set before the signal is connected, so taking over the entry's value does not run
    // the handler.
    reopen_->setChecked(entry_.reopenWindow);
    connect(reopen_, &QCheckBox::toggled, this, [this](bool on) { entry_.reopenWindow = on; });
    rows_->addWidget(field(L("前に出すとき"), reopen_));

    // 開いたあと
    steps_ = new AfterStepsEditor(s_,
                                  {[this] { return entry_.afterSteps; },
                                   [this](const std::vector<AfterStep>& v) { entry_.afterSteps = v; }},
                                  AfterStepsEditor::defaultNote(), inner);
    rows_->addWidget(field(L("開いたあと"), steps_));

    // 使わないアプリ
    auto* excluded = new QWidget(inner);
    auto* excludedColumn = new QVBoxLayout(excluded);
    excludedColumn->setContentsMargins(0, 0, 0, 0);
    excludedColumn->setSpacing(8);
    excludedColumn->addWidget(note(L("このアプリが前にあるときは、キーをそのアプリへ渡します。"), excluded));
    // The rows have a layout of their own between the note and the add button, so
    // refreshExcluded() can append to its end without working out a position in the outer column.
    excludedRows_ = new QVBoxLayout;
    excludedRows_->setSpacing(8);
    excludedColumn->addLayout(excludedRows_);
    excludedColumn->addWidget(
        new ActionButton("add_circle", L("アプリを追加…"), ActionKind::sub, [this] { chooseExcluded(); }, excluded), 0,
        Qt::AlignLeft);
    rows_->addWidget(field(L("使わないアプリ"), excluded));

    // 状態
    enabled_ = new ThemeCheckBox(L("有効"), inner);
    enabled_->setChecked(entry_.enabled);
    connect(enabled_, &QCheckBox::toggled, this, [this](bool on) { entry_.enabled = on; });
    rows_->addWidget(field(L("状態"), enabled_));
    rows_->addStretch(1);

    // The buttons.
    const sheet::Buttons buttons = sheet::buttonBar(
        *column, *this, {.margin = 16, .spacing = 8}, L("削除"), [this] { remove(); }, [this] { reject(); },
        [this] { save(); });
    delete_ = buttons.remove;
    // There is nothing to delete until the model holds an entry with this id.
    delete_->setVisible(!isNew());
    cancel_ = buttons.cancel;
    save_ = buttons.save;

    // Comes last because refresh() uses widgets from the whole form, from the application icon to
    // the save button in the bar just made; an earlier call would follow pointers not yet set.
    refresh();
    refreshExcluded();
}

// Decided by looking for the id in the model's current list at each call, not remembered from the
// opening. If the entry is deleted elsewhere while the sheet is open, it counts as new from then
// on.
bool EditSheet::isNew() const {
    for (const LaunchEntry& e : s_.launcherModel().entries.get())
        if (e.id == entry_.id) return false;
    return true;
}

bool EditSheet::canSave() const { return EntryEditing::canSave(entry_); }

// Judges the unsaved copy against the stored entries and the system's keys, so the warning follows
// the recorder before anything is saved. The stored list still contains this entry's earlier
// state.
std::optional<std::string> EditSheet::keyWarning() const {
    return EntryEditing::keyWarning(entry_, s_.launcherModel().entries.get(), s_.launcherModel().systemCombos.get());
}

std::string EditSheet::appText() const { return appName_->text(); }
std::string EditSheet::openText() const { return openPath_->text(); }
// Asks isHidden() because isVisible() is also false while the sheet itself is not on screen, which
// would lose a warning that is set.
std::string EditSheet::warningText() const { return warning_->isHidden() ? std::string() : warningLabel_->text(); }

std::vector<std::string> EditSheet::excludedTexts() const {
    std::vector<std::string> out;
    for (QWidget* w : excluded_) out.push_back(w->accessibleName().toStdString());
    return out;
}

// A cancelled panel and an empty choice both give no value; of several chosen applications only
// the first counts.
std::optional<std::filesystem::path> EditSheet::pickApp() {
    const auto chosen = AppPicker::choose(s_.platform, L("選択"));
    if (!chosen || chosen->empty()) return std::nullopt;
    return chosen->front();
}

void EditSheet::chooseApp() {
    const auto url = pickApp();
    if (!url || !s_.platform.fileInfo) return;
    EntryEditing::chooseApp(entry_, *url, *s_.platform.fileInfo);
    // The entry's title is copied back into the field, which would otherwise keep showing the old
    // name if the choice changed it.
    name_->setText(QString::fromStdString(entry_.title));
    refresh();
}

void EditSheet::chooseOpenPath() {
    const platform::Platform& p = s_.platform;
    if (!p.dialogs) return;
    platform::OpenPanel panel;
    panel.chooseFiles = true;
    panel.chooseFolders = true;
    panel.multiple = false;
    const auto chosen = p.dialogs->open(panel);
    if (!chosen || chosen->empty()) return;
    // The path is stored relative to the home folder where the file system service can name that
    // folder; without the service it is kept as chosen.
    entry_.openPath = p.files ? EntryEditing::homeRelative(chosen->front(), p.files->homeFolder()) : chosen->front().string();
    refresh();
}

void EditSheet::chooseExcluded() {
    const auto url = pickApp();
    if (!url || !s_.platform.fileInfo) return;
    EntryEditing::chooseExcluded(entry_, *url, *s_.platform.fileInfo);
    refreshExcluded();
}

void EditSheet::removeExcluded(const std::string& id) {
    // The id refers to the copy held by the row's callback, not to an element of the list, so it
    // keeps its value while the matching elements are erased. Every equal id goes, should the list
    // hold duplicates.
    std::erase(entry_.excludedBundleIDs, id);
    refreshExcluded();
}

void EditSheet::save() {
    // The disabled button does not cover the keyboard, which also leads here through
    // keyPressEvent(), so the condition is tested again. The sheet then stays open.
    if (!canSave()) return;
    // Recording ends before the model takes the entry, so no key is still being captured while the
    // model applies the change.
    recorder_->stop();
    s_.launcherModel().upsert(entry_);
    accept();
}

void EditSheet::remove() {
    // For an entry the model does not hold, this neither deletes anything nor closes the sheet.
    if (isNew()) return;
    s_.launcherModel().deleteEntry(entry_);
    accept();
}

void EditSheet::keyPressEvent(QKeyEvent* event) {
    // Keys that the shared sheet handling does not take go on to QDialog and keep their usual
    // effect.
    if (!sheet::cancelOrSave(*this, *event, [this] { save(); })) QDialog::keyPressEvent(event);
}

void EditSheet::refresh() {
    const platform::Platform& p = s_.platform;
    const bool hasApp = !entry_.appPath.empty();
    appIcon_->setVisible(hasApp);
    // The application directory can resolve the entry to a location; without it the stored path is
    // used unchanged.
    if (hasApp) appIcon_->setPath(p.apps ? entry_.appURL(*p.apps) : std::filesystem::path(entry_.appPath));
    // Shows the last part of the path with its extension: /Applications/Example.app appears as
    // Example.app.
    appName_->setText(hasApp ? std::filesystem::path(entry_.appPath).filename().string() : L("まだ選択していません"));
    appName_->setColor(hasApp ? Theme::ink : Theme::sub);
    // A path that is present but empty is treated like no path, so the label never ends up blank.
    const bool hasOpen = entry_.openPath && !entry_.openPath->empty();
    openPath_->setText(hasOpen ? *entry_.openPath : L("アプリだけを開く"));
    openPath_->setColor(hasOpen ? Theme::ink : Theme::sub);
    clearOpen_->setVisible(hasOpen);
    const auto warning = keyWarning();
    warning_->setVisible(warning.has_value());
    warningLabel_->setText(warning.value_or(""));
    save_->setEnabled(canSave());
}

void EditSheet::refreshExcluded() {
    // The call can come from a button inside one of these rows, whose callback is still running,
    // so the widgets are handed over for later disposal instead of being deleted here.
    for (QWidget* w : excluded_) discardLater(w, this);
    excluded_.clear();
    QWidget* parent = excludedRows_->parentWidget();
    for (const std::string& id : entry_.excludedBundleIDs) {
        // The callback captures its own copy of the id, since the list element it came from can be
        // erased or moved before the button is pressed.
        QWidget* row = appListRow(s_.platform, id, [this, id] { removeExcluded(id); }, parent);
        excludedRows_->addWidget(row);
        excluded_.push_back(row);
    }
}

} // namespace varnok
