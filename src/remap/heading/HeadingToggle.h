#pragma once
// Turns the line under the cursor of the front application into a Markdown heading, removes that
// heading, or replaces another level or a list marker. Works in any editor that moves and selects
// with the standard keys: it selects the line, copies it, and pastes the changed line.

#include "base/Task.h"

#include <string>
#include <string_view>

namespace varnok {

class StepRunner;

class HeadingToggle {
public:
    static constexpr double firstPause = 0.03;
    static constexpr double keyPause = 0.04;
    static constexpr double copyPoll = 0.05;
    static constexpr int copyPolls = 8;

    explicit HeadingToggle(StepRunner& runner) : runner_(runner) {}

    // level 1 to 6. The user's pasteboard is always put back, also when cancelled.
    Task<void> run(int level, CancelToken cancel = {});

    static std::string transform(std::string_view line, int level);

private:
    StepRunner& runner_;

public:
    // Owns the toggles started on their own; a toggle still waiting ends with this object.
    TaskScope runs;
};

} // namespace varnok
