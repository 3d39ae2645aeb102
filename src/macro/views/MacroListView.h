#pragma once
// The macro list's column as one painted widget. Its rows are plain records kept by the list (by
// macro id, draft file and group); showing, hiding or reordering them only moves numbers, and a
// row whose face changed is drawn again alone. Only the rows in view are painted, and only those
// and a screen around them measured, so a search over ten thousand macros costs one pass over
// their heights. Texts are drawn as plain text.

#include "look/Theme.h"

#include <QMargins>
#include <QRect>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class QAccessibleInterface;
class QScrollArea;

namespace varnok {

class MacroListView;

class MacroListRow {
public:
    // caption: a line of small text; header: a group's caption with its icon buttons; slot: a
    // widget of the view's own placed in the column.
    enum class Kind { caption, header, draft, macro, trash, slot };
    enum class Ground { none, soft, surface };
    struct Face {
        std::string title;
        ColorPair titleColor = Theme::ink;
        bool bold = false;
        std::string leadIcon;      // before the title, empty for none
        ColorPair leadColor = Theme::sub;
        std::string icon;          // after the spacer, empty for none
        ColorPair iconColor = Theme::sub;
        bool iconFill = false;
        std::string iconLabel;     // its accessibility label
        std::string key;           // the key cap, empty for none
        std::string count;         // the number at the end, empty for none
        Ground ground = Ground::none;
        bool operator==(const Face&) const = default;
    };
    struct Button {
        std::string icon;
        std::string help;
        std::string label;   // accessibility
        std::function<void()> action;
    };

    Kind kind() const { return kind_; }
    const Face& face() const { return face_; }
    bool isHidden() const { return hidden_; }
    // Faces set that differed: a row a step edit did not touch keeps its count.
    int facesSet() const { return facesSet_; }
    const std::vector<Button>& buttons() const { return buttons_; }
    // In the view's coordinates; empty while hidden.
    QRect geometry() const;
    QRect buttonRect(std::size_t index) const;
    std::function<void()> onClick;
    std::function<void(const QPoint& global)> onMenu;

private:
    friend class MacroListView;
    MacroListRow(MacroListView& view, Kind kind) : view_(view), kind_(kind) {}
    int measure(int width) const;
    // The height without laying its title out: the one measured last, at whatever width, or one
    // line for a title not measured yet.
    int guess(int width, int oneLine) const;

    MacroListView& view_;
    Kind kind_;
    Face face_;
    QMargins pad_;
    std::vector<Button> buttons_;
    QWidget* widget_ = nullptr;   // a slot's
    int gapBefore_ = 0;           // fixed room above, whatever is shown before
    bool hidden_ = true;
    int facesSet_ = 0;
    int top_ = 0;
    mutable int height_ = 0;
    mutable int measuredWidth_ = -1;
    // The title on one line, measured once per title and weight: at any width it fits in, the
    // height is this one's, with no text laid out again. Width -1: not measured yet.
    mutable int titleWidth_ = -1;
    mutable int titleHeight_ = 0;
    int accessibleId_ = 0;
};

class MacroListView : public QWidget {
public:
    using Row = MacroListRow;
    explicit MacroListView(QWidget* parent = nullptr);
    ~MacroListView() override;

    Row* add(Row::Kind kind);
    Row* addSlot(QWidget* widget);
    void remove(Row* row);
    // A header's buttons and a caption's padding, given once.
    void setButtons(Row* row, std::vector<Row::Button> buttons);
    void setPad(Row* row, QMargins pad);
    // Room above the row that the column's spacing does not give.
    void setGapBefore(Row* row, int gap);

    // Draws again only when the face changed.
    void setFace(Row* row, const Row::Face& face);
    void setHidden(Row* row, bool hidden);
    // Every row, shown or not, top to bottom; true when it differs from the order before.
    bool setOrder(std::vector<Row*> order);
    const std::vector<Row*>& order() const { return order_; }
    // The shown rows top to bottom.
    const std::vector<Row*>& shown() const;
    Row* rowAt(QPoint at) const;
    // The row the keyboard moves from: the highlighted one.
    void setCurrent(Row* row) { current_ = row; }
    // A slot's widget changed its height.
    void remeasure(Row* row);
    // Places the rows after a batch of changes; draws only what moved.
    void relayout();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

    static constexpr int margin = 12, spacing = 4;

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    friend class MacroListRow;
    friend class MacroListAccessible;
    // Places the shown rows for the width; the total height. Only the rows in the scroll area's
    // view and a screen around it are measured; the others keep the height they had, a title not
    // measured yet one line, until scrolled to.
    int lay(int width) const;
    // The band of this view's coordinates whose rows are measured; all of it outside a scroll area.
    std::pair<int, int> measuredBand() const;
    // The scroll area's view moved or grew: rows not measured may have come into it.
    void viewMoved();
    void follow();
    void paintRow(class QPainter& painter, const Row& row) const;
    std::optional<std::size_t> buttonAt(const Row& row, QPoint at) const;
    void step(int by);

    std::vector<std::unique_ptr<Row>> rows_;
    std::vector<Row*> order_;
    mutable std::vector<Row*> shown_;
    mutable bool shownDirty_ = true;
    mutable int laidWidth_ = -1;
    mutable int total_ = 2 * margin;
    mutable bool layoutDirty_ = true;
    mutable int laidSerial_ = 0;
    int placedSerial_ = -1;
    int placedTotal_ = -1;
    Row* pressed_ = nullptr;
    std::optional<std::size_t> pressedButton_;
    Row* current_ = nullptr;
    bool focusShown_ = false;   // reached by the keyboard: the current row wears the ring
    QScrollArea* followed_ = nullptr;
    mutable int oneLine_ = 0;   // a row of one line, as rows not measured count
};

} // namespace varnok
