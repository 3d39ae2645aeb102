#pragma once
// AppleScript: the source in; its standard output, or its error line and status, out. Only a Mac
// runs it; elsewhere the answer says that it is not available.

#include <cstdint>
#include <functional>
#include <string>

namespace varnok::platform {

struct ScriptEnd {
    bool available = true;   // false: this system cannot run AppleScript at all
    bool ok = false;
    std::string output;      // ok: the script's standard output
    std::string errorLine;   // not ok: the first line of its error
    int status = 0;
    int signal = 0;          // ended by this signal
};

class ScriptHost {
public:
    virtual ~ScriptHost() = default;
    using Id = std::uint64_t;
    // done runs on the main thread, at most once; a script may never end.
    virtual Id run(const std::string& source, std::function<void(const ScriptEnd&)> done) = 0;
    // Stops a script still running; its done is not called.
    virtual void stop(Id id) = 0;
};

// Linux: every script ends at once as not available.
class UnavailableScripts final : public ScriptHost {
public:
    explicit UnavailableScripts(std::function<void(std::function<void()>)> post) : post_(std::move(post)) {}
    Id run(const std::string&, std::function<void(const ScriptEnd&)> done) override {
        post_([done = std::move(done)] { done(ScriptEnd{false, false, {}, {}, 0, 0}); });
        return ++next_;
    }
    void stop(Id) override {}

private:
    std::function<void(std::function<void()>)> post_;
    Id next_ = 0;
};

} // namespace varnok::platform
