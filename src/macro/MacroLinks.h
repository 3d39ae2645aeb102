#pragma once
// What the macros' slice of the model feeds but does not own: the engine, this Mac's history of the
// list and the recorder. The start-up wiring plugs them in; each is optional.

#include "base/Scheduler.h"
#include "base/Uuid.h"
#include "macro/Macro.h"
#include "macro/MacroSeries.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace varnok {

// The macro engine: it takes every new list, runs a macro with the text of what started it, and
// passes on the failures meant for the user.
class MacroEngine {
public:
    virtual ~MacroEngine() = default;
    virtual void setMacros(const MacroSeries& macros) = 0;
    virtual void run(const Macro& macro, const std::string& trigger) = 0;
    // A run whose outcome ("ok", "missing", "cancelled", "failed" or "refused", and a message) goes
    // to done; a macro already running is ignored, without done.
    using RunDone = std::function<void(const std::string& result, const std::optional<std::string>& message)>;
    virtual void run(const Macro& macro, const std::string& trigger, RunDone done) {
        run(macro, trigger);
        if (done) done("ok", std::nullopt);
    }
    virtual bool isRunning(const Uuid& /*macro*/) const { return false; }
    virtual void setOnFailure(std::function<void(const std::string& message)> fn) = 0;
    // Called with each step as it begins, and with none when a run ends.
    virtual void setOnStep(std::function<void(const std::optional<Uuid>& step)> fn) = 0;
};

// This Mac's history of the macro list. Called one call at a time where the list is written, on
// the model's write queue or in its flush, never once the model has gone.
class MacroHistoryLink {
public:
    virtual ~MacroHistoryLink() = default;
    // The list as the file held it when this run first wrote it. dataFolder: the macro data folder
    // as the main thread read it.
    virtual void seed(const MacroSeries& macros, std::optional<TimePoint> fileDate,
                      const std::filesystem::path& dataFolder) = 0;
    virtual void record(const MacroSeries& macros, TimePoint now, const std::filesystem::path& dataFolder) = 0;
};

// The recorder of typing and application switches: one recording at a time, whose steps go to
// finish once it stops.
class MacroRecorderLink {
public:
    virtual ~MacroRecorderLink() = default;
    // Nothing while a recording runs. onFailure hears why one could not start.
    virtual void start(std::function<void(std::vector<MacroStep> steps)> finish,
                       std::function<void(const std::string& message)> onFailure) = 0;
    virtual void stop() = 0;
    virtual bool recording() const = 0;
};

} // namespace varnok
