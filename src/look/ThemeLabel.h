#pragma once
// A label in one type style and one theme colour that follows the shown look. A wrapping label of
// plain text breaks Japanese by phrase (PhraseBreaks) and asks for the width its text needs on one
// line before a neighbour stretches; its text stays as given, up to its shown part (look/ShownText).

#include "base/Subscription.h"
#include "look/Theme.h"

#include <QFont>
#include <QLabel>

#include <string>

namespace varnok {

class ThemeLabel : public QLabel {
public:
    ThemeLabel(const std::string& text, QFont font, ColorPair color, QWidget* parent = nullptr);

    // Outside text is kept by its shown part only (look/ShownText).
    void setText(const QString& text);
    void setText(const std::string& text);
    void setText(const char* text) { setText(std::string(text)); }
    std::string text() const { return QLabel::text().toStdString(); }
    void setColor(ColorPair color);
    ColorPair color() const { return color_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    // The lines as laid out at a width of the text's own (without margins), for tests.
    QStringList linesAt(double width) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void applyColor();
    // Laid out by phrase: wrapping plain text that nobody selects.
    bool phrased() const;
    // The joined text for the current text and font, made again only when either changed.
    void prepare() const;
    QSizeF laidOut(double width, QStringList* lines = nullptr, class QPainter* painter = nullptr,
                   QPointF at = {}) const;

    ColorPair color_;
    Subscription themed_;
    mutable QString source_;
    mutable QString joined_;
    mutable bool prepared_ = false;
    mutable double natural_ = 0, narrowest_ = 0;
    mutable bool oneLine_ = true;   // no line break of its own
    // The heights last asked for: a layout asks for a few widths over and over.
    struct Height {
        int width = -1, height = 0;
    };
    mutable Height heights_[3];
    mutable int nextHeight_ = 0;
};

} // namespace varnok
