#pragma once
// The picker's content: the filter field over the list of shown entries on the left, the preview
// of the current entry on the right and the key hints below. Rows are painted only where they are
// in view, whatever the number shown; each row stands for its entry's id. The arrows move the
// selection, return picks the current entry and esc closes; ⌘C is the panel's.

#include "base/Subscription.h"
#include "clipboard/ClipItem.h"
#include "platform/Events.h"

#include <QLineEdit>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

class QLabel;
class QScrollArea;

namespace varnok {

class ClipboardHistory;
class ClipboardPreview;
class ClipboardRows;
class ClipboardState;
class ThemeLabel;

class ClipboardListView : public QWidget {
public:
    static constexpr int listWidth = 340;

    ClipboardListView(ClipboardState& state, ClipboardHistory& history, std::function<void(const ClipItem&)> pick,
                      std::function<void()> close, std::function<TimePoint()> now, QWidget* parent = nullptr);
    ~ClipboardListView() override;

    // The arrows, return and esc; typing goes to the filter.
    void handleKey(const platform::Event& event);
    // A click in the view's coordinates (the simulated desktop's).
    void clickAt(QPoint at, bool twice);

    QLineEdit* field() const { return field_; }
    ClipboardRows* rows() const { return rows_; }
    ClipboardPreview* preview() const { return preview_; }
    std::string countText() const;
    // The text shown in place of the rows, or empty.
    std::string emptyText() const;
    // Where the list is scrolled to.
    int scrolled() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void refresh();
    void scrollToSelected();

    ClipboardState& state_;
    ClipboardHistory& history_;
    std::function<void(const ClipItem&)> pick_;
    std::function<void()> close_;
    QLineEdit* field_;
    ThemeLabel* count_;
    QScrollArea* scroll_;
    ClipboardRows* rows_;
    ClipboardPreview* preview_;
    std::vector<Subscription> watches_;
};

// The rows of the shown entries, painted where they are in view.
class ClipboardRows : public QWidget {
public:
    static constexpr int rowHeight = 30;
    static constexpr int padding = 6;

    ClipboardRows(std::function<TimePoint()> now, QWidget* parent = nullptr);
    // The entries of items at the positions shown, kept without a copy.
    void setRows(std::shared_ptr<const std::vector<ClipItem>> items, std::vector<std::size_t> shown,
                 std::optional<Uuid> current, std::string empty);
    std::size_t count() const { return shown_.size(); }
    // The row's rectangle; none for an id not shown.
    std::optional<QRect> rowRect(const Uuid& id) const;
    std::optional<ClipItem> itemAt(QPoint at) const;
    int rowsPainted() const { return painted_; }

    std::function<void(const ClipItem&)> onClick;
    std::function<void(const ClipItem&)> onDoubleClick;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    const ClipItem& item(std::size_t row) const { return (*items_)[shown_[row]]; }

    std::function<TimePoint()> now_;
    std::shared_ptr<const std::vector<ClipItem>> items_;
    std::vector<std::size_t> shown_;
    std::optional<Uuid> current_;
    std::string empty_;
    int painted_ = 0;
    // The rows' time texts, for the day they were made on.
    std::string timesDay_;
    std::unordered_map<Uuid, std::pair<TimePoint, QString>> times_;
};

} // namespace varnok
