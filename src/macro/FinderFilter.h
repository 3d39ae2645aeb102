#pragma once
// The run-by-name panel's narrowing of the macro list by a typed query.

#include "macro/Macro.h"

#include <string_view>
#include <vector>

namespace varnok::FinderFilter {

// The macros whose names hold every whitespace-separated term, letter case aside, or once their
// katakana is read as hiragana; names that begin with the first term come first, otherwise in list
// order. No terms: the whole list.
std::vector<Macro> filter(const std::vector<Macro>& macros, std::string_view query);

} // namespace varnok::FinderFilter
