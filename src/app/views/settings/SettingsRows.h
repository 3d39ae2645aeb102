#pragma once
// What every settings page is built from: the labelled row with its right-aligned 130-point
// label column, wrapping notes, warning lines, icons and rules that follow the shown look.

#include "base/Subscription.h"
#include "look/MIcon.h"
#include "look/Stacks.h"
#include "look/Theme.h"
#include "look/ThemeLabel.h"

#include <QBoxLayout>
#include <QWidget>

#include <string>

namespace varnok {

inline constexpr int kSettingsLabelWidth = 130;

// A glyph of the icon font in a theme colour.
class ThemeIcon : public MIcon {
public:
    ThemeIcon(const std::string& name, double size, bool fill, ColorPair color, QWidget* parent = nullptr);
    void setColor(ColorPair color);
    ColorPair color() const { return color_; }

private:
    ColorPair color_;
    Subscription themed_;
};

// A flat area in one theme colour: the 1-point rules and the rounded cards behind lists.
class ThemeFill : public QWidget {
public:
    ThemeFill(ColorPair color, double radius = 0, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ColorPair color_;
    double radius_;
    Subscription themed_;
};

// A horizontal line 1 point high, indented from the leading edge.
QWidget* makeDivider(int indent = 0);

// A note: the note font in a colour, wrapping onto as many lines as it needs.
ThemeLabel* makeNote(const std::string& text, ColorPair color = Theme::sub);

// The warning glyph (16, filled) and a wrapping note-font text, both in the warning colour.
class WarningLine : public QWidget {
public:
    explicit WarningLine(const std::string& text, QWidget* parent = nullptr);
    ThemeLabel* label() const { return label_; }

private:
    ThemeLabel* label_;
};

// The labelled row: the label right-aligned in its column, then the content. firstLineTop lowers the
// label onto the first text line of a content that starts with a framed control (a face or button).
class SettingsRow : public QWidget {
public:
    // Every row carries this object name, so that a page's rows can be found.
    static constexpr const char* rowName = "settingsRow";

    static constexpr int framedTop = 6;

    SettingsRow(const std::string& label, QWidget* content, int firstLineTop = 0, QWidget* parent = nullptr);
    std::string label() const { return label_->text(); }
    const ThemeLabel* labelView() const { return label_; }
    QWidget* content() const { return content_; }

private:
    ThemeLabel* label_;
    QWidget* content_;
};

// A widget holding a layout, for building row contents.
QWidget* wrap(QLayout* layout);

} // namespace varnok
