#pragma once
// The root view of the main window: the accessibility guide while it is needed, the feature sidebar
// beside the selected feature's pane, and the notice strip. It folds the sidebar by itself while the
// window is too narrow for the pane beside the open sidebar, and presents the onboarding sheet while
// the model asks for it.

#include "base/Subscription.h"
#include "settings/Feature.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <string>
#include <vector>

class QHBoxLayout;
class QVBoxLayout;

namespace varnok {

class AccessibilityGuide;
class AppModel;
class FeatureSidebar;
class FeatureSwitch;
class NoticeStrip;
class OnboardingSheet;
class Prefs;
namespace platform {
class Permissions;
class UserDefaults;
class Workspace;
} // namespace platform

class ContentView : public QWidget {
public:
    static constexpr double sidebarOpen = 251;
    static constexpr double sidebarFolded = 57;
    static constexpr double minHeight = 520;
    static double minWidth();   // the widest pane's minimum beside the folded sidebar: 927

    // A feature's pane; until one exists its place stays empty.
    using PaneFactory = std::function<QWidget*(Feature feature, ContentView& content)>;

    struct Services {
        AppModel& model;
        Prefs& prefs;
        FeatureSwitch& switches;
        platform::UserDefaults& defaults;
        platform::Permissions& permissions;
        platform::Workspace& workspace;
        std::string appName;
        std::function<void()> showSettings;
        std::function<int()> clipboardCount;
        PaneFactory panes;
    };

    explicit ContentView(Services services, QWidget* parent = nullptr);

    AppModel& model() const { return s_.model; }
    double trackedWidth() const { return width_; }
    bool narrow() const;
    // The width the macro pane is given.
    double paneWidth() const;

    FeatureSidebar& sidebar() const { return *sidebar_; }
    NoticeStrip& noticeStrip() const { return *notice_; }
    AccessibilityGuide* guide() const { return guide_; }
    QWidget* pane() const { return pane_; }
    Feature paneFeature() const { return paneFeature_; }
    OnboardingSheet* onboardingSheet() const;

    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void showPane();
    void refreshGuide();
    void refreshNarrow();
    void onboardingChanged();

    Services s_;
    double width_ = 1100;
    QVBoxLayout* column_;
    QHBoxLayout* row_;
    FeatureSidebar* sidebar_;
    QWidget* separator_;
    NoticeStrip* notice_;
    AccessibilityGuide* guide_ = nullptr;
    QWidget* pane_ = nullptr;
    Feature paneFeature_ = Feature::launcher;
    QPointer<QWidget> sheet_;
    std::vector<Subscription> watches_;
};

} // namespace varnok
