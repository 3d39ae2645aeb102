#pragma once
// The shape of a JSON text read without building it and without recursion, so that outside input
// of any depth or length costs one pass and no stack: how deep it nests, and the text of each
// element of a top-level array.

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

namespace varnok {

// How deep any document the program reads may nest (arrays and objects): the step tree's own limit
// of 64 nested steps takes some 130 levels in a file, the quick readers take 200 and leave deeper
// text to the library, and a tree of this depth is still far from what the library's recursive
// copies and writing can walk.
inline constexpr int maxJsonDepth = 512;

// Whether the text's arrays and objects, outside strings, nest deeper than limit. Checks nothing
// else.
bool nestsDeeperThan(std::string_view text, int limit);

// The elements of a top-level array, each as it stands in the text (without the space around it),
// when the text is one array in JSON's grammar at any depth; the bytes inside strings are not
// checked for UTF-8. None for any other text.
std::optional<std::vector<std::string_view>> jsonArrayElements(std::string_view text);

} // namespace varnok
