#pragma once
// The small pieces the step views share: icons and placeholders that follow the shown look, notes,
// and setting a control only when its value differs.

#include "look/MIcon.h"
#include "look/Theme.h"

#include <QLineEdit>
#include <QPlainTextEdit>

#include <functional>
#include <memory>
#include <string>

class QMimeData;

namespace varnok {

class ThemeLabel;

class ThemedIcon : public MIcon {
public:
    ThemedIcon(std::string name, double size, bool fill, ColorPair color, QWidget* parent = nullptr);
    void setTint(ColorPair color);

private:
    ColorPair color_;
    Subscription themed_;
};

ThemeLabel* stepNote(const std::string& text, QWidget* parent);
// A single-line field with a faint placeholder that is also its accessible name.
QLineEdit* stepLine(const std::string& placeholder, QWidget* parent);
void faintPlaceholder(QWidget* field);
void setText(QLineEdit* field, const std::string& text);
void setText(QPlainTextEdit* field, const std::string& text);
// The text of a name from a macro in a menu item or a check box: "&" stands for itself.
QString literalMnemonic(const std::string& name);

// Sees every drag that a step view starts, before the platform takes it (tests).
using DragHook = std::function<void(const QMimeData&)>;
void setDragHook(DragHook hook);
// Starts the drag of a text payload from source, with a small face of the kind.
void startStepDrag(QWidget* source, const std::string& payload, const std::string& icon, const std::string& label);

} // namespace varnok
