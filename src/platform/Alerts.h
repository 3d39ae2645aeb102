#pragma once
// Alerts that a caller awaits without a nested modal loop: the alert shows, the call returns, and
// the answer comes later on the main thread, so keys, timers and other runs go on meanwhile.

#include "platform/Dialogs.h"

#include <functional>
#include <string>
#include <vector>

namespace varnok::platform {

struct AlertRequest {
    std::string message;
    std::string informative;
    std::vector<std::string> buttons;   // the first is the default, the last of several the cancel
    bool textField = false;             // a 300 × 24 field that takes the focus
    std::string fieldLabel;             // its accessible name
    bool operator==(const AlertRequest&) const = default;
};

struct AlertReply {
    int button = -1;   // -1: the alert went without an answer
    std::string text;
    bool operator==(const AlertReply&) const = default;
};

class Alerts {
public:
    virtual ~Alerts() = default;
    virtual void ask(const AlertRequest& request, std::function<void(const AlertReply&)> done) = 0;
};

// Over the modal dialogs, for a backend that has no alerts of its own: answered at once, without
// the field.
class ModalAlerts final : public Alerts {
public:
    explicit ModalAlerts(Dialogs& dialogs) : dialogs_(dialogs) {}
    void ask(const AlertRequest& request, std::function<void(const AlertReply&)> done) override {
        Alert a;
        a.style = Alert::Style::informational;
        a.title = request.message;
        a.text = request.informative;
        a.buttons = request.buttons;
        if (!a.buttons.empty()) a.defaultButton = 0;
        if (a.buttons.size() > 1) a.cancelButton = a.buttons.size() - 1;
        done(AlertReply{dialogs_.alert(a), {}});
    }

private:
    Dialogs& dialogs_;
};

} // namespace varnok::platform
