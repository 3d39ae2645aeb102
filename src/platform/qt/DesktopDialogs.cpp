#include "platform/qt/DesktopDialogs.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QFileSystemModel>
#include <QItemSelectionModel>
#include <QMessageBox>
#include <QPushButton>
#include <QStringList>
#include <QVariant>

#include <algorithm>
#include <vector>

namespace varnok::platform {

namespace {
QString q(const std::string& s) { return QString::fromStdString(s); }

// Which of the alert's buttons a push button is.
constexpr const char* kButtonIndex = "varnokAlertButton";

// Qt's own file dialog taking files and folders together: what is selected in its list is chosen as
// it stands, so a selected folder is taken rather than entered (a double click still enters one).
class FilesAndFolders final : public QFileDialog {
public:
    explicit FilesAndFolders(QWidget* parent) : QFileDialog(parent) {
        setOption(QFileDialog::DontUseNativeDialog);
        setFileMode(QFileDialog::ExistingFiles);
        for (QAbstractItemView* view : findChildren<QAbstractItemView*>())
            if (view->objectName() == "listView" || view->objectName() == "treeView")
                view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    }
    const std::vector<std::filesystem::path>& picked() const { return picked_; }

    void accept() override {
        picked_.clear();
        if (auto* list = findChild<QAbstractItemView*>("listView"))
            for (const QModelIndex& index : list->selectionModel()->selectedRows())
                picked_.emplace_back(index.data(QFileSystemModel::FilePathRole).toString().toStdString());
        // Nothing selected in the list: a typed name, as the dialog itself reads it.
        if (picked_.empty()) return QFileDialog::accept();
        QDialog::accept();
    }

private:
    std::vector<std::filesystem::path> picked_;
};

QMessageBox::Icon iconFor(Alert::Style style) {
    switch (style) {
    case Alert::Style::informational: return QMessageBox::Information;
    case Alert::Style::critical: return QMessageBox::Critical;
    case Alert::Style::warning: break;
    }
    return QMessageBox::Warning;
}
} // namespace

std::unique_ptr<QMessageBox> DesktopDialogs::makeAlert(const Alert& alert, QWidget* parent) {
    auto box = std::make_unique<QMessageBox>(parent);
    // Close only in its title bar, as an alert has.
    box->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    // A sheet of the window it asks about: modal to it alone, titled as it is.
    if (parent) {
        box->setWindowModality(Qt::WindowModal);
        box->setWindowTitle(parent->window()->windowTitle());
    }
    box->setIcon(iconFor(alert.style));
    box->setText(q(alert.title));
    box->setInformativeText(q(alert.text));
    if (alert.buttons.empty()) {
        box->addButton(QMessageBox::Ok);
        return box;
    }
    const std::optional<std::size_t> cancel = alert.cancelIndex();
    const std::optional<std::size_t> byDefault = alert.defaultIndex();
    for (std::size_t i = 0; i < alert.buttons.size(); ++i) {
        const QMessageBox::ButtonRole role = i == cancel              ? QMessageBox::RejectRole
                                             : alert.isDestructive(i) ? QMessageBox::DestructiveRole
                                                                      : QMessageBox::AcceptRole;
        QPushButton* button = box->addButton(q(alert.buttons[i]), role);
        button->setProperty(kButtonIndex, static_cast<int>(i));
        // Only the default button answers Return; the others are pressed by a click or Space.
        button->setAutoDefault(false);
        if (i == byDefault) box->setDefaultButton(button);
        if (i == cancel) box->setEscapeButton(button);
    }
    // Without a cancel button nothing answers Escape or the close button (Qt finds none among these
    // roles), except in an alert of one button, which answers however it goes.
    return box;
}

int DesktopDialogs::answer(const Alert& alert, const QMessageBox& box) {
    if (alert.buttons.empty()) return 0;
    if (QAbstractButton* clicked = box.clickedButton()) {
        const QVariant index = clicked->property(kButtonIndex);
        if (index.isValid()) return index.toInt();
    }
    const std::optional<std::size_t> cancel = alert.cancelIndex();
    return cancel ? static_cast<int>(*cancel) : -1;
}

int DesktopDialogs::alert(const Alert& alert) {
    const auto box = makeAlert(alert, QApplication::activeWindow());
    box->exec();
    return answer(alert, *box);
}

std::unique_ptr<QFileDialog> DesktopDialogs::makeOpenDialog(const OpenPanel& panel, QWidget* parent) {
    std::unique_ptr<QFileDialog> dialog;
    if (panel.chooseFiles && panel.chooseFolders) {
        dialog = std::make_unique<FilesAndFolders>(parent);
    } else {
        dialog = std::make_unique<QFileDialog>(parent);
        if (panel.chooseFolders) {
            dialog->setFileMode(QFileDialog::Directory);
            dialog->setOption(QFileDialog::ShowDirsOnly);
        } else {
            dialog->setFileMode(panel.multiple ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
        }
    }
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    if (!panel.prompt.empty()) dialog->setLabelText(QFileDialog::Accept, q(panel.prompt));
    showMessage(*dialog, panel.message);
    dialog->setDirectory(panel.folder.empty() ? QDir::homePath() : QString::fromStdString(panel.folder.string()));
    if (!panel.extensions.empty()) {
        QStringList patterns;
        for (const std::string& ext : panel.extensions) patterns << "*." + q(ext);
        dialog->setNameFilter(patterns.join(' '));
    }
    return dialog;
}

std::vector<std::filesystem::path> DesktopDialogs::chosen(const QFileDialog& dialog) {
    if (auto* both = dynamic_cast<const FilesAndFolders*>(&dialog); both && !both->picked().empty()) return both->picked();
    std::vector<std::filesystem::path> out;
    for (const QString& file : dialog.selectedFiles()) out.emplace_back(file.toStdString());
    return out;
}

std::optional<std::vector<std::filesystem::path>> DesktopDialogs::open(const OpenPanel& panel) {
    const auto dialog = makeOpenDialog(panel, QApplication::activeWindow());
    if (dialog->exec() != QDialog::Accepted) return std::nullopt;
    std::vector<std::filesystem::path> picked = chosen(*dialog);
    if (picked.empty()) return std::nullopt;
    return picked;
}

std::unique_ptr<QFileDialog> DesktopDialogs::makeSaveDialog(const SavePanel& panel, QWidget* parent) {
    auto dialog = std::make_unique<QFileDialog>(parent);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    showMessage(*dialog, panel.message);
    // A panel names no folder: it opens at home, never where the program was started.
    dialog->setDirectory(QDir::homePath());
    if (!panel.extensions.empty()) {
        QStringList patterns;
        for (const std::string& ext : panel.extensions) patterns << "*." + q(ext);
        dialog->setNameFilter(patterns.join(' '));
        dialog->setDefaultSuffix(q(panel.extensions.front()));
    }
    dialog->selectFile(q(panel.name));
    return dialog;
}

void DesktopDialogs::showMessage(QFileDialog& dialog, const std::string& message) {
    if (message.empty()) return;
    // Qt's own dialog: the message is a line above the rest, the title stays short.
    auto* grid = qobject_cast<QGridLayout*>(dialog.layout());
    if (!grid) {
        dialog.setWindowTitle(q(message));
        return;
    }
    struct Placed {
        QLayoutItem* item;
        int row, column, rows, columns;
    };
    std::vector<Placed> placed;
    while (grid->count() > 0) {
        Placed p{nullptr, 0, 0, 0, 0};
        grid->getItemPosition(0, &p.row, &p.column, &p.rows, &p.columns);
        p.item = grid->takeAt(0);
        placed.push_back(p);
    }
    for (const Placed& p : placed) grid->addItem(p.item, p.row + 1, p.column, p.rows, p.columns);
    auto* label = new QLabel(q(message), &dialog);
    label->setObjectName("varnokMessage");
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    grid->addWidget(label, 0, 0, 1, std::max(1, grid->columnCount()));
}

std::optional<std::filesystem::path> DesktopDialogs::save(const SavePanel& panel) {
    const auto made = makeSaveDialog(panel, QApplication::activeWindow());
    QFileDialog& dialog = *made;
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    const QStringList files = dialog.selectedFiles();
    if (files.isEmpty()) return std::nullopt;
    return std::filesystem::path(files.front().toStdString());
}

} // namespace varnok::platform
