#pragma once
// Child processes started by path with an argument vector, an environment, a working folder and a
// standard input: no shell reads the arguments unless the program itself is one. Each child leads
// its own process group, both outputs are read side by side, and its end is posted to the main
// thread by the thread that watches it. Real under every backend (posix/PosixProcesses).

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace varnok::platform {

struct ProcessRequest {
    std::filesystem::path program;
    std::vector<std::string> args;                            // after the program's own name
    std::optional<std::map<std::string, std::string>> environment;   // none: the program's own
    std::filesystem::path workingFolder;                      // empty: the program's own
    std::optional<std::string> input;                         // none: the null device
    // When set, standard output goes here as it comes, on the main thread, in order and all before
    // the end, and the end's output stays empty. A child waits while this many bytes it wrote are
    // not yet handed on, so a busy main thread holds no more than that.
    std::function<void(const std::string& chunk)> onOutput;
    // At most this many bytes of standard output are kept: a child that writes more has its whole
    // group killed, is read no further and ends with outputCut. Not for onOutput.
    std::size_t outputLimit = defaultOutputLimit;
    // When not 0, only the last this many bytes of standard error are kept; else only the first
    // errorHead bytes. The rest is read and dropped.
    std::size_t errorTail = 0;
    std::size_t errorHead = defaultErrorHead;

    static constexpr std::size_t defaultOutputLimit = 8u * 1024u * 1024u;
    static constexpr std::size_t defaultErrorHead = 64u * 1024u;
};

struct ProcessEnd {
    bool started = false;
    std::string startError;     // the system's text when not started
    bool exited = false;        // ended by exit(); else by signal
    int status = -1;
    int signal = 0;
    std::string output;
    std::string errorOutput;
    bool abandoned = false;     // the pipes were left unread once the child had gone
    bool outputCut = false;     // standard output passed the request's limit: the group was killed
};

// A child started to outlive the program: its pid, or why it did not start.
struct DetachedStart {
    int pid = 0;
    std::string error;
    bool started() const { return pid > 0; }
};

class Processes {
public:
    virtual ~Processes() = default;
    using Id = std::uint64_t;
    // In a session of its own, every standard stream on the null device, never signalled or waited
    // for by the program (its end is reaped unseen); request.input is not used.
    virtual DetachedStart startDetached(const ProcessRequest& request) = 0;
    // done runs on the main thread, once; the end is handed over, not copied.
    virtual Id start(const ProcessRequest& request, std::function<void(ProcessEnd)> done) = 0;
    // To the whole group, also once its leader has ended and been reported while others of the
    // group still run; nothing once the whole group has gone.
    virtual void signal(Id id, int signal) = 0;
    // Lets go of the pipes once the child itself has gone: what is there then is still read, and the
    // end is reported even while a grandchild holds a pipe open.
    virtual void abandonPipes(Id id) = 0;
    virtual bool running(Id id) const = 0;
    // This program's own process id, and the environment a child inherits when its request names
    // none.
    virtual int ownId() const = 0;
    virtual std::map<std::string, std::string> ownEnvironment() const = 0;
};

} // namespace varnok::platform
