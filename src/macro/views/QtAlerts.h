#pragma once
// The questions of a macro run as Qt message boxes that are opened, not executed: the run awaits
// the answer while the event loop goes on.

#include "platform/Alerts.h"

namespace varnok {

class QtAlerts final : public platform::Alerts {
public:
    void ask(const platform::AlertRequest& request, std::function<void(const platform::AlertReply&)> done) override;
};

} // namespace varnok
