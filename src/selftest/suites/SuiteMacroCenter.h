#pragma once
// The core's macro engine as the macro suites reach it.

namespace varnok {
class MacroCenter;
}

namespace varnok::SelfTest {

class Runner;

inline constexpr const char* noMacroEngine = "マクロを動かす仕組みがありません";

// Null without a core or without the macro feature.
MacroCenter* macroCenter(Runner& runner);

} // namespace varnok::SelfTest
