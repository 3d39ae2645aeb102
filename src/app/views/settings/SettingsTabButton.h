#pragma once
// One face of the settings window's tab strip: the tab's icon over its label in 104 × 56 points,
// accent on the soft accent fill when chosen, secondary and bare otherwise.

#include "app/views/settings/SettingsTab.h"
#include "base/Subscription.h"

#include <QAbstractButton>

namespace varnok {

class SettingsTabButton : public QAbstractButton {
public:
    static constexpr int width = 104;
    static constexpr int height = 56;

    explicit SettingsTabButton(SettingsTab tab, QWidget* parent = nullptr);

    SettingsTab tab() const { return tab_; }
    bool selected() const { return selected_; }
    void setSelected(bool selected);

    QSize sizeHint() const override { return {width, height}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    SettingsTab tab_;
    bool selected_ = false;
    Subscription themed_;
};

} // namespace varnok
