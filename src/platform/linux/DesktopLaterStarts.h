#pragma once
// Later starts on a Linux desktop: the single-instance socket in a folder only this user can enter.
// Without such a folder the program starts alone and says so in the log.

#include "platform/Environment.h"
#include "platform/LaterStarts.h"
#include "platform/SystemLog.h"
#include "platform/linux/SingleInstance.h"

#include <functional>
#include <memory>

namespace varnok::platform {

class DesktopLaterStarts final : public LaterStarts {
public:
    DesktopLaterStarts(const Environment& env, SystemLog& log, LinkFilter filter);
    Claim claim(const std::vector<std::string>& urls) override;
    std::vector<std::int32_t> otherInstances() const override;
    // Called when a claim finds this process the one that stays, before claim returns.
    std::function<void()> onFirst;
    // Stops listening for later starts: the socket goes.
    void end() {
        if (single_) single_->end();
    }

private:
    Claim first();
    const Environment& env_;
    SystemLog& log_;
    LinkFilter filter_;
    std::unique_ptr<SingleInstance> single_;
};

} // namespace varnok::platform
