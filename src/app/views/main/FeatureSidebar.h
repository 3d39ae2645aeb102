#pragma once
// The column on the left of the main window: the switched-on features in three groups with a short
// status each, the fold button and the settings button. It folds to a strip of icons when the user
// asks (stored under collapsedKey, also flipped by ⌃⌘S) and by itself while the window is too narrow.

#include "base/EnumCases.h"
#include "base/Subscription.h"
#include "settings/Feature.h"

#include <QAbstractButton>
#include <QWidget>

#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class QVBoxLayout;

namespace varnok {

class AppModel;
class FeatureSwitch;
class MIcon;
class Prefs;
class ThemeLabel;
namespace platform { class UserDefaults; }

enum class FeatureGroup { keys, called, behavior };

template <>
struct EnumCases<FeatureGroup> {
    static constexpr std::array<std::pair<FeatureGroup, std::string_view>, 3> cases{{
        {FeatureGroup::keys, "keys"},
        {FeatureGroup::called, "called"},
        {FeatureGroup::behavior, "behavior"},
    }};
};

std::string label(FeatureGroup group);
std::vector<Feature> features(FeatureGroup group);
inline constexpr std::array<FeatureGroup, 3> allFeatureGroups{FeatureGroup::keys, FeatureGroup::called,
                                                             FeatureGroup::behavior};

class SidebarRow;

class FeatureSidebar : public QWidget {
public:
    static constexpr const char* collapsedKey = "featureSidebarCollapsed";
    static constexpr int openWidth = 250;
    static constexpr int foldedWidth = 56;

    struct Services {
        AppModel& model;
        Prefs& prefs;
        FeatureSwitch& switches;
        platform::UserDefaults& defaults;
        // The clipboard history's item count; none yet: 0.
        std::function<int()> clipboardCount;
        // The settings window.
        std::function<void()> showSettings;
        // Calls back when the count changes; none: it is not watched.
        std::function<Subscription(std::function<void()>)> watchClipboard = {};
    };

    explicit FeatureSidebar(Services services, bool narrow = false, QWidget* parent = nullptr);

    static bool userCollapsed(const platform::UserDefaults& defaults);
    // The fold button and the menu command: flips the stored choice; every sidebar follows at once.
    static void toggleUserCollapsed(platform::UserDefaults& defaults);

    static std::string status(Feature feature, const AppModel& model, const FeatureSwitch& switches,
                              int clipboardCount);
    static std::string spoken(Feature feature, const std::string& status);

    void setNarrow(bool narrow);
    bool narrow() const { return narrow_; }
    bool folded() const;

    // What is shown, for views and tests that look inside.
    std::vector<Feature> shownFeatures() const;
    std::vector<FeatureGroup> shownGroups() const;
    SidebarRow* row(Feature feature) const;
    QAbstractButton& foldButton() const { return *fold_; }
    QAbstractButton& settingsButton() const { return *settings_; }

    void rebuild();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Services s_;
    bool narrow_;
    QVBoxLayout* layout_;
    QAbstractButton* fold_ = nullptr;
    QAbstractButton* settings_ = nullptr;
    std::vector<SidebarRow*> rows_;
    std::vector<FeatureGroup> groups_;
    std::vector<Subscription> watches_;
};

// One feature's row; the whole rectangle takes the click.
class SidebarRow : public QAbstractButton {
public:
    SidebarRow(Feature feature, bool selected, bool folded, std::string status, QWidget* parent = nullptr);
    Feature feature() const { return feature_; }
    bool selected() const { return selected_; }
    const std::string& status() const { return status_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Feature feature_;
    bool selected_;
    bool folded_;
    std::string status_;
};

} // namespace varnok
