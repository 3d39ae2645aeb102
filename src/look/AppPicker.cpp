/*
 * Lets the user pick applications, in a searchable dialog when the directory can list them and
 * otherwise in the platform's open panel. AppPicker::choose decides between the two and returns
 * the paths, or nothing when the user backs out. Inside the dialog, filter hides items and resets
 * the selection, chosen reads what is selected and visible, and refresh enables the confirm button
 * to match. The button, a double click and the keyboard all confirm through the dialog's choose.
 */
#include "look/AppPicker.h"

#include "base/L10n.h"
#include "look/ActionButton.h"
#include "look/AppIcons.h"
#include "look/EditorSheet.h"
#include "look/Theme.h"
#include "look/ThemeLabel.h"
#include "look/UIType.h"
#include "platform/AppDirectory.h"
#include "platform/Dialogs.h"
#include "platform/Platform.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QVBoxLayout>

namespace varnok {

namespace {

// Each item carries its path under this role, since the name it displays need not be unique.
constexpr int kPathRole = Qt::UserRole + 1;

} // namespace

AppPickerDialog::AppPickerDialog(const platform::FileInfo* files, const std::vector<platform::InstalledApp>& apps,
                                 const std::string& prompt, bool multiple, QWidget* parent)
    : QDialog(parent) {
    setObjectName("appPicker");
    QVBoxLayout* column = sheet::smallColumn(*this, sheetWidth);
    column->addWidget(new ThemeLabel(L("アプリを選択"), UIType::title(), Theme::ink, this));

    search_ = sheet::lineField(*this, sheetWidth, L("名前で探す"), L("名前で探す"));
    search_->setFixedWidth(sheetWidth - 48);
    column->addWidget(search_);

    list_ = new QListWidget(this);
    list_->setFixedSize(sheetWidth - 48, listHeight);
    list_->setFont(UIType::body());
    list_->setIconSize(QSize(24, 24));
    // Lets the view measure one item for all, which holds because each item below gets the same
    // size hint.
    list_->setUniformItemSizes(true);
    list_->setSelectionMode(multiple ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
    list_->setAccessibleName(QString::fromStdString(L("アプリ")));
    QPalette pal = list_->palette();
    pal.setColor(QPalette::Base, Theme::ground.now());
    pal.setColor(QPalette::Text, Theme::ink.now());
    pal.setColor(QPalette::Highlight, Theme::accentSoft.now());
    pal.setColor(QPalette::HighlightedText, Theme::ink.now());
    list_->setPalette(pal);
    list_->setFrameShape(QFrame::NoFrame);
    list_->setStyleSheet(QString("QListWidget { border: 1px solid %1; border-radius: %2px; }")
                             .arg(Theme::line.now().name(QColor::HexArgb))
                             .arg(int(Theme::radius)));
    for (const platform::InstalledApp& app : apps) {
        // Giving list_ as the parent appends the item and hands over its ownership, so the list
        // keeps the order of apps.
        auto* item = new QListWidgetItem(QIcon(AppIcons::icon(files, app.path)), QString::fromStdString(app.name), list_);
        item->setData(kPathRole, QString::fromStdString(app.path.string()));
        item->setToolTip(QString::fromStdString(app.bundleID));
        item->setSizeHint(QSize(0, 32));
    }
    column->addWidget(list_);

    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    row->addStretch(1);
    row->addWidget(new ActionButton(L("キャンセル"), ActionKind::sub, [this] { reject(); }, this));
    choose_ = new ActionButton(prompt.empty() ? L("選択") : prompt, ActionKind::primary, [this] { choose(); }, this);
    row->addWidget(choose_);
    column->addLayout(row);

    connect(search_, &QLineEdit::textChanged, this, [this](const QString& text) { filter(text); });
    connect(list_, &QListWidget::itemSelectionChanged, this, [this] { refresh(); });
    connect(list_, &QListWidget::itemDoubleClicked, this, [this] { choose(); });
    // The signals are already connected, so selecting the first row runs refresh. The call at the
    // end is for an empty list, where no selection signal comes and the button must still be
    // disabled.
    if (list_->count() > 0) list_->setCurrentRow(0);
    search_->setFocus();
    refresh();
}

// The paths come in list order, not in the order they were clicked. Hidden items are left out even
// if selected, so the user never confirms something the search has put out of sight.
std::vector<std::filesystem::path> AppPickerDialog::chosen() const {
    std::vector<std::filesystem::path> out;
    for (int i = 0; i < list_->count(); ++i) {
        const QListWidgetItem* item = list_->item(i);
        if (item->isSelected() && !item->isHidden()) out.emplace_back(item->data(kPathRole).toString().toStdString());
    }
    return out;
}

std::vector<std::string> AppPickerDialog::shownNames() const {
    std::vector<std::string> out;
    for (int i = 0; i < list_->count(); ++i)
        if (!list_->item(i)->isHidden()) out.push_back(list_->item(i)->text().toStdString());
    return out;
}

// Both sides are brought to compatibility form and compared without case, so full-width "ＡＢ" finds
// "abacus" and half-width kana finds full-width. Text of blanks alone counts as no search and
// shows everything.
void AppPickerDialog::filter(const QString& text) {
    const QString wanted = text.trimmed().normalized(QString::NormalizationForm_KC);
    QListWidgetItem* first = nullptr;
    for (int i = 0; i < list_->count(); ++i) {
        QListWidgetItem* item = list_->item(i);
        const bool shown =
            wanted.isEmpty() || item->text().normalized(QString::NormalizationForm_KC).contains(wanted, Qt::CaseInsensitive);
        item->setHidden(!shown);
        if (!shown) item->setSelected(false);
        if (shown && !first) first = item;
    }
    // Each change of the search text starts the selection over, in multiple mode too: earlier
    // picks are dropped and the first match is selected, ready to confirm. With no match nothing
    // is selected, and refresh disables the button.
    list_->clearSelection();
    if (first) list_->setCurrentItem(first);
    refresh();
}

// The check is needed although the button is disabled in that state, because a double click and
// the keyboard do not go through the button.
void AppPickerDialog::choose() {
    if (chosen().empty()) return;
    accept();
}

void AppPickerDialog::refresh() { choose_->setEnabled(!chosen().empty()); }

void AppPickerDialog::keyPressEvent(QKeyEvent* event) {
    // The arrows move through the list while the search field keeps the keyboard.
    if (event->key() == Qt::Key_Up || event->key() == Qt::Key_Down) {
        int row = list_->currentRow();
        const int step = event->key() == Qt::Key_Up ? -1 : 1;
        // Steps over hidden rows: with rows 1 and 2 filtered out, Down from row 0 lands on row 3.
        // When no visible row is left in that direction, the current row stays.
        for (int at = row + step; at >= 0 && at < list_->count(); at += step)
            if (!list_->item(at)->isHidden()) {
                list_->setCurrentRow(at);
                break;
            }
        return;
    }
    // Keys the sheet helper does not take go on to the dialog's own handling.
    if (!sheet::cancelOrSave(*this, *event, [this] { choose(); })) QDialog::keyPressEvent(event);
}

void AppPickerDialog::paintEvent(QPaintEvent*) { QPainter(this).fillRect(rect(), Theme::ground.now()); }

std::optional<std::vector<std::filesystem::path>> AppPicker::choose(platform::Dialogs* dialogs,
                                                                    const platform::AppDirectory* apps,
                                                                    const platform::FileInfo* files,
                                                                    const std::string& prompt, bool multiple) {
    if (apps)
        if (auto listed = apps->pickableApplications()) {
            AppPickerDialog picker(files, *listed, prompt, multiple, QApplication::activeWindow());
            // Cancelling ends the whole choice; it does not fall through to the open panel. The
            // same goes for an empty list, which still opens the dialog.
            if (picker.exec() != QDialog::Accepted) return std::nullopt;
            return picker.chosen();
        }
    // With neither a list nor an open panel, the caller gets the same answer as for a cancel.
    if (!dialogs) return std::nullopt;
    platform::OpenPanel panel;
    panel.prompt = prompt;
    panel.chooseFiles = true;
    panel.chooseFolders = false;
    panel.multiple = multiple;
    // Without a directory, the panel looks for "app" bundles in /Applications.
    panel.extensions = {apps ? apps->applicationExtension() : std::string("app")};
    panel.folder = apps ? apps->applicationsFolder() : std::filesystem::path("/Applications");
    auto chosen = dialogs->open(panel);
    // An empty result is turned into none, so a caller that gets a vector from the panel can count
    // on at least one path.
    if (!chosen || chosen->empty()) return std::nullopt;
    return chosen;
}

std::optional<std::vector<std::filesystem::path>> AppPicker::choose(const platform::Platform& platform,
                                                                    const std::string& prompt, bool multiple) {
    return choose(platform.dialogs, platform.apps, platform.fileInfo, prompt, multiple);
}

} // namespace varnok
