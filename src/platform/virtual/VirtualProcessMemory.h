#pragma once

#include "platform/ProcessMemory.h"

#include <deque>

namespace varnok::platform {

// Figures a test sets. Queued footprints are handed out one per read, then `footprint` stays.
class VirtualProcessMemory final : public ProcessMemory {
public:
    double footprintMB() override {
        if (!footprints.empty()) {
            footprint = footprints.front();
            footprints.pop_front();
        }
        return footprint;
    }
    double peakMB() override { return peak; }
    double inUseMB() override { return inUse; }
    void releaseFree() override { ++releases; }

    double footprint = 30.0;
    std::deque<double> footprints;
    double peak = 40.0;
    double inUse = 10.0;
    int releases = 0;
};

} // namespace varnok::platform
