#pragma once
// One trigger's card: its kind's icon and label (with a warning while incomplete) and the remove
// button, the controls of its kind with the rule the center follows, and the Mac it works on. Every
// change is written at once through the binding, as the whole trigger, so fields no control edits
// (off, the other kinds' values) stay as they were.

#include "base/Subscription.h"
#include "look/Binding.h"
#include "look/Theme.h"
#include "macro/MacroTrigger.h"

#include <QWidget>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class QLineEdit;
class QTimeEdit;
class QVBoxLayout;

namespace varnok {

class MIcon;
class SegmentedChoiceBase;
class ThemeLabel;
class ThemeCheckBox;
namespace platform { class FileInfo; }

// An application chosen for an app trigger.
struct TriggerApp {
    std::string path;
    std::string bundleID;   // empty when the bundle has none
    std::string name;
};

struct TriggerListServices {
    std::string machine;                  // this Mac's name
    std::vector<std::string> knownMacs;   // the Mac choice's options after "全部の Mac"
    std::string home;                     // a chosen folder inside it is stored with "~"
    const platform::FileInfo* files = nullptr;
    // The open panels; none when the user cancels.
    std::function<std::optional<TriggerApp>()> chooseApp;
    std::function<std::optional<std::filesystem::path>()> chooseFolder;
};

class TriggerRow : public QWidget {
public:
    TriggerRow(Binding<MacroTrigger> t, std::optional<std::string> notice, std::function<void()> remove,
               const TriggerListServices& services, QWidget* parent = nullptr);

    // Reads the trigger again; the notice is worked out by the list.
    void refresh(std::optional<std::string> notice);
    Uuid id() const { return id_; }

    // A chosen folder as stored: "~" and the rest when it is the home folder or inside it, compared
    // by path components; else the full path.
    static std::string storedFolder(const std::filesystem::path& chosen, const std::filesystem::path& home);
    // The time control shows this for a time that does not parse.
    static int shownMinutes(const std::string& time);

    // The parts the tests look at; null when the kind has none.
    QWidget* warning() const { return warning_; }
    SegmentedChoiceBase* macChoice() const { return macChoice_; }
    SegmentedChoiceBase* repeatChoice() const { return repeatChoice_; }
    QTimeEdit* timeEdit() const { return time_; }
    const std::vector<ThemeCheckBox*>& dayBoxes() const { return days_; }
    QLineEdit* textField() const { return field_; }
    ThemeLabel* noticeText() const { return noticeText_; }
    QWidget* noticeRow() const { return noticeRow_; }
    QWidget* dayPicker() const { return dayPicker_; }
    QWidget* weekRow() const { return weekRow_; }
    // The kind's note as shown now.
    std::string noteText() const;
    void chooseApp();
    void chooseFolder();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // Each kind's controls are made once (a card never changes its kind) and shown or hidden as
    // the values ask, so a field being typed in keeps its focus.
    void buildFields(const MacroTrigger& t);
    void fillFields(const MacroTrigger& t);
    void write(const std::function<void(MacroTrigger&)>& change);

    Binding<MacroTrigger> t_;
    std::optional<std::string> notice_;
    std::function<void()> remove_;
    const TriggerListServices& s_;
    Uuid id_;
    QVBoxLayout* column_;
    QWidget* fields_ = nullptr;
    QWidget* warning_ = nullptr;
    SegmentedChoiceBase* macChoice_ = nullptr;
    SegmentedChoiceBase* repeatChoice_ = nullptr;
    SegmentedChoiceBase* eventChoice_ = nullptr;
    QTimeEdit* time_ = nullptr;
    QWidget* dayPicker_ = nullptr;
    QWidget* weekRow_ = nullptr;
    QWidget* appIcon_ = nullptr;
    QWidget* noticeRow_ = nullptr;
    ThemeLabel* monthlyNote_ = nullptr;
    std::vector<ThemeCheckBox*> days_;
    QLineEdit* field_ = nullptr;
    ThemeLabel* appName_ = nullptr;
    ThemeLabel* noticeText_ = nullptr;
    ThemeLabel* note_ = nullptr;
    bool filling_ = false;
    // The icons with the colour each is drawn in, coloured again when the look changes.
    std::vector<std::pair<MIcon*, ColorPair>> icons_;
    void tint(MIcon* icon, ColorPair color);
    Subscription themed_;
};

} // namespace varnok
