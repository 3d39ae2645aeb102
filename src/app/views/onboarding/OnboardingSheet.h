#pragma once
// The first-run sheet: which features to use, which key to make the hyper key, and which system
// permissions those choices need, with buttons to grant them. Window-modal over its parent. Closing
// it by any means but "始める" counts as "あとで".

#include "app/AppCells.h"
#include "app/views/onboarding/Onboarding.h"
#include "base/Scheduler.h"
#include "base/Subscription.h"

#include <QDialog>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

class QLabel;
class QVBoxLayout;

namespace varnok {

class ActionButton;
class AppModel;
class FeatureSwitch;
class Prefs;
class SegmentedChoiceBase;
class ThemeLabel;
namespace platform {
class Permissions;
class UserDefaults;
class Workspace;
} // namespace platform

class OnboardingSheet : public QDialog {
public:
    static constexpr int sheetWidth = 780;
    static constexpr int sheetHeight = 680;
    static constexpr int recheckMs = 2000;

    struct Services {
        AppCells model;
        Prefs& prefs;
        FeatureSwitch& switches;
        platform::UserDefaults& defaults;
        platform::Permissions& permissions;
        platform::Workspace& workspace;
        std::string appName;
    };

    // close: called last when the sheet is finished or put off.
    explicit OnboardingSheet(Services services, std::function<void()> close = {}, QWidget* parent = nullptr);
    ~OnboardingSheet() override;

    const Onboarding::Choice& choice() const { return choice_; }
    const std::optional<std::string>& otherName() const { return otherName_; }
    int tick() const { return tick_; }

    // The user's actions, as the controls perform them.
    void toggleFeature(Feature feature);
    void chooseHyper(std::optional<HyperKey> hyper);
    void ask(PermissionItem item);
    void startNow();
    void putOff();
    void recheck();

    // What is shown, for tests.
    std::string statusText() const;
    std::string permissionBoxText() const;   // empty while rows are shown
    std::vector<Onboarding::PermissionRequest> requests() const;
    std::string hyperNote() const;
    ActionButton& startButton() const { return *start_; }
    ActionButton& laterButton() const { return *later_; }
    std::optional<std::string> askNote(PermissionItem item) const;
    bool launcherLineShown() const;

    void reject() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void rebuildHyper();
    void rebuildFeatures();
    // What the permission column shows; the poll rebuilds it only when this changes.
    struct PermissionView {
        Onboarding::Choice choice;
        std::vector<bool> granted;   // per request
        std::map<PermissionItem, std::string> notes;
        bool operator==(const PermissionView&) const = default;
    };
    PermissionView permissionView() const;
    void rebuildPermissions();
    void refreshFooter();
    void finish();

    Services s_;
    std::function<void()> close_;
    Onboarding::Choice choice_;
    std::optional<std::string> otherName_;
    int tick_ = 0;
    std::map<PermissionItem, std::string> askNote_;
    PermissionView shownPermissions_;
    bool finished_ = false;
    bool quitting_ = false;

    QVBoxLayout* hyperBox_;
    QVBoxLayout* featureBox_;
    QVBoxLayout* permissionBox_;
    QLabel* status_;
    ThemeLabel* hyperNote_ = nullptr;
    ThemeLabel* emptyBox_ = nullptr;
    ThemeLabel* launcherLine_ = nullptr;
    SegmentedChoiceBase* hyperChoice_ = nullptr;
    ActionButton* start_;
    ActionButton* later_;
    Timer timer_;
    std::vector<Subscription> watches_;
};

} // namespace varnok
