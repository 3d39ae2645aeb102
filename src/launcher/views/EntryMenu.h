#pragma once
// The menu of one launcher entry: edit, open now, switch, show in the file manager, delete. The row's
// context menu and the keyboard map's key menu both fill theirs from here.

#include "app/PaneServices.h"
#include "settings/LaunchEntry.h"

class QMenu;

namespace varnok {

namespace EntryMenu {
void fill(QMenu& menu, const PaneServices& services, const LaunchEntry& entry);
}

} // namespace varnok
