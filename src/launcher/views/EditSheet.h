#pragma once
// The sheet in which one launcher entry is added or edited: it edits its own copy and hands it to the
// model on save or delete; cancelling drops it. Closing it stops its own key recorders.

#include "app/PaneServices.h"
#include "settings/LaunchEntry.h"

#include <QDialog>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

class QCheckBox;
class QLineEdit;
class QVBoxLayout;

namespace varnok {

class ActionButton;
class AfterStepsEditor;
class AppIconView;
class KeyRecorder;
class ThemeLabel;

class EditSheet : public QDialog {
public:
    static constexpr int sheetWidth = 560, sheetHeight = 600;

    EditSheet(const PaneServices& services, LaunchEntry entry, QWidget* parent = nullptr);

    const LaunchEntry& entry() const { return entry_; }
    bool isNew() const;
    bool canSave() const;
    std::optional<std::string> keyWarning() const;

    // The open panels: an application (none when cancelled), then what each choice does.
    std::optional<std::filesystem::path> pickApp();
    void chooseApp();
    void chooseOpenPath();
    void chooseExcluded();
    void removeExcluded(const std::string& bundleID);
    void save();
    void remove();

    // For tests and accessibility.
    ThemeLabel* titleLabel() const { return title_; }
    QLineEdit* nameField() const { return name_; }
    KeyRecorder* keyRecorder() const { return recorder_; }
    AfterStepsEditor* stepsEditor() const { return steps_; }
    ActionButton* saveButton() const { return save_; }
    ActionButton* cancelButton() const { return cancel_; }
    ActionButton* deleteButton() const { return delete_; }
    std::string appText() const;
    std::string openText() const;
    // The excluded rows' texts, in order.
    std::vector<std::string> excludedTexts() const;
    std::string warningText() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void refresh();
    void refreshExcluded();

    PaneServices s_;
    LaunchEntry entry_;
    QVBoxLayout* rows_;
    ThemeLabel* title_;
    AppIconView* appIcon_;
    ThemeLabel* appName_;
    QLineEdit* name_;
    KeyRecorder* recorder_;
    QWidget* warning_;
    ThemeLabel* warningLabel_;
    ThemeLabel* openPath_;
    ActionButton* clearOpen_;
    QCheckBox* reopen_;
    AfterStepsEditor* steps_;
    QVBoxLayout* excludedRows_;
    std::vector<QWidget*> excluded_;
    QCheckBox* enabled_;
    ActionButton* delete_;
    ActionButton* cancel_;
    ActionButton* save_;
};

} // namespace varnok
