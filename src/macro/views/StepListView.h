#pragma once
// One step list of a macro (the top level or a branch of a container step): a column of step cards,
// one per step, keyed by step id, and the end zone that takes drops. It keeps no copy of the steps:
// a refresh reads the root list once and sets each card from its step, adding, removing and moving
// cards by id, so a field being typed in keeps its focus and cursor. The top-level list follows the
// model by itself; nested lists are refreshed by their container's card.

#include "macro/Macro.h"
#include "macro/views/StepListContext.h"

#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

class QVBoxLayout;
class QMimeData;

namespace varnok {

class StepCard;
class StepEndZone;

class StepListView : public QWidget {
public:
    StepListView(StepListContext context, StepSlot slot = {}, QWidget* parent = nullptr);
    ~StepListView() override;

    // Reads the root list again.
    void refresh();
    // With the root list already read, as the container's card hands it down.
    void refresh(const std::vector<MacroStep>& root);

    const StepSlot& slot() const { return slot_; }
    const StepListContext& context() const { return context_; }
    const std::vector<StepCard*>& cards() const { return cards_; }
    // The card of the step, in this list or any list nested in it; null when none shows it.
    StepCard* card(const Uuid& id) const;
    QWidget* endZone() const;
    bool endTargeted() const;

    // The drop rule of the end zone and the card headers: the first text item through StepDrop, one
    // write of the root list when it applies.
    bool drop(const QMimeData& data, const std::optional<Uuid>& before);
    static bool acceptsText(const QMimeData& data);

    // Makes the fields of every card that shows within its window and the scroll areas it sits in,
    // and then of the cards that their nested lists bring into view.
    void reveal();

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

private:
    void observeModel();
    // Asks the top-level list to reveal once the events at hand are over.
    void revealSoon();
    void followScrolling();

    StepListContext context_;
    StepSlot slot_;
    QVBoxLayout* column_ = nullptr;
    StepEndZone* end_ = nullptr;
    std::vector<StepCard*> cards_;
    struct Watches;
    std::unique_ptr<Watches> watches_;
    bool revealPending_ = false;
    bool revealing_ = false;
};

} // namespace varnok
