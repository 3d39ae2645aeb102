#pragma once
// The small pieces of the macro page: a plain label, an icon button and a key cap. Every text they
// draw is plain text.

#include "look/Theme.h"

#include <QAbstractButton>
#include <QWidget>

#include <functional>
#include <optional>
#include <string>

class QLabel;

namespace varnok {

class ThemeLabel;

// A label that never reads its text as markup: names and messages come from files and tools.
ThemeLabel* plainLabel(const std::string& text, QFont font, ColorPair color, QWidget* parent, bool wrap = false);

class PaneIconButton : public QAbstractButton {
public:
    PaneIconButton(std::string icon, double size, std::string help, std::string label, std::function<void()> action,
               QWidget* parent = nullptr, QSize box = {24, 22});
    QSize sizeHint() const override { return box_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::string icon_;
    double size_;
    QSize box_;
};

// A key as a cap: "⌃⌥ M".
class MacroKeyCap : public QWidget {
public:
    explicit MacroKeyCap(const std::string& text, QWidget* parent = nullptr);
    void setText(const std::string& text);
    const std::string& text() const { return text_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }
    static void paintCap(class QPainter& painter, const QRectF& rect, const QString& text, const QFont& font);
    static QFont capFont();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::string text_;
};

} // namespace varnok
