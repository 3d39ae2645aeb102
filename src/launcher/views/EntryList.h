#pragma once
// The launcher's entries as a sortable list in three columns, the switched-off ones in a section of
// their own at the end. Rows are kept by entry id and updated in place when the model changes.

#include "app/PaneServices.h"
#include "base/Subscription.h"
#include "base/Uuid.h"
#include "settings/LaunchEntry.h"

#include <QAbstractButton>
#include <QWidget>

#include <map>
#include <string>
#include <vector>

class QVBoxLayout;
class QCheckBox;

namespace varnok {

class AppIconView;
class KeyChip;
class MIcon;
class ThemeLabel;

class SortButton : public QAbstractButton {
public:
    SortButton(std::string column, std::string title, QWidget* parent = nullptr);
    const std::string& column() const { return column_; }
    void show(bool current, bool ascending);
    bool current() const { return current_; }
    bool ascending() const { return ascending_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::string column_;
    std::string title_;
    bool current_ = false;
    bool ascending_ = true;
};

class EntryRow : public QWidget {
public:
    EntryRow(const PaneServices& services, LaunchEntry entry, QWidget* parent = nullptr);
    void setEntry(const LaunchEntry& entry);
    const LaunchEntry& entry() const { return entry_; }

    QCheckBox* checkBox() const { return check_; }
    QAbstractButton* body() const { return body_; }
    ThemeLabel* title() const { return title_; }
    KeyChip* chip() const { return chip_; }
    ThemeLabel* action() const { return action_; }
    // The warning's text; empty when the row shows none.
    std::string warning() const { return warning_; }
    bool hovering() const { return hovering_; }
    // The context menu's items, filled afresh.
    void fillMenu(class QMenu& menu) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void refresh();

    PaneServices s_;
    LaunchEntry entry_;
    QCheckBox* check_;
    QAbstractButton* body_;
    AppIconView* icon_;
    ThemeLabel* title_;
    KeyChip* chip_;
    ThemeLabel* action_;
    MIcon* warnIcon_;
    std::string warning_;
    bool hovering_ = false;
    Subscription themed_;
};

class EntryList : public QWidget {
public:
    static constexpr int checkColumn = 18, keyColumn = 190, actionColumn = 200, warnColumn = 20, columnGap = 12;

    explicit EntryList(const PaneServices& services, QWidget* parent = nullptr);

    // The sort settings as stored (defaults "key", ascending).
    std::string column() const;
    bool ascending() const;
    // A header button was pressed.
    void press(const std::string& column);

    const std::vector<SortButton*>& sortButtons() const { return sortButtons_; }
    // The rows in the order shown: enabled first, then the switched-off section.
    std::vector<EntryRow*> rows() const;
    // "無効" and its count, shown only with switched-off entries.
    bool showsDisabledSection() const;
    std::string disabledCount() const;

    QSize minimumSizeHint() const override;

private:
    void refresh();

    PaneServices s_;
    std::vector<SortButton*> sortButtons_;
    QVBoxLayout* rowsLayout_;
    QWidget* section_;
    ThemeLabel* sectionCount_;
    std::map<Uuid, EntryRow*> rows_;
    std::vector<EntryRow*> order_;
    std::vector<Subscription> watches_;
};

} // namespace varnok
