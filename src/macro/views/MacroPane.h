#pragma once
// The macro page: the toolbar (title, Claude Code's status line, "マクロを追加" with its popover),
// the list of drafts, macros by group and the trash, the divider, what the selection asks for (the
// editor, a draft under review, the trash or the empty state) and the step shelf. The page keeps
// only view state (which sheet or popover is open, the query, the list's width); every change goes
// through the model and the links.

#include "app/PaneServices.h"
#include "base/Subscription.h"
#include "base/Uuid.h"
#include "base/WeakGuard.h"
#include "look/ModelSheet.h"
#include "macro/MacroPaneRules.h"
#include "macro/views/AddMacroPopover.h"
#include "macro/views/MacroPaneLinks.h"
#include "remap/RemapRule.h"

#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>
#include <string>
#include <vector>

class QDialog;
class QHBoxLayout;
class QVBoxLayout;

namespace varnok {

class ActionButton;
class ClaudeHelper;
class ClaudeReply;
class ClaudeStatusLine;
class ColumnResizer;
class DraftView;
class DraftsModel;
class MacroEditor;
class MacroList;
class MacroModel;
class ThemeLabel;

class MacroPane : public QWidget {
public:
    static constexpr double restMinWidth = MacroPaneRules::restMinWidth;
    static constexpr double manualDelay = 0.25;

    struct NameRequest {
        Uuid id = Uuid::random();
        std::optional<Uuid> macro;
        std::string name;
        NameRequest(std::optional<Uuid> macro, std::string name) : macro(macro), name(std::move(name)) {}
    };
    struct GroupRename {
        Uuid id = Uuid::random();
        std::string name;
        explicit GroupRename(std::string name) : name(std::move(name)) {}
    };

    // The last Claude Code focus request any macro page answered, for the life of the process.
    static int seenFocusRequest;

    MacroPane(const PaneServices& services, MacroPaneLinks links, double paneWidth = 1200, QWidget* parent = nullptr);
    ~MacroPane() override;

    // The selected macro: the selection's, else the first.
    const Macro* selected() const;
    MacroPaneRules::Detail detail() const { return detail_; }

    // What the controls and rows ask for.
    void askName(NameRequest request);
    void askGroupName(GroupRename request);
    void orderGroups();
    void pressAdd();
    void manual();
    // Saves of the sheets.
    void saveName(const NameRequest& request, const std::string& name);
    void saveGroupName(const GroupRename& request, const std::string& name);
    void saveGroupOrder(const std::vector<std::string>& order);

    double listWidth() const { return listWidth_; }
    double paneWidth() const { return paneWidth_; }
    void setListWidth(double width);
    AddMacroMode addMode() const { return addMode_; }
    bool addFocusField() const { return addFocusField_; }
    bool adding() const { return adding_; }
    const std::optional<NameRequest>& naming() const { return naming_; }
    const std::optional<GroupRename>& groupNaming() const { return groupNaming_; }
    bool orderingGroups() const { return orderingGroups_; }

    MacroList* list() const { return list_; }
    ColumnResizer* resizer() const { return resizer_; }
    MacroEditor* editor() const { return editor_; }
    DraftView* draftView() const { return draftView_; }
    QWidget* trashView() const { return trashView_; }
    QWidget* emptyState() const { return empty_; }
    QWidget* shelf() const { return shelf_; }
    ClaudeStatusLine* statusLine() const { return status_; }
    ClaudeReply* reply() const { return reply_; }
    ActionButton* addButton() const { return add_; }
    AddMacroPopover* popover() const { return popover_; }
    QDialog* sheet() const { return sheet_; }
    QDialog* ruleSheet() const { return ruleSheet_.sheet(); }

    QSize minimumSizeHint() const override;
    QSize sizeHint() const override { return {QWidget::sizeHint().width(), 10000}; }
    bool hasHeightForWidth() const override { return false; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void refreshDetail();
    void applyWidth();
    void placeReply();
    void answerFocusRequest();
    void openPopover();
    void openAddSheet();
    void present(QDialog* sheet, std::function<void()> closed);

    PaneServices s_;
    MacroModel& model_;
    DraftsModel& drafts_;
    ClaudeHelper& helper_;
    MacroPaneLinks links_;
    std::optional<NameRequest> naming_;
    std::optional<GroupRename> groupNaming_;
    bool adding_ = false;
    bool addMenu_ = false;
    AddMacroMode addMode_ = AddMacroMode::manual;
    bool addFocusField_ = false;
    bool orderingGroups_ = false;
    double listWidth_ = MacroPaneRules::defaultListWidth;
    double paneWidth_;
    MacroPaneRules::Detail detail_;
    std::optional<MacroDraft> shownDraft_;

    ClaudeStatusLine* status_;
    ActionButton* add_;
    QWidget* main_;
    MacroList* list_;
    ColumnResizer* resizer_;
    QWidget* detailBox_;
    QVBoxLayout* detailColumn_;
    MacroEditor* editor_ = nullptr;
    DraftView* draftView_ = nullptr;
    QWidget* trashView_ = nullptr;
    QWidget* empty_ = nullptr;
    QWidget* shelf_;
    ClaudeReply* reply_;
    QPointer<AddMacroPopover> popover_;
    QPointer<QDialog> sheet_;
    ModelSheet<RemapRule> ruleSheet_;
    std::vector<Subscription> watches_;
    WeakGuard guard_;
};

} // namespace varnok
