#pragma once
// The review of one macro draft: what it is, what is wrong with it, what adopting it would arm
// (its triggers, the Macs it stays off on) and its steps, read-only; then adopt, discard or show
// its file. It changes nothing itself: adopting and discarding are the model's.

#include "app/PaneServices.h"
#include "macro/MacroCheck.h"
#include "macro/views/MacroPaneLinks.h"

#include <QWidget>

#include <vector>

namespace varnok {

class ActionButton;
class DraftsModel;
class ThemeLabel;

class DraftView : public QWidget {
public:
    DraftView(const PaneServices& pane, MacroDraft draft, const MacroPaneLinks& links, QWidget* parent = nullptr);

    const MacroDraft& draft() const { return draft_; }
    ThemeLabel* title() const { return title_; }
    ThemeLabel* note() const { return note_; }
    ThemeLabel* replaceLine() const { return replace_; }
    // The error and problem lines, then the lines of what adopting arms, as shown.
    const std::vector<ThemeLabel*>& problemLines() const { return problems_; }
    const std::vector<ThemeLabel*>& armedLines() const { return armed_; }
    ActionButton* adoptButton() const { return adopt_; }
    ActionButton* discardButton() const { return discard_; }
    ActionButton* finderButton() const { return finder_; }
    QWidget* stepList() const { return steps_; }

private:
    QWidget* problem(const std::string& text, const std::string& icon, ColorPair color, QWidget* parent,
                     std::vector<ThemeLabel*>& into);

    PaneServices pane_;
    DraftsModel& drafts_;
    MacroDraft draft_;
    MacroPaneLinks links_;
    ThemeLabel* title_;
    ThemeLabel* note_ = nullptr;
    ThemeLabel* replace_ = nullptr;
    std::vector<ThemeLabel*> problems_;
    std::vector<ThemeLabel*> armed_;
    ActionButton* adopt_;
    ActionButton* discard_;
    ActionButton* finder_;
    QWidget* steps_ = nullptr;
};

} // namespace varnok
