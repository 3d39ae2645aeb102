#pragma once
// The warning banner across the top of the main window that walks the user through granting the
// Accessibility permission. The main window decides when it shows; the banner only explains and
// offers its three buttons.

#include "app/AppCells.h"
#include "base/Subscription.h"

#include <QWidget>

#include <string>

namespace varnok {

class ActionButton;
namespace platform {
class Permissions;
class Workspace;
} // namespace platform

class AccessibilityGuide : public QWidget {
public:
    AccessibilityGuide(const AppCells& model, platform::Permissions& permissions, platform::Workspace& workspace,
                       std::string appName, QWidget* parent = nullptr);

    static std::string notListedHelp(const std::string& appName);
    // The guide condition of the main window.
    static bool wanted(const AppCells& model);

    ActionButton& askButton() const { return *ask_; }
    ActionButton& settingsButton() const { return *open_; }
    ActionButton& retryButton() const { return *retry_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ActionButton* ask_;
    ActionButton* open_;
    ActionButton* retry_;
    Subscription themed_;
};

} // namespace varnok
