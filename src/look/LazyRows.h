#pragma once
// A column of rows inside a scroll area that makes only the rows in view and a screen around them,
// so that a list of ten thousand costs what its visible rows cost. Each row keeps its own height; a
// row not made yet counts as tall as the rows measured so far. A row made again for the same key
// stays the same widget and is told its new value; rows far out of view are let go again. It may
// also lie among other widgets inside a scroll area's widget, such as a section of a page.

#include <QMargins>
#include <QWidget>

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

class QScrollArea;

namespace varnok {

class LazyRows : public QWidget {
public:
    struct Rows {
        std::size_t count = 0;
        // The same key gives the same widget across setRows.
        std::function<std::string(std::size_t)> key;
        std::function<QWidget*(std::size_t)> make;
        // A kept row shows the value now at its index; may be empty.
        std::function<void(std::size_t, QWidget*)> update;
    };

    // Becomes the scroll area's widget.
    explicit LazyRows(QScrollArea& scroll);
    // A part of a scroll area's widget: the view is that of the scroll area it is shown in, looked
    // for when shown; outside any scroll area every row is in view once shown.
    explicit LazyRows(QWidget* parent = nullptr);

    void setMargins(QMargins margins);
    // Between two rows.
    void setSpacing(int spacing);
    void setRows(Rows rows);
    std::size_t count() const { return rows_.count; }
    // The row at index, made now when it is not.
    QWidget* row(std::size_t index);
    // None while the row is not made.
    QWidget* madeRow(std::size_t index) const;
    std::size_t madeCount() const;
    // The top of the row in this widget's coordinates, made or not.
    int rowTop(std::size_t index) const;
    // Scrolls so that the row is in view and returns it.
    QWidget* showRow(std::size_t index);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

private:
    QWidget* makeAt(std::size_t index);
    int measure(QWidget* row) const;
    int heightAt(std::size_t index) const;
    void arrange();
    void letGoFarRows(std::size_t first, std::size_t last);
    void follow(QScrollArea* scroll);
    void findScroll();
    bool ownsScroll() const;

    QScrollArea* scroll_ = nullptr;
    bool nested_ = false;
    QObject* watch_ = nullptr;   // of the followed scroll area's viewport
    QMargins margins_;
    int spacing_ = 0;
    Rows rows_;
    std::vector<QWidget*> made_;
    std::vector<std::string> keys_;   // of the made rows
    std::vector<int> heights_;   // 0 while not made
    std::vector<int> tops_;
    int estimate_ = 40;
    int total_ = 0;
    bool arranging_ = false;
    bool again_ = false;
};

} // namespace varnok
