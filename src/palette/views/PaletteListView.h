#pragma once
// What the palette panel shows: a title strip (the drag handle, the name, the pin and the close
// control), the palette's rows (headers as captions or thin lines), the detail column with the
// current item's content when the palette shows it, and the key hints. The view only shows a
// PaletteState and changes it through its cells: a moved pointer over a row selects it, a click
// picks it, the pin toggles. Keys are the panel's, not the view's.

#include "base/Subscription.h"
#include "palette/PaletteState.h"
#include "palette/PaletteWidths.h"

#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QLabel;
class QScrollArea;

namespace varnok {

class MIcon;
class PaletteDetailView;
class PaletteRows;
class ThemeLabel;

// The strip a borderless panel is dragged by: a press moves the window with the pointer.
class WindowDragArea : public QWidget {
public:
    explicit WindowDragArea(QWidget* parent = nullptr);

protected:
    void mousePressEvent(QMouseEvent* event) override;
};

class PaletteListView : public QWidget {
public:
    static constexpr int listWidth = PaletteWidths::list;
    static constexpr int detailWidth = PaletteWidths::detail;
    static constexpr int cornerRadius = 10;
    static int widthFor(bool detail) { return PaletteWidths::width(detail); }

    struct Options {
        std::function<void(const PaletteItem&)> pick;
        // None: the content's natural height.
        std::optional<int> height;
        bool dragsWindow = false;
        // None: the palette decides.
        std::optional<bool> detail;
        // Where the pointer stands on the screen, for the hover.
        std::function<platform::Point()> pointer;
    };

    PaletteListView(PaletteState& state, Options options, QWidget* parent = nullptr);
    ~PaletteListView() override;

    bool showsDetail() const { return showsDetail_; }
    // The content's natural height.
    int naturalHeight() const;
    // Fixes the height (the item list scrolls inside it) or frees it again.
    void setPaletteHeight(std::optional<int> height);

    // The simulated desktop's pointer, in the view's coordinates: a press picks the row under it
    // or hits the pin or close control; a move is a hover. True when the press fell on the strips
    // that drag the window.
    bool pressAt(QPoint at);
    void hoverAt(QPoint at, platform::Point global);

    PaletteRows* rows() const { return rows_; }
    PaletteDetailView* detailView() const { return detail_; }
    std::string hint() const;
    std::string pinTip() const;
    QWidget* pinButton() const { return pin_; }
    QWidget* titleStrip() const { return strip_; }
    QWidget* hintLine() const { return hintLine_; }
    int scrolled() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void refresh();
    void scrollToSelected();

    PaletteState& state_;
    Options options_;
    bool showsDetail_ = false;
    QWidget* strip_ = nullptr;
    QWidget* pin_ = nullptr;
    MIcon* pinIcon_ = nullptr;
    QWidget* close_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    PaletteRows* rows_ = nullptr;
    PaletteDetailView* detail_ = nullptr;
    QWidget* hintLine_ = nullptr;
    ThemeLabel* hint_ = nullptr;
    QWidget* border_ = nullptr;
    std::vector<Subscription> watches_;
};

// The rows of every item in palette order, painted by the list.
class PaletteRows : public QWidget {
public:
    PaletteRows(PaletteState& state, QWidget* parent = nullptr);

    struct Row {
        const PaletteItem* item;
        QRect rect;
    };
    const std::vector<Row>& layoutRows() const { return rows_; }
    std::optional<QRect> rowRect(const Uuid& id) const;
    // The item of a row that can be picked (never a header).
    const PaletteItem* itemAt(QPoint at) const;
    QSize sizeHint() const override;

    std::function<void(const PaletteItem&)> onClick;
    std::function<void(const PaletteItem&, QPoint global)> onHover;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    void layoutAll();

    PaletteState& state_;
    std::vector<Row> rows_;
    int height_ = 0;
    std::optional<Uuid> hovered_;
};

// The current item's content: a text as stored, an open item's targets a line each, the sentence
// of a macro item.
class PaletteDetailView : public QWidget {
public:
    PaletteDetailView(PaletteState& state, QWidget* parent = nullptr);
    std::string preview() const;
    void refresh();

private:
    PaletteState& state_;
    QLabel* text_;
};

} // namespace varnok
