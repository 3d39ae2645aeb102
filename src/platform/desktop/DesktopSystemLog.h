#pragma once
// The log on Linux: standard error, one line each, whole lines even from several threads.

#include "platform/SystemLog.h"

#include <mutex>

namespace varnok::platform {

class DesktopSystemLog final : public SystemLog {
public:
    void write(std::string_view line) override;

private:
    std::mutex mutex_;
};

} // namespace varnok::platform
