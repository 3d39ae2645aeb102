#pragma once
// The snapshot modes of the macro page's own screens: "macro:draft", "macro:empty",
// "macroadd:manual", "macroadd:claude" and "grouporder" ("macro" itself is the main window's).

#include "app/FeaturePlug.h"

namespace varnok {
class Core;
}

namespace varnok::MacroPaneSnapshots {
FeatureMaker feature();
// The macro page's width in the main window the snapshot shows (1100 wide unless the run asks
// for another width), and the width of the editor's step column in that page.
int paneWidth(Core& core);
int stepColumnWidth(Core& core);
} // namespace varnok::MacroPaneSnapshots
