#pragma once
// The field that takes the text of the text tool: Return keeps it, Escape drops it, and command
// keys stay with the field.

#include <QColor>
#include <QLineEdit>

#include <functional>

namespace varnok {

class DrawTextField : public QLineEdit {
public:
    DrawTextField(double textSize, QColor color, QWidget* parent);

    std::function<void()> onReturn;
    std::function<void()> onEscape;

    QColor textColor() const { return color_; }
    void setTextColor(QColor color);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void restyle();
    QColor color_;
};

} // namespace varnok
