#pragma once
// The shelf of step tiles at the macro page's right edge: one tile per step kind in the shelf's
// groups. A tile is dragged as "new:" and the kind's case name, or clicked to append a step of that
// kind to the macro the editor shows. Switched off, it is drawn faint and neither drags nor clicks.

#include "macro/Macro.h"

#include <QScrollArea>

#include <functional>
#include <map>
#include <optional>

class QMimeData;

namespace varnok {

class MacroModel;
class StepTile;

class StepShelf : public QScrollArea {
public:
    static constexpr int shelfWidth = 210;

    StepShelf(MacroModel& model, bool enabled, QWidget* parent = nullptr);

    void setShelfEnabled(bool enabled);
    bool shelfEnabled() const { return enabled_; }

    // The tile of a kind; null for none.
    QWidget* tile(MacroStep::Kind kind) const;
    // A click on the tile: appends the step to the shown macro (nothing while switched off).
    void click(MacroStep::Kind kind);
    // What a tile's drag carries.
    static QMimeData* payload(MacroStep::Kind kind);

private:
    MacroModel& model_;
    bool enabled_;
    std::map<MacroStep::Kind, StepTile*> tiles_;
};

} // namespace varnok
