#pragma once
// The macro page of the main window, until its editor exists: the title, a line that says the
// editor is not there yet, and the text of the last link that asked this page for something.

#include "app/PaneServices.h"
#include "base/Subscription.h"

#include <QWidget>

#include <vector>

namespace varnok {

class ThemeLabel;

class MacroPane : public QWidget {
public:
    explicit MacroPane(const PaneServices& services, QWidget* parent = nullptr);

    ThemeLabel* requestLine() const { return request_; }

private:
    void refresh();

    PaneServices s_;
    ThemeLabel* request_ = nullptr;
    std::vector<Subscription> watches_;
};

} // namespace varnok
