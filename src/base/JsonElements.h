#pragma once
// A large array read one element at a time, so that only one element's tree is alive at once: a
// whole tree of megabytes costs more to build and to free than its elements one by one.

#include "base/JsonFwd.h"

#include <functional>
#include <string_view>

namespace varnok {

// Gives each element of the array the text holds, as parseJson would read it, and says whether the
// text read whole. When not (not an array, bad syntax, or anything the quick reader leaves to the
// library), some elements may have been given already; the caller drops them and uses parseJson.
bool eachQuickElement(std::string_view text, const std::function<void(Json&)>& each);

} // namespace varnok
