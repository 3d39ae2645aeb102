#pragma once
// This process's memory figures on Linux.

#include "platform/ProcessMemory.h"

#include <optional>
#include <string_view>

namespace varnok::platform {

// Linux, from /proc/self and glibc.
class ProcMemory final : public ProcessMemory {
public:
    double footprintMB() override;
    double peakMB() override;
    double inUseMB() override;
    void releaseFree() override;
};

// The readers of the /proc texts, in MB: Private_Dirty + Swap of smaps_rollup; RssAnon + VmSwap of
// status; VmHWM of status. None when a figure is missing.
std::optional<double> footprintFromSmapsRollup(std::string_view text);
std::optional<double> footprintFromStatus(std::string_view text);
std::optional<double> peakFromStatus(std::string_view text);

} // namespace varnok::platform
