#pragma once
// The sync tab: where the configuration lives, the launcher file in use and the settings backup.
// When the chosen place already holds other settings, the model asks which ones win; the question
// is a window-modal alert over the settings window.

#include "app/views/settings/SettingsPage.h"
#include "store/Store.h"

#include <filesystem>
#include <string>

class QAbstractButton;
class QMessageBox;

namespace varnok {

class ActionButton;
class SegmentedChoiceBase;
class ThemeLabel;

class SettingsSyncPage : public SettingsPage {
public:
    explicit SettingsSyncPage(SettingsServices& services, QWidget* parent = nullptr);
    ~SettingsSyncPage() override;
    void refresh() override;
    void shown() override;

    // What a click on a place does: asks for a folder or checks iCloud Drive first, then hands the
    // place to the model.
    void choosePlace(SharedPlace place);

    // mac: the texts of a Mac; else those of a Linux desktop, which has no iCloud Drive.
    static std::string placeNote(SharedPlace place, bool mac = true);
    // The path with the home folder at its start shown as "~".
    static std::string abbreviated(const std::filesystem::path& path, const std::filesystem::path& home);

    SegmentedChoiceBase* placeChoice() const { return place_; }
    ThemeLabel* placeNoteLabel() const { return note_; }
    ThemeLabel* placeProblem() const { return placeProblem_; }
    // The line that says why the backup buttons are off; null when they work.
    ThemeLabel* backupMissing() const { return backupMissing_; }
    ThemeLabel* pathLabel() const { return path_; }
    ActionButton* exportButton() const { return export_; }
    ActionButton* importButton() const { return import_; }
    ActionButton* safetyButton() const { return safety_; }
    // The open question, while the model asks.
    QMessageBox* question() const { return question_; }

private:
    void ask();
    void answered(int role);

    SegmentedChoiceBase* place_;
    ThemeLabel* note_;
    ThemeLabel* placeProblem_ = nullptr;
    ThemeLabel* backupMissing_ = nullptr;
    ThemeLabel* path_;
    ActionButton* export_;
    ActionButton* import_;
    ActionButton* safety_;
    QMessageBox* question_ = nullptr;
    QAbstractButton* useThere_ = nullptr;
    QAbstractButton* overwrite_ = nullptr;
};

} // namespace varnok
