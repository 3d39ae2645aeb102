#pragma once
// The clipboard feature's page in the main window: the switch, the picker's key, how long and how
// many entries are kept, the applications whose copies are never kept, and the newest 50 entries
// with their delete buttons and the clear-all button. It keeps no copy of the history: every
// change of the history, its settings or the rules rebuilds what shows them.

#include "app/PaneServices.h"
#include "base/Scheduler.h"
#include "base/Subscription.h"
#include "clipboard/ClipItem.h"

#include <QWidget>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class QAbstractButton;
class QVBoxLayout;

namespace varnok {

class CapsMapping;

class ActionButton;
class ClipboardHistory;
class FeatureSwitch;
class LazyRows;
class KeyRecorderField;
class NotificationCenter;
class ThemeLabel;
namespace platform {
class AppDirectory;
class Dialogs;
class EventTaps;
class FileInfo;
} // namespace platform

class ClipboardPane : public QWidget {
public:
    static constexpr int shownItems = 50;

    struct Services {
        PaneServices pane;
        ClipboardHistory& history;
        FeatureSwitch& switches;
        NotificationCenter& notifications;
        platform::AppDirectory* apps = nullptr;
        platform::Dialogs* dialogs = nullptr;
        platform::EventTaps* taps = nullptr;
        platform::FileInfo* files = nullptr;
        // Caps Lock arrives as F18 while its mapping is in force; the key row records it as Caps Lock.
        const CapsMapping* caps = nullptr;
        bool keysAct = false;   // the picker's key acts on the desktop
    };

    explicit ClipboardPane(Services services, QWidget* parent = nullptr);
    ~ClipboardPane() override;
    // The page fills the height it is given; it scrolls inside.
    QSize sizeHint() const override { return {720, 4000}; }

    static std::string daysLabel(std::int64_t days);
    // The name an ignored application is listed under: its display name without a trailing ".app".
    static std::string appName(const std::string& displayName);
    // The add-application button: an application picked in the open panel joins the ignored ones.
    void addIgnored();
    // The clear-all button: asks, then empties the history.
    void confirmClearAll();

    // What the user sees, for tests.
    bool switchOn() const;
    void setSwitch(bool on);
    std::string historyTitle() const;
    std::vector<std::string> historyRows() const;
    // The history rows made: only those in view and a screen around them.
    std::size_t madeHistoryRows() const;
    std::vector<std::string> ignoredRows() const;
    std::vector<std::string> notes() const;
    bool clearEnabled() const;
    KeyRecorderField* keyField() const { return keyField_; }
    // Removes the ignored row's identifier (every occurrence) / deletes the history row's entry.
    void removeIgnored(std::size_t row);
    void deleteRow(std::size_t row);

private:
    void refreshHistory();
    QWidget* makeHistoryRow(std::size_t index);
    void refreshIgnored();
    void followSwitch();

    Services s_;
    QAbstractButton* toggle_;
    KeyRecorderField* keyField_;
    QVBoxLayout* ignoredList_;
    QVBoxLayout* historySection_;
    ThemeLabel* historyTitle_;
    ThemeLabel* skipNote_;
    ThemeLabel* emptyNote_;
    LazyRows* rowsBox_;
    ThemeLabel* moreNote_;
    ActionButton* clear_;
    std::vector<std::string> ignoredShown_;
    std::vector<ClipItem> historyShown_;
    std::uint64_t historyGeneration_ = 0;
    bool on_ = false;
    std::vector<Subscription> watches_;
};

// The picker's key: a key recorder over the model's clipboard rules.
KeyRecorderField* makeClipboardKeyRow(const PaneServices& services, platform::EventTaps* taps, const CapsMapping* caps,
                                      QWidget* parent);

} // namespace varnok
