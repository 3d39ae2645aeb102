#pragma once
// What the editor sheets share: a window-modal dialog on the page's ground, a title, a scrolling
// column of labelled rows, and a bar with delete at the left and cancel and save at the right.

#include <QMargins>
#include <QSize>

#include <functional>
#include <string>

class QDialog;
class QKeyEvent;
class QLineEdit;
class QVBoxLayout;
class QWidget;

namespace varnok {

class ActionButton;
class ThemeLabel;

namespace sheet {

// A dialog made a sheet of its parent's window: window-modal to it, titled as it is, with a title
// bar that offers close only (no minimise, no maximise); Qt and the window manager center it over
// that window. Every sheet of the program goes through this.
void makeSheet(QDialog& sheet);

// The sheet's column, with nothing in it yet (makeSheet, a fixed size, the page's ground).
QVBoxLayout* frame(QDialog& sheet, QSize size);

ThemeLabel* title(QVBoxLayout& column, QWidget& sheet, const std::string& text, QMargins margins);

// The rows' layout; its parent widget is the scrolled content that rows belong to.
QVBoxLayout* scrollingRows(QVBoxLayout& column, QWidget& sheet, int spacing);

struct BarLook {
    int margin = 16;
    int spacing = 8;
};

struct Buttons {
    ActionButton* remove = nullptr;
    ActionButton* cancel = nullptr;
    ActionButton* save = nullptr;
};

Buttons buttonBar(QVBoxLayout& column, QWidget& sheet, BarLook look, const std::string& deleteTitle,
                  std::function<void()> onDelete, std::function<void()> onCancel, std::function<void()> onSave);

struct FieldLook {
    int labelWidth = 96;
    int labelTop = 4; // lines the label up with the first line of its content
    bool labelWraps = false;
};

// Escape cancels (reject) and Return or Enter saves, as a sheet's cancel and default buttons do;
// false for any other key, which the sheet then handles as usual.
bool cancelOrSave(QDialog& sheet, const QKeyEvent& event, const std::function<void()>& save);

// The small sheets' column (a name, a choice): makeSheet, a fixed width, 24 points of margin, 16
// between rows, as tall as what it holds.
QVBoxLayout* smallColumn(QDialog& sheet, int width);

// A one-line field of a small sheet: body type, its prompt faint, the column's width.
QLineEdit* lineField(QWidget& sheet, int width, const std::string& prompt, const std::string& accessibleName);

// Cancel and save at the right of a small sheet's column.
Buttons cancelAndSave(QVBoxLayout& column, QWidget& sheet, std::function<void()> onCancel, std::function<void()> onSave);

// A row of a label at the left and its content, which keeps its own width when it cannot grow.
QWidget* field(const std::string& label, QWidget* content, FieldLook look, ThemeLabel** labelOut = nullptr);

} // namespace sheet

} // namespace varnok
