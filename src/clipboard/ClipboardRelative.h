#pragma once
// The two date texts of history entries, in the current locale and time zone: a row's short one
// (the clock time today, else month and day) and the long one of the preview and the pane.

#include "base/Scheduler.h"

#include <string>

namespace varnok::platform {
class Environment;
}

namespace varnok::ClipboardRelative {

// Takes the formatting locale of the user's environment (LC_ALL, LC_TIME or LANG); Japanese's until
// then and when the environment names none. Main thread.
void useLocaleOf(const platform::Environment& env);

// now: what counts as today.
std::string text(TimePoint at, TimePoint now);
std::string full(TimePoint at);

} // namespace varnok::ClipboardRelative
