#include "platform/desktop/DesktopDialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QStringList>

namespace varnok::platform {

namespace {
QString q(const std::string& s) { return QString::fromStdString(s); }

QMessageBox::Icon iconFor(Alert::Style style) {
    switch (style) {
    case Alert::Style::informational: return QMessageBox::Information;
    case Alert::Style::critical: return QMessageBox::Critical;
    case Alert::Style::warning: break;
    }
    return QMessageBox::Warning;
}
} // namespace

int DesktopDialogs::alert(const Alert& alert) {
    QMessageBox box(QApplication::activeWindow());
    box.setIcon(iconFor(alert.style));
    box.setText(q(alert.title));
    box.setInformativeText(q(alert.text));
    std::vector<QAbstractButton*> buttons;
    for (const std::string& title : alert.buttons) buttons.push_back(box.addButton(q(title), QMessageBox::AcceptRole));
    if (buttons.empty()) box.addButton(QMessageBox::Ok);
    else box.setDefaultButton(static_cast<QPushButton*>(buttons.front()));
    box.exec();
    for (std::size_t i = 0; i < buttons.size(); ++i)
        if (box.clickedButton() == buttons[i]) return static_cast<int>(i);
    return 0;
}

std::optional<std::vector<std::filesystem::path>> DesktopDialogs::open(const OpenPanel& panel) {
    QFileDialog dialog(QApplication::activeWindow());
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    if (panel.chooseFolders && !panel.chooseFiles) {
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setOption(QFileDialog::ShowDirsOnly);
    } else {
        dialog.setFileMode(panel.multiple ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    }
    if (!panel.prompt.empty()) dialog.setLabelText(QFileDialog::Accept, q(panel.prompt));
    if (!panel.message.empty()) dialog.setWindowTitle(q(panel.message));
    if (!panel.folder.empty()) dialog.setDirectory(QString::fromStdString(panel.folder.string()));
    if (!panel.extensions.empty()) {
        QStringList patterns;
        for (const std::string& ext : panel.extensions) patterns << "*." + q(ext);
        dialog.setNameFilter(patterns.join(' '));
    }
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    std::vector<std::filesystem::path> chosen;
    for (const QString& file : dialog.selectedFiles()) chosen.emplace_back(file.toStdString());
    if (chosen.empty()) return std::nullopt;
    return chosen;
}

} // namespace varnok::platform
