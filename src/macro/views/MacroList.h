#pragma once
// The left column of the macro page: the search field over the Claude Code drafts, the macros by
// group and the trash row, painted by one view. Rows are kept by macro id and draft file and only
// updated, shown, hidden and moved as the model or the query changes; a click only sets the
// model's selections.

#include "base/Subscription.h"
#include "base/Uuid.h"
#include "macro/MacroLibrary.h"
#include "macro/views/MacroPaneLinks.h"
#include "macro/views/MacroListView.h"

#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class QLineEdit;
class QMenu;
class QScrollArea;

namespace varnok {

class DraftsModel;
class MacroModel;
class RulesModel;
class ThemeLabel;
class PaneServices;

class MacroList : public QWidget {
public:
    struct Requests {
        std::function<void(const Uuid& macro, const std::string& name)> rename;
        std::function<void(const std::string& group)> renameGroup;
        std::function<void()> orderGroups;
    };

    MacroList(const PaneServices& pane, const MacroPaneLinks& links, Requests requests, QWidget* parent = nullptr);
    ~MacroList() override;

    const std::string& query() const { return query_; }
    void setQuery(const std::string& query);
    void refresh();

    QLineEdit* searchField() const { return search_; }
    QWidget* clearButton() const { return clear_; }
    MacroListView* view() const { return view_; }
    // The drafts block's caption: shown and hidden with the block.
    MacroListRow* draftBlock() const { return draftCaption_; }
    ThemeLabel* noHits() const { return noHits_; }
    MacroListRow* trashRow() const { return trash_; }
    // Null when the list holds no such row.
    MacroListRow* row(const Uuid& macro) const;
    MacroListRow* draftRow(const std::filesystem::path& file) const;
    MacroListRow* header(const std::string& group) const;
    // The rows of the column top to bottom that show now.
    std::vector<MacroListRow*> shownOrder() const;
    // The menus as they open; none for a header of no group.
    std::unique_ptr<QMenu> rowMenu(const Uuid& macro);
    std::unique_ptr<QMenu> headerMenu(const std::string& group);
    // How many times the rows were laid out in a new order.
    int reorders() const { return reorders_; }

private:
    MacroListRow* headerFor(const std::string& group);
    MacroListRow* rowFor(const Uuid& id);
    void refreshDrafts(std::vector<MacroListRow*>& order, MacroListRow*& lit);
    // Only the query changed since the last refresh: the rows' faces and order stay, the hits
    // only show and hide them.
    void refreshQuery();
    // Shows and hides the macro rows, their headers and the no-hits line for the query.
    void showHits();
    void showTrashRow();
    void selectMacro(const Uuid& id);

    MacroModel& model_;
    DraftsModel& drafts_;
    RulesModel& rules_;
    MacroPaneLinks links_;
    Requests requests_;
    std::string query_;
    QLineEdit* search_;
    QWidget* clear_;
    QScrollArea* scroll_;
    MacroListView* view_ = nullptr;
    MacroListRow* draftCaption_;
    MacroListRow* macrosCaption_;
    ThemeLabel* noHits_;
    MacroListRow* noHitsRow_;
    MacroListRow* trash_;
    // The sections of the whole list as placed: each macro row with the macro's index in the list.
    struct Placed {
        std::string group;
        MacroListRow* header = nullptr;
        std::vector<std::pair<std::size_t, MacroListRow*>> rows;
    };
    std::vector<Placed> placed_;
    MacroSeries placedFrom_;
    MacroLibrary::Search find_;
    std::unordered_map<Uuid, MacroListRow*> rows_;
    std::map<std::string, MacroListRow*> headers_;
    std::map<std::filesystem::path, MacroListRow*> draftRowsByFile_;
    int reorders_ = 0;
    std::vector<Subscription> watches_;
};

} // namespace varnok
