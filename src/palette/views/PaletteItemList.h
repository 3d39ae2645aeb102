#pragma once
// The middle column of the palette page for the selected palette: the head (its name, the keys that
// open it, the key button and the "編集" menu, on one row or two lines as the width allows), then its
// items, one row each, in the full or the compact arrangement, edited by the pencil, a double click
// or the context menu and reordered by dragging; an empty palette shows a short text instead. It
// keeps nothing of its own: it asks the page and the model.

#include "palette/KeyPalette.h"

#include <QWidget>

#include <optional>
#include <string>
#include <vector>

class QMenu;
class QScrollArea;
class QVBoxLayout;

namespace varnok {

class ActionButton;
class PalettePane;
class PaletteItemRow;
class ThemeLabel;

// The head's two halves, side by side when both fit at their ideal widths, else one above the other;
// narrower than the buttons side by side, the buttons too stand one above the other.
class PaletteListHead : public QWidget {
public:
    static constexpr int sideInset = 20, topInset = 12, gap = 8, lineGap = 8, buttonGap = 12;

    PaletteListHead(QWidget* title, QWidget* buttons, QWidget* parent = nullptr);
    bool twoLines() const { return twoLines_; }
    bool buttonsStacked() const { return stacked_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    bool fitsOneRow(int width) const;
    bool fitsButtonRow(int width) const;
    QSize buttonRow() const;
    QSize buttonsSize(int width) const;
    void place();

    QWidget* title_;
    QWidget* buttons_;
    bool twoLines_ = false;
    bool stacked_ = false;
};

class PaletteItemList : public QWidget {
public:
    static constexpr const char* dragFormat = "application/x-varnok-palette-item";

    PaletteItemList(PalettePane& pane, QWidget* parent = nullptr);

    // Rebuilds the column for the palette's value now.
    void showPalette(const KeyPalette& palette);
    const KeyPalette& palette() const { return palette_; }

    PaletteListHead* head() const { return head_; }
    std::string headKeys() const;          // the key cap's text, or "出すキーがありません"
    bool headWarns() const;
    ActionButton* keyButton() const { return keyButton_; }
    ActionButton* editMenuButton() const { return menuButton_; }
    void fillHeadMenu(QMenu& menu);
    ThemeLabel* emptyText() const { return emptyText_; }
    ThemeLabel* hint() const { return hint_; }
    QScrollArea* list() const { return scroll_; }
    const std::vector<PaletteItemRow*>& rows() const { return rows_; }

    // Where a drop at a point of the rows' area lands: before the row whose middle lies below it,
    // at the end below the last.
    std::size_t destinationAt(QPoint inRows) const;
    // A row dragged from `source` and dropped at the point.
    void dropped(std::size_t source, QPoint inRows);
    QWidget* rowsArea() const { return rowsArea_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void clear();

    PalettePane& pane_;
    KeyPalette palette_;
    QVBoxLayout* column_;
    PaletteListHead* head_ = nullptr;
    ThemeLabel* keys_ = nullptr;
    bool warns_ = false;
    ActionButton* keyButton_ = nullptr;
    ActionButton* menuButton_ = nullptr;
    ThemeLabel* emptyText_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QWidget* rowsArea_ = nullptr;
    ThemeLabel* hint_ = nullptr;
    std::vector<QWidget*> parts_;
    std::vector<PaletteItemRow*> rows_;
};

class PaletteItemRow : public QWidget {
public:
    static constexpr int sideInset = 20;
    static constexpr int titleWidth = 260, kindWidth = 80, summaryMin = 120, spacing = 12, flexMin = 8;

    PaletteItemRow(PalettePane& pane, const PaletteItem& item, const KeyPalette& palette, std::size_t index,
                   QWidget* parent = nullptr);

    const PaletteItem& item() const { return item_; }
    bool isHeader() const { return item_.kind == PaletteItem::Kind::header; }
    bool compact() const { return compact_; }
    // The header's caption, or the title.
    std::string titleText() const;
    ActionButton* editButton() const { return edit_; }
    // The vertical insets of the row's content.
    int verticalInset() const { return isHeader() ? 2 : 4; }
    void fillMenu(QMenu& menu);
    void openEditor();
    // The width the full arrangement asks for.
    int fullWidth() const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void arrange(int width);

    PalettePane& pane_;
    PaletteItem item_;
    KeyPalette palette_;
    std::size_t index_;
    bool compact_ = false;
    QWidget* full_ = nullptr;
    QWidget* short_ = nullptr;
    ThemeLabel* caption_ = nullptr;
    ActionButton* edit_;
    QPoint pressedAt_;
    bool pressed_ = false;
};

} // namespace varnok
