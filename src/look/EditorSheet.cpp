/*
 * Free functions that assemble a sheet from parts, with the Qt parent tree owning what they
 * create. A large sheet starts with frame, then adds title, scrollingRows and buttonBar to the
 * returned column from top to bottom. A small one starts with smallColumn and takes lineField and
 * cancelAndSave. Both starts call makeSheet and install the dialog's layout, so a dialog takes one
 * of them, once.
 */
#include "look/EditorSheet.h"

#include "base/L10n.h"
#include "look/ActionButton.h"
#include "look/FocusRing.h"
#include "look/PlainScroll.h"
#include "look/Theme.h"
#include "look/ThemeLabel.h"
#include "look/UIType.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QVBoxLayout>

namespace varnok::sheet {

namespace {

// Reads the surface colour at each paint, so a changed theme shows with the next repaint.
class ButtonBar : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), Theme::surface.now());
    }
};

} // namespace

void makeSheet(QDialog& sheet) {
    // Must be read before the flags change, because afterwards the dialog is hidden in either
    // case.
    const bool shown = sheet.isVisible();
    // CustomizeWindowHint drops the default title bar hints, so only those listed here apply.
    sheet.setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    sheet.setWindowModality(Qt::WindowModal);
    // The title is copied once and does not follow later changes of the parent's title; without a
    // parent the dialog keeps its own.
    if (QWidget* parent = sheet.parentWidget()) sheet.setWindowTitle(parent->window()->windowTitle());
    if (shown) sheet.show();   // setting the flags hides a window
}

QVBoxLayout* frame(QDialog& sheet, QSize size) {
    makeSheet(sheet);
    sheet.setFixedSize(size);
    sheet.setAutoFillBackground(true);
    QPalette pal = sheet.palette();
    // The ground colour is taken at this moment and stays in the palette until someone sets it
    // again.
    pal.setColor(QPalette::Window, Theme::ground.now());
    sheet.setPalette(pal);
    auto* column = new QVBoxLayout(&sheet);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    return column;
}

ThemeLabel* title(QVBoxLayout& column, QWidget& sheet, const std::string& text, QMargins margins) {
    auto* label = new ThemeLabel(text, UIType::title(), Theme::ink, &sheet);
    auto* head = new QVBoxLayout;
    head->setContentsMargins(margins);
    head->addWidget(label);
    column.addLayout(head);
    return label;
}

QVBoxLayout* scrollingRows(QVBoxLayout& column, QWidget& sheet, int spacing) {
    auto* scroll = plainScrollArea(&sheet, Qt::ScrollBarAlwaysOn);
    auto* inner = new QWidget;
    auto* rows = new QVBoxLayout(inner);
    rows->setContentsMargins(24, 0, 24, 16);
    rows->setSpacing(spacing);
    // The rows' layout is already on the inner widget here, as a scroll area needs it to be; from
    // now on the area owns that widget.
    scroll->setWidget(inner);
    // The stretch gives the rows all the height that the title and the bar leave over.
    column.addWidget(scroll, 1);
    return rows;
}

Buttons buttonBar(QVBoxLayout& column, QWidget& sheet, BarLook look, const std::string& deleteTitle,
                  std::function<void()> onDelete, std::function<void()> onCancel, std::function<void()> onSave) {
    auto* bar = new ButtonBar(&sheet);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(look.margin, look.margin, look.margin, look.margin);
    row->setSpacing(look.spacing);
    Buttons buttons;
    buttons.remove = new ActionButton(deleteTitle, ActionKind::stop, std::move(onDelete), bar);
    row->addWidget(buttons.remove);
    // The stretch takes the free width, which pushes delete to the left edge and the other two to
    // the right.
    row->addStretch(1);
    buttons.cancel = new ActionButton(L("キャンセル"), ActionKind::sub, std::move(onCancel), bar);
    row->addWidget(buttons.cancel);
    buttons.save = new ActionButton(L("保存"), ActionKind::primary, std::move(onSave), bar);
    row->addWidget(buttons.save);
    column.addWidget(bar);
    return buttons;
}

QVBoxLayout* smallColumn(QDialog& sheet, int width) {
    makeSheet(sheet);
    sheet.setFixedWidth(width);
    auto* column = new QVBoxLayout(&sheet);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(16);
    // The layout keeps the dialog at its size hint, so the sheet grows and shrinks as rows are
    // added, shown or hidden.
    column->setSizeConstraint(QLayout::SetFixedSize);
    return column;
}

QLineEdit* lineField(QWidget& sheet, int width, const std::string& prompt, const std::string& accessibleName) {
    auto* field = new QLineEdit(&sheet);
    field->setFont(UIType::body());
    field->setPlaceholderText(QString::fromStdString(prompt));
    field->setAccessibleName(QString::fromStdString(accessibleName));
    QPalette pal = field->palette();
    QColor faint = Theme::ink.now();
    faint.setAlphaF(0.3);
    pal.setColor(QPalette::PlaceholderText, faint);
    field->setPalette(pal);
    // Takes off the column's two side margins of 24: for a sheet 360 wide the field is 312. The
    // width passed must be the one given to smallColumn.
    field->setFixedWidth(width - 48);
    inputFocusRing(field);
    return field;
}

Buttons cancelAndSave(QVBoxLayout& column, QWidget& sheet, std::function<void()> onCancel, std::function<void()> onSave) {
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    row->addStretch(1);
    // The remove member stays null here, as this row has no delete button.
    Buttons buttons;
    buttons.cancel = new ActionButton(L("キャンセル"), ActionKind::sub, std::move(onCancel), &sheet);
    row->addWidget(buttons.cancel);
    buttons.save = new ActionButton(L("保存"), ActionKind::primary, std::move(onSave), &sheet);
    row->addWidget(buttons.save);
    column.addLayout(row);
    return buttons;
}

// Looks at the key alone, so Return saves with modifiers held too. Key_Enter is the one on the
// keypad.
bool cancelOrSave(QDialog& sheet, const QKeyEvent& event, const std::function<void()>& save) {
    switch (event.key()) {
    case Qt::Key_Escape: sheet.reject(); return true;
    case Qt::Key_Return:
    case Qt::Key_Enter: save(); return true;
    default: return false;
    }
}

// The row is created under the content's present parent and then adopts the content, so the
// content should already belong to the widget that is to hold the row. The caller still has to add
// the returned row to a layout.
QWidget* field(const std::string& label, QWidget* content, FieldLook look, ThemeLabel** labelOut) {
    auto* row = new QWidget(content->parentWidget());
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(16);
    auto* l = new ThemeLabel(label, UIType::note(), Theme::sub, row);
    l->setFixedWidth(look.labelWidth);
    l->setWordWrap(look.labelWraps);
    l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    l->setContentsMargins(0, look.labelTop, 0, 0);
    line->addWidget(l, 0, Qt::AlignTop);
    content->setParent(row);
    // Fixed and Maximum policies lack the grow flag, while Preferred, Minimum and Expanding have
    // it. Content without it gets no stretch, and the empty stretch after it takes the spare
    // width, so it stays next to its label.
    const bool fixed = !(content->sizePolicy().horizontalPolicy() & QSizePolicy::GrowFlag);
    line->addWidget(content, fixed ? 0 : 1);
    if (fixed) line->addStretch(1);
    if (labelOut) *labelOut = l;
    return row;
}

} // namespace varnok::sheet
