#pragma once
// The macro library's sheets drawn to pictures, until the macro page hosts them: the restore sheet
// with versions and empty, the add sheet, the group sheet, the recent runs and the recorder's bar.

#include "app/FeaturePlug.h"

namespace varnok::LibrarySnapshots {

FeatureMaker feature();

} // namespace varnok::LibrarySnapshots
