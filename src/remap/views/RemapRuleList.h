#pragma once
// The rules of the shown group and section, narrowed by the search: a header with the group's title,
// count and bulk switch; the rows (one rule, or a run of heading rules) in seven columns, divided
// for the group of all rules into one part per application group; the note under them. Every change
// is one assignment of the model's rules; a deletion is asked first.

#include "app/RemapGroup.h"
#include "base/Subscription.h"
#include "remap/views/RemapListing.h"
#include "remap/views/RemapServices.h"

#include <QWidget>

#include <optional>
#include <string>
#include <vector>

class QAbstractButton;
class QCheckBox;
class QFont;
class QGridLayout;
class QMenu;
class QScrollArea;

namespace varnok {

class RuleTexts;
class ThemeLabel;

class RemapRuleList : public QWidget {
public:
    struct RowView {
        RemapRow row;
        QCheckBox* check = nullptr;
        ThemeLabel* from = nullptr;
        ThemeLabel* trigger = nullptr;
        ThemeLabel* to = nullptr;
        ThemeLabel* condition = nullptr;   // none when the row draws no condition
        std::optional<std::string> warning;
        QAbstractButton* edit = nullptr;
    };

    RemapRuleList(const RemapServices& services, const RuleTexts& texts, std::optional<RemapSection> section,
                  QWidget* parent = nullptr);

    const RemapGroup& group() const { return group_; }
    std::string title() const;
    std::string countText() const;
    // None for the group of all rules.
    QCheckBox* bulkSwitch() const;
    const std::vector<RemapListing::Part>& parts() const { return parts_; }
    const std::vector<QAbstractButton*>& partHeaders() const { return partHeaders_; }
    const std::vector<RowView>& rows() const { return rows_; }
    // Empty while rows are shown.
    std::string emptyMessage() const;
    std::string noteText() const;
    // The row's context menu (also its edit menu for a heading run).
    void fillMenu(QMenu& menu, std::size_t row);
    // Asks, then removes the rules in one assignment.
    void confirmDelete(const std::vector<RemapRule>& rules);

private:
    void refresh();
    void addRow(QGridLayout* grid, int& at, const RemapRow& row, bool conditions);
    void addSeparator(QGridLayout* grid, int& at);
    static int textWidth(const QFont& font, const std::string& text);

    RemapServices s_;
    const RuleTexts& texts_;
    std::optional<RemapSection> section_;
    RemapGroup group_;
    ThemeLabel* title_;
    ThemeLabel* count_;
    QCheckBox* bulk_;
    ThemeLabel* empty_;
    QScrollArea* scroll_;
    ThemeLabel* note_;
    std::vector<RemapListing::Part> parts_;
    std::vector<QAbstractButton*> partHeaders_;
    std::vector<RowView> rows_;
    std::vector<Subscription> watches_;
};

} // namespace varnok
