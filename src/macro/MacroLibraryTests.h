#pragma once
// Sixteen fixed checks of the macro library: search and groups, fresh ids, the stored shape, the
// single-macro file, the steps pasteboard, the templates, the recorder's steps and the per-Mac
// switch. In memory; the pasteboard they use is a named one of their own, never the user's.

#include "macro/Macro.h"
#include "checks/SelfTest.h"

#include <string_view>
#include <vector>

namespace varnok::MacroLibraryTests {

inline constexpr const char* groupTitle = "検索・まとまり・コピー・ひな形・記録・書き出し";
inline constexpr const char* pasteboardName = "varnok-selftest";

// The all-zero id that normalised copies carry.
Uuid zero();
// Ids set to zero at every depth, kmMacroUID dropped: equal when the content is.
MacroStep norm(const MacroStep& step);
Macro norm(const Macro& macro);
// The macro's, every step's of the whole tree and every trigger's.
std::vector<Uuid> ids(const Macro& macro);
Macro sample();

// machine: this Mac's name, which the per-Mac check needs.
SelfTest::Results results(std::string_view machine);

} // namespace varnok::MacroLibraryTests
