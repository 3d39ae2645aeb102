#pragma once
// The settings window's content, exactly 720 × 560 points: the strip of six tab faces, a 1-point
// rule and the chosen tab's page in a scrolling area. Every control takes effect and is stored the
// moment it changes; nothing here keeps a copy of a setting, only which tab is shown and the
// permission page's hints.

#include "app/views/settings/SettingsServices.h"
#include "app/views/settings/SettingsTab.h"
#include "base/Subscription.h"

#include <QWidget>

#include <array>
#include <vector>

class QScrollArea;

namespace varnok {

class SettingsPage;
class SettingsTabButton;

class SettingsView : public QWidget {
public:
    static constexpr int width = 720;
    static constexpr int height = 560;

    SettingsView(SettingsServices services, SettingsTab initialTab = SettingsTab::general, QWidget* parent = nullptr);
    ~SettingsView() override;

    SettingsTab tab() const { return tab_; }
    void setTab(SettingsTab tab);
    SettingsTabButton* tabButton(SettingsTab tab) const;
    SettingsPage* page(SettingsTab tab) const;
    QScrollArea* scrollArea() const { return scroll_; }

    // Reads every setting again into every page.
    void refresh();

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void observe();

    SettingsServices s_;
    SettingsTab tab_;
    std::array<SettingsTabButton*, 6> buttons_{};
    std::array<SettingsPage*, 6> pages_{};
    QScrollArea* scroll_ = nullptr;
    std::vector<Subscription> subscriptions_;
};

} // namespace varnok
