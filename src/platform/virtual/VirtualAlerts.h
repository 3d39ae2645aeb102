#pragma once
// Alerts answered from a queue a test fills (the first button with no text when it is empty);
// every request is kept. hold keeps the answers back until a test gives them.

#include "platform/Alerts.h"

#include <deque>

namespace varnok::platform {

class VirtualAlerts final : public Alerts {
public:
    void ask(const AlertRequest& request, std::function<void(const AlertReply&)> done) override {
        requests.push_back(request);
        if (hold) {
            held.push_back(std::move(done));
            return;
        }
        AlertReply reply{0, {}};
        if (!replies.empty()) {
            reply = replies.front();
            replies.pop_front();
        }
        done(reply);
    }

    std::vector<AlertRequest> requests;
    std::deque<AlertReply> replies;
    bool hold = false;
    std::vector<std::function<void(const AlertReply&)>> held;
};

} // namespace varnok::platform
