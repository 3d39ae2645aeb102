#pragma once
// This process's own memory, in MB (1 MB = 1,048,576 bytes), as the self-test judges it; -1 for a
// figure that cannot be read.

namespace varnok::platform {

class ProcessMemory {
public:
    virtual ~ProcessMemory() = default;
    // The memory that is this process's alone: what it has written and what of that is swapped out.
    virtual double footprintMB() = 0;
    // The most the process has held at once; shown only, never judged.
    virtual double peakMB() = 0;
    // The bytes the allocator has handed out and not yet taken back.
    virtual double inUseMB() = 0;
    // Gives the allocator's free memory back to the system.
    virtual void releaseFree() = 0;
};

} // namespace varnok::platform
