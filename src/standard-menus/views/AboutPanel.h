#pragma once
// The about panel of a desktop that has none of its own, as the Mac's standard one reads: the
// program's icon, its name, its version and its copyright, centered in a panel sized to them. One
// panel for the process: asking again brings it to the front.

#include <QIcon>
#include <QWidget>

#include <string>

class QDialog;

namespace varnok::StandardMenus {

struct AboutInfo {
    std::string name;
    std::string version;
    std::string copyright;   // empty: no line
    QIcon icon;              // null: no picture
};

// Makes the panel, not shown.
QDialog* makeAboutPanel(const AboutInfo& info, QWidget* parent = nullptr);
// Shows the one panel of the process in front, made the first time.
void showAboutPanel(const AboutInfo& info);
// The one panel, while it exists (tests).
QDialog* aboutPanel();

} // namespace varnok::StandardMenus
