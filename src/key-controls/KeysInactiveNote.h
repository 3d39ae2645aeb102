#pragma once
// Where the desktop does not act on the keys the program records (the simulated desktop, a session
// the backend cannot tap), a page that records such keys says so in one line.

class QWidget;

namespace varnok {

class ThemeLabel;
namespace platform { struct Platform; }

// Null where the keys act. inTray: the page's tools also open from the tray's menu, and the line
// says so.
ThemeLabel* keysInactiveNote(const platform::Platform& platform, QWidget* parent, bool inTray = false);
ThemeLabel* keysInactiveNote(bool keysAct, QWidget* parent, bool inTray = false);

} // namespace varnok
