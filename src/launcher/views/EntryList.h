#pragma once
// The launcher's entries as a sortable list in three columns, the switched-off ones in a section of
// their own at the end. Only the rows in view are made (look/LazyRows); a made row is kept by entry
// id and updated in place when the model changes.

#include "app/PaneServices.h"
#include "base/Subscription.h"
#include "base/Uuid.h"
#include "settings/LaunchEntry.h"

#include <QAbstractButton>
#include <QWidget>

#include <string>
#include <vector>

class QCheckBox;

namespace varnok {

class AppIconView;
class KeyChip;
class LazyRows;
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
    // The rows in the order shown: enabled first, then the switched-off section. Makes every row:
    // for tests and short lists.
    std::vector<EntryRow*> rows() const;
    // The rows made so far, in the order shown (the rows in view among them).
    std::vector<EntryRow*> madeRows() const;
    // "無効" and its count, shown only with switched-off entries.
    bool showsDisabledSection() const;
    std::string disabledCount() const;

    QSize minimumSizeHint() const override;

private:
    void refresh();
    QWidget* makeRow(std::size_t index);
    // The entry shown at a row; none for the section's heading.
    const LaunchEntry* entryAt(std::size_t index) const;

    PaneServices s_;
    std::vector<SortButton*> sortButtons_;
    LazyRows* lazy_;
    std::vector<LaunchEntry> shown_;   // the enabled ones, then the switched-off ones
    std::size_t onCount_ = 0;
    std::string disabledCount_;
    std::vector<Subscription> watches_;
};

} // namespace varnok
