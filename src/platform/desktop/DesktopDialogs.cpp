/*
 * Shows modal alerts and file choosers with Qt and turns the user's answer into plain values: a
 * button's index, or paths, with none for a cancelled chooser. Opening takes three steps:
 * makeOpenDialog builds a dialog from the panel, exec runs it, and chosen reads the result. The
 * dialog that takes files and folders together keeps its own list of picks, so chosen has to
 * recognise it and read that list first.
 */
#include "platform/desktop/DesktopDialogs.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QItemSelectionModel>
#include <QMessageBox>
#include <QPushButton>
#include <QStringList>

namespace varnok::platform {

namespace {
QString q(const std::string& s) { return QString::fromStdString(s); }

// Qt's own file dialog taking files and folders together: what is selected in its list is chosen as
// it stands, so a selected folder is taken rather than entered (a double click still enters one).
class FilesAndFolders final : public QFileDialog {
public:
    explicit FilesAndFolders(QWidget* parent) : QFileDialog(parent) {
        // The constructor adjusts child views that only Qt's own dialog has; a native one would
        // offer none to find.
        setOption(QFileDialog::DontUseNativeDialog);
        setFileMode(QFileDialog::ExistingFiles);
        for (QAbstractItemView* view : findChildren<QAbstractItemView*>())
            if (view->objectName() == "listView" || view->objectName() == "treeView")
                view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    }
    const std::vector<std::filesystem::path>& picked() const { return picked_; }

    void accept() override {
        // A dialog may be accepted more than once, so picks from an earlier round must not linger.
        picked_.clear();
        if (auto* list = findChild<QAbstractItemView*>("listView"))
            for (const QModelIndex& index : list->selectionModel()->selectedRows())
                picked_.emplace_back(index.data(QFileSystemModel::FilePathRole).toString().toStdString());
        // Nothing selected in the list: a typed name, as the dialog itself reads it.
        if (picked_.empty()) return QFileDialog::accept();
        // Closes through the plain QDialog, because QFileDialog::accept would enter a selected
        // folder instead of returning it.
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

// Returns the position of the clicked button in alert.buttons. Closing the box without clicking
// one of them gives 0, the same as the first button, so callers cannot tell the two apart.
int DesktopDialogs::alert(const Alert& alert) {
    QMessageBox box(QApplication::activeWindow());
    box.setIcon(iconFor(alert.style));
    box.setText(q(alert.title));
    box.setInformativeText(q(alert.text));
    std::vector<QAbstractButton*> buttons;
    for (const std::string& title : alert.buttons) buttons.push_back(box.addButton(q(title), QMessageBox::AcceptRole));
    // Without titles a plain OK button is shown. It is not in the vector, so the search below
    // matches nothing and the answer is 0.
    if (buttons.empty()) box.addButton(QMessageBox::Ok);
    else box.setDefaultButton(static_cast<QPushButton*>(buttons.front()));
    box.exec();
    for (std::size_t i = 0; i < buttons.size(); ++i)
        if (box.clickedButton() == buttons[i]) return static_cast<int>(i);
    return 0;
}

// The panel's multiple flag counts only when files alone are wanted: the mixed dialog takes
// several in either case, and a folder dialog takes one. The caller runs the dialog and passes it
// to chosen afterwards.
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
    if (!panel.message.empty()) dialog->setWindowTitle(q(panel.message));
    if (!panel.folder.empty()) dialog->setDirectory(QString::fromStdString(panel.folder.string()));
    if (!panel.extensions.empty()) {
        QStringList patterns;
        for (const std::string& ext : panel.extensions) patterns << "*." + q(ext);
        // Extensions "png" and "jpg" become the single filter "*.png *.jpg", so both kinds show at
        // once.
        dialog->setNameFilter(patterns.join(' '));
    }
    return dialog;
}

std::vector<std::filesystem::path> DesktopDialogs::chosen(const QFileDialog& dialog) {
    // The mixed dialog has no picks of its own when a name was typed; Qt's selectedFiles then
    // holds the answer.
    if (auto* both = dynamic_cast<const FilesAndFolders*>(&dialog); both && !both->picked().empty()) return both->picked();
    std::vector<std::filesystem::path> out;
    for (const QString& file : dialog.selectedFiles()) out.emplace_back(file.toStdString());
    return out;
}

std::optional<std::vector<std::filesystem::path>> DesktopDialogs::open(const OpenPanel& panel) {
    const auto dialog = makeOpenDialog(panel, QApplication::activeWindow());
    if (dialog->exec() != QDialog::Accepted) return std::nullopt;
    std::vector<std::filesystem::path> picked = chosen(*dialog);
    // A returned list therefore holds at least one path.
    if (picked.empty()) return std::nullopt;
    return picked;
}

std::optional<std::filesystem::path> DesktopDialogs::save(const SavePanel& panel) {
    QFileDialog dialog(QApplication::activeWindow());
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    if (!panel.message.empty()) dialog.setWindowTitle(q(panel.message));
    if (!panel.extensions.empty()) {
        QStringList patterns;
        for (const std::string& ext : panel.extensions) patterns << "*." + q(ext);
        dialog.setNameFilter(patterns.join(' '));
        // Qt adds this suffix to a typed name that has none: with "txt" first, "notes" becomes
        // "notes.txt".
        dialog.setDefaultSuffix(q(panel.extensions.front()));
    }
    dialog.selectFile(q(panel.name));
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    const QStringList files = dialog.selectedFiles();
    if (files.isEmpty()) return std::nullopt;
    return std::filesystem::path(files.front().toStdString());
}

} // namespace varnok::platform
