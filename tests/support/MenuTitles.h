#pragma once
// A menu as its titles, "—" for a separator.

#include <QAction>
#include <QMenu>

#include <string>
#include <vector>

namespace varnok::testing {

inline std::vector<std::string> titles(QMenu& menu) {
    std::vector<std::string> out;
    for (QAction* a : menu.actions()) out.push_back(a->isSeparator() ? "—" : a->text().toStdString());
    return out;
}

} // namespace varnok::testing
