#pragma once
// Stand-ins until the shared helpers arrive.

#include <functional>
#include <string>
#include <vector>

namespace varnok::SelfTest {

std::string listText(const std::vector<std::string>& items);
std::function<std::string()> clipboardSubstitute();

} // namespace varnok::SelfTest
