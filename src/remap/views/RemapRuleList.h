#pragma once
// The rules of the shown group and section, narrowed by the search: a header with the group's title,
// count and bulk switch; the rows (one rule, or a run of heading rules) in seven columns, divided
// for the group of all rules into one part per application group; the note under them. Every change
// is one assignment of the model's rules; a deletion is asked first. Only the rows in view are made
// (look/LazyRows); the columns' widths come from the texts of every row, so they line up as made.

#include "remap/RemapGroup.h"
#include "base/Subscription.h"
#include "remap/views/RemapListing.h"
#include "remap/views/RemapServices.h"

#include <QWidget>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class QAbstractButton;
class QCheckBox;
class QFont;
class QMenu;
class QScrollArea;

namespace varnok {

class LazyRows;
class RuleTexts;
class ThemeLabel;

class RemapRuleList : public QWidget {
public:
    // The widgets are filled in by rows() and hold until the next change.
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
    // Makes every header: for tests.
    std::vector<QAbstractButton*> partHeaders() const;
    // Makes every row: for tests and short lists.
    const std::vector<RowView>& rows() const;
    std::size_t madeRowCount() const;
    // Empty while rows are shown.
    std::string emptyMessage() const;
    std::string noteText() const;
    // The row's context menu (also its edit menu for a heading run).
    void fillMenu(QMenu& menu, std::size_t row);
    // Asks, then removes the rules in one assignment.
    void confirmDelete(const std::vector<RemapRule>& rules);

    static int textWidth(const QFont& font, const std::string& text);

private:
    // A header of a part, or a row of rows_.
    struct Item {
        bool header = false;
        std::size_t index = 0;
        bool conditions = false;
    };

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refresh();
    QWidget* makeItem(std::size_t item);
    QWidget* makeRow(std::size_t index, bool conditions);
    // madeRows: the rows made are of this list, and take the new width.
    void fitColumns(bool madeRows);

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
    LazyRows* lazy_;
    std::vector<RemapListing::Part> parts_;
    std::vector<Item> items_;
    mutable std::vector<RowView> rows_;
    std::vector<std::string> fromTexts_, toTexts_;
    int fromHint_ = 0, triggerWidth_ = 0, fromWidth_ = 0;
    // The widest target with its condition on one line.
    int toWanted_ = 0;
    std::uint64_t generation_ = 0;
    std::vector<Subscription> watches_;
};

} // namespace varnok
