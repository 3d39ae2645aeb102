#pragma once
// The macro's other ways to start (besides keys and palettes): a header with the add button, the
// explanation while there is none, and one card per trigger. It keeps no copy of the triggers: it
// reads them through the binding whenever it draws and writes the whole list at every change. Only
// the cards in view are made (look/LazyRows); a card stays the same widget for its trigger.

#include "look/Binding.h"
#include "macro/Macro.h"
#include "macro/views/TriggerRow.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class QAction;
class QMenu;
class QVBoxLayout;

namespace varnok {

class LazyRows;
class ThemeLabel;

// The actions of the add menu opened last; each item carries its index as data and its kind's case
// name as the property "kind".
class MenuActions {
public:
    static MenuActions& shared();
    std::vector<std::function<void()>> actions;
    // Runs the item's action; an item whose index is not one of them does nothing.
    void fire(QAction* item);
};

class MacroTriggerList : public QWidget {
public:
    MacroTriggerList(Binding<std::vector<MacroTrigger>> triggers, std::vector<Macro> others,
                     TriggerListServices services, QWidget* parent = nullptr);

    // Reads the list again (after it changed elsewhere).
    void refresh();
    // The add menu at the pointer.
    void addMenu();
    // The add menu, built and not shown.
    std::unique_ptr<QMenu> buildMenu();

    // Makes every card: for tests and short lists.
    const std::vector<TriggerRow*>& cards() const;
    std::size_t madeCardCount() const;
    ThemeLabel* explanation() const { return explanation_; }

private:
    std::optional<std::string> noticeFor(const MacroTrigger& t, const std::vector<MacroTrigger>& all) const;
    void append(MacroTrigger::Kind kind);
    TriggerRow* makeCard(std::size_t index);

    Binding<std::vector<MacroTrigger>> triggers_;
    std::vector<Macro> others_;
    TriggerListServices s_;
    QVBoxLayout* column_;
    ThemeLabel* explanation_;
    LazyRows* lazy_;
    std::vector<MacroTrigger> shown_;   // as read at the last refresh
    mutable std::vector<TriggerRow*> cards_;
};

} // namespace varnok
