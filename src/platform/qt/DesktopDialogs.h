#pragma once
// Alerts and open panels as Qt's modal message boxes and file dialogs, over the active window.

#include "platform/Dialogs.h"

#include <memory>

class QFileDialog;
class QMessageBox;
class QWidget;

namespace varnok::platform {

class DesktopDialogs final : public Dialogs {
public:
    int alert(const Alert& alert) override;
    std::optional<std::vector<std::filesystem::path>> open(const OpenPanel& panel) override;
    std::optional<std::filesystem::path> save(const SavePanel& panel) override;

    // The message box an alert is shown in, not yet run: the cancel button answers Escape and the
    // window's close, the default button Return; over a parent it is modal to that window alone.
    static std::unique_ptr<QMessageBox> makeAlert(const Alert& alert, QWidget* parent);
    // The alert's answer once its box has finished: the clicked button, else the cancel button.
    static int answer(const Alert& alert, const QMessageBox& box);

    // The dialog an open panel is shown in, not yet run: files and folders together take Qt's own
    // dialog, several at once, since the native ones pick either files or folders.
    static std::unique_ptr<QFileDialog> makeOpenDialog(const OpenPanel& panel, QWidget* parent);
    // The same for a save panel: at home, the proposed name filled in.
    static std::unique_ptr<QFileDialog> makeSaveDialog(const SavePanel& panel, QWidget* parent);
    // A panel's message as a line above Qt's own dialog (as the title of a native one).
    static void showMessage(QFileDialog& dialog, const std::string& message);
    // What an accepted dialog chose.
    static std::vector<std::filesystem::path> chosen(const QFileDialog& dialog);
};

} // namespace varnok::platform
