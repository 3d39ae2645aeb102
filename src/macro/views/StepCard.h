#pragma once
// One step of a list: the header (handle, number, kind, badges, the running mark, the incomplete
// mark, the menu and the delete button), the last trial's result, the memo and the step's fields,
// or a note while the step is switched off. The card reads its step by id from the root list and
// writes it back there; set from a step equal to the one it shows, it changes nothing.

#include "macro/Macro.h"
#include "macro/views/StepFieldsHost.h"
#include "macro/views/StepListContext.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QContextMenuEvent;
class QLabel;
class QMenu;
class QMimeData;
class QVBoxLayout;

namespace varnok {

class StepCardHeader;
class StepFields;
class StepListView;
class StepMemo;
class ThemeLabel;

class StepCard : public QWidget, public StepFieldsHost {
public:
    StepCard(StepListView& list, const MacroStep& step, int number, QWidget* parent = nullptr);
    ~StepCard() override;

    const Uuid& id() const { return id_; }
    int number() const { return number_; }
    const StepSlot& slot() const;
    const StepListContext& context() const override;
    StepListView& list() const { return list_; }
    // The step as last shown.
    const MacroStep& shown() const override { return shown_; }

    // Sets the card from its step; only what differs is touched.
    void refresh(const MacroStep& step, int number, const std::vector<MacroStep>& root);

    // The step binding: the step with the card's id anywhere in the root list, or a new wait step
    // standing in when it is gone; a write replaces it there (the stand-in writes nothing).
    MacroStep step() const override;
    void write(const MacroStep& step);
    // Changes the step in one write; an unchanged step writes nothing.
    void edit(const std::function<void(MacroStep&)>& change) override;
    StepListView* makeBranch(int branch, QWidget* parent) override;

    // The menu's items, also the card's context menu.
    std::unique_ptr<QMenu> moreItems();
    void duplicate();
    void remove();
    void tryStep(bool toEnd);
    bool trialsEnabled() const;

    QWidget* header() const;
    bool targeted() const;
    bool showMemo() const { return showMemo_; }
    void setShowMemo(bool on);
    // Null until the card has first come into view (or buildFields has been called).
    StepFields* fields() const { return fields_; }
    // Makes the fields now if they are not made yet: the list calls it as the card comes into view.
    void buildFields();
    // The result row's text; empty while it does not show.
    std::string resultText() const;
    QWidget* memoField() const;

    // The card of the step in a list nested in this card's step; null when none.
    StepCard* findCard(const Uuid& id) const;

    // Cards built so far in this process, for the tests that count rebuilds.
    static int builds();

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void buildBody(const MacroStep& step);
    void makeResultRow();
    void makeMemoRow();
    void showState(const MacroStep& step, const std::vector<MacroStep>& root);
    void refreshFields(const MacroStep& step, const std::vector<MacroStep>& root);

    StepListView& list_;
    Uuid id_;
    int number_;
    MacroStep shown_;
    bool showMemo_ = false;
    StepCardHeader* header_ = nullptr;
    QWidget* result_ = nullptr;
    ThemeLabel* resultText_ = nullptr;
    class StepResultIcon* resultIcon_ = nullptr;
    StepMemo* memo_ = nullptr;
    ThemeLabel* offNote_ = nullptr;
    StepFields* fields_ = nullptr;
    QWidget* placeholder_ = nullptr;
    QVBoxLayout* body_ = nullptr;
    QWidget* face_ = nullptr;
    bool faded_ = false;
};

} // namespace varnok
