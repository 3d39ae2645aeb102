#pragma once
// The self-test's "present" area: the presentation tools' unit and live checks, the footprint over
// one more run of the drawing's live checks, which keys reach the drawing layer and how the pen
// colours follow the whiteboard. The live settings are as before afterwards and the program is in
// front again.

#include "app/FeaturePlug.h"
#include "base/Task.h"

#include <string>

namespace varnok::platform {
class Workspace;
}

namespace varnok::SelfTest {

class Runner;

// The memory line for a growth between two readings; an unreadable one (-1) fails whatever the growth.
struct DrawRepeat {
    bool ok = false;
    std::string text;
};
DrawRepeat drawRepeat(double before, double after);

// workspace: where the program is brought to the front at the end; may be null.
Task<void> presentTests(Runner& runner, PresentChecks checks, platform::Workspace* workspace);
// Over the tools the core's presentation feature made; without them only the suite's own checks run.
Task<void> presentTests(Runner& runner);

} // namespace varnok::SelfTest
