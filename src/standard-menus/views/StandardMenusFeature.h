#pragma once
// The standard menus' snapshot modes: "help" (the offline page), "help:<url>" (the help window once
// that page has loaded or failed) and "releasenotes" (the shipped history).

#include "app/FeaturePlug.h"

namespace varnok::StandardMenusFeature {

FeatureMaker maker();

} // namespace varnok::StandardMenusFeature
