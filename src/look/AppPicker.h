#pragma once
// The application picker. Where the platform lists its installed applications (Linux's desktop
// entries) it is a sheet of them by name and icon, with a search field; elsewhere it is the open
// panel over the applications folder, as the system picks an application there.

#include <QDialog>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

class QLineEdit;
class QListWidget;

namespace varnok {

namespace platform {
class AppDirectory;
class Dialogs;
class FileInfo;
struct InstalledApp;
struct Platform;
} // namespace platform

class ActionButton;

class AppPickerDialog : public QDialog {
public:
    static constexpr int sheetWidth = 440;
    static constexpr int listHeight = 320;

    // prompt: the choose button's title (already localised); multiple: several rows may be chosen.
    AppPickerDialog(const platform::FileInfo* files, const std::vector<platform::InstalledApp>& apps,
                    const std::string& prompt, bool multiple, QWidget* parent = nullptr);

    // The entries of the chosen rows, in the list's order.
    std::vector<std::filesystem::path> chosen() const;
    // The names the list shows now, the search applied.
    std::vector<std::string> shownNames() const;
    QLineEdit* search() const { return search_; }
    QListWidget* list() const { return list_; }
    ActionButton* chooseButton() const { return choose_; }
    // Keeps the rows whose name holds the text, case and width folded; the first stays current.
    void filter(const QString& text);
    // Closes with the current rows chosen; nothing happens while none is.
    void choose();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();

    QLineEdit* search_;
    QListWidget* list_;
    ActionButton* choose_;
};

namespace AppPicker {
// What the user chose, one path or several (multiple); none when cancelled or nothing picks.
std::optional<std::vector<std::filesystem::path>> choose(platform::Dialogs* dialogs, const platform::AppDirectory* apps,
                                                         const platform::FileInfo* files, const std::string& prompt,
                                                         bool multiple = false);
std::optional<std::vector<std::filesystem::path>> choose(const platform::Platform& platform, const std::string& prompt,
                                                         bool multiple = false);
} // namespace AppPicker

} // namespace varnok
