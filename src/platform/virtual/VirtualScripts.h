#pragma once
// AppleScript on the simulated desktop: each script takes the next scripted answer (a result, an
// error line, or none: it never ends); with none queued it runs as the desktop's small AppleScript.
// Every source is kept.

#include "platform/ScriptHost.h"
#include "platform/virtual/VirtualAppleScript.h"

#include <deque>
#include <optional>
#include <string>
#include <vector>

namespace varnok::platform {

class VirtualScripts final : public ScriptHost {
public:
    Id run(const std::string& source, std::function<void(const ScriptEnd&)> done) override {
        sources.push_back(source);
        const Id id = ++next_;
        if (answers.empty()) {
            done(runSmallAppleScript(source));
            return id;
        }
        const std::optional<ScriptEnd> answer = answers.front();
        answers.pop_front();
        if (answer) done(*answer);
        return id;
    }
    void stop(Id id) override { stopped.push_back(id); }

    // Taken in order; none: that script never ends.
    std::deque<std::optional<ScriptEnd>> answers;
    std::vector<std::string> sources;
    std::vector<Id> stopped;

private:
    Id next_ = 0;
};

} // namespace varnok::platform
