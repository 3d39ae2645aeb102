#pragma once
// The steps played after something happened (keys to press, texts to paste, waits), edited through
// a binding the caller owns: add by kind at the end, remove any, no reordering. Rows stay while their
// values change, so a text being typed keeps its focus.

#include "app/PaneServices.h"
#include "base/Subscription.h"
#include "look/Binding.h"
#include "settings/AfterStep.h"

#include <QWidget>

#include <array>
#include <string>
#include <vector>

class QVBoxLayout;

namespace varnok {

class ActionButton;
namespace platform { struct Platform; }

class AfterStepsEditor : public QWidget {
public:
    static constexpr std::array<double, 5> waits{0.1, 0.3, 0.5, 1, 2};
    static std::string defaultNote();
    // "0.1 秒" … "2 秒".
    static std::string waitLabel(double seconds);

    AfterStepsEditor(const PaneServices& services, Binding<std::vector<AfterStep>> steps,
                     std::string note = defaultNote(), QWidget* parent = nullptr);

    // Appends a new step of the kind.
    void add(AfterStep::Kind kind);
    // Removes every step with the id.
    void remove(const Uuid& id);
    bool showsPermissionRow() const;
    const std::vector<ActionButton*>& addButtons() const { return addButtons_; }
    // The rows now shown, one per step in order.
    std::vector<QWidget*> rows() const { return rowWidgets_; }

private:
    void rebuild();
    void refreshPermission();

    const PaneServices services_;
    const platform::Platform& platform_;
    Binding<std::vector<AfterStep>> steps_;
    QWidget* permission_;
    QVBoxLayout* rowsLayout_;
    std::vector<QWidget*> rowWidgets_;
    std::vector<ActionButton*> addButtons_;
    std::vector<Subscription> watches_;
};

} // namespace varnok
