#pragma once
// The snapshot modes of the macro page's own screens: "macro:draft", "macro:empty",
// "macroadd:manual", "macroadd:claude" and "grouporder" ("macro" itself is the main window's).

#include "app/FeaturePlug.h"

namespace varnok::MacroPaneSnapshots {
FeatureMaker feature();
} // namespace varnok::MacroPaneSnapshots
