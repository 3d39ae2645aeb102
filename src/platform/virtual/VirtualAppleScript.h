#pragma once
// The simulated desktop's own small AppleScript: string literals (with \" and \\), "&" joining
// them, the constant "return", a "return <text>" statement and "error <text>", which fails with
// that text. Anything else is a syntax error, as a value filled in without quoting would be.

#include "platform/ScriptHost.h"

#include <string_view>

namespace varnok::platform {

// How the script ends: its value and a line feed as output, or its error line with status 1.
ScriptEnd runSmallAppleScript(std::string_view source);

} // namespace varnok::platform
