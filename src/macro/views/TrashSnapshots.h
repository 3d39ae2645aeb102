#pragma once
// The trash page drawn to pictures, until the macro page hosts it: "macrotrash" with three entries
// (one that kept key assignments and a palette item, one deleted on another Mac, one without
// steps) and "macrotrash:empty".

#include "app/FeaturePlug.h"

namespace varnok::TrashSnapshots {

FeatureMaker feature();

} // namespace varnok::TrashSnapshots
