#pragma once
// Plugs the windows and the snapshot mode into the application process: the process entry passes
// these extensions to AppProcess::run.

#include "app/shell/AppProcess.h"

namespace varnok::WindowWiring {

// A snapshot run gets user defaults that live in memory only.
AppProcess::Extensions extensions();

} // namespace varnok::WindowWiring
