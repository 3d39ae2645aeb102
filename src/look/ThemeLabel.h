#pragma once
// A label in one type style and one theme colour that follows the shown look. A wrapping label of
// plain text breaks Japanese by phrase (PhraseBreaks) and asks for the width its text needs on one
// line before a neighbour stretches; its text stays as given, up to its shown part (look/ShownText).
// Selectable text breaks by phrase too, and what is copied from it is the text as given.

#include "base/Subscription.h"
#include "look/Theme.h"

#include <QFont>
#include <QLabel>

#include <string>

namespace varnok {

class ThemeLabel : public QLabel {
    // So that a search among a window's children for themed labels finds them and no other label.
    Q_OBJECT

public:
    ThemeLabel(const std::string& text, QFont font, ColorPair color, QWidget* parent = nullptr);

    // Outside text is kept by its shown part only (look/ShownText).
    void setText(const QString& text);
    void setText(const std::string& text);
    void setText(const char* text) { setText(std::string(text)); }
    std::string text() const { return shownSource().toStdString(); }
    // Selection by mouse (and keyboard) of wrapped plain text that keeps its phrase breaks.
    void setSelectable(Qt::TextInteractionFlags flags);
    // Lines of like length when the text wraps, so that no short word stands alone on the last.
    void setBalanced(bool balanced);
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
    void keyPressEvent(QKeyEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void applyColor();
    // The text as given: a selectable label holds it joined.
    QString shownSource() const;
    void setShown(const QString& text);
    QString selectionAsGiven() const;
    // The narrowest width at which the text takes as many lines as at this one.
    double balancedWidth(double width) const;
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
    bool selectable_ = false;
    QString given_;                 // a selectable label's text, without joiners
    bool balanced_ = false;
    mutable double balancedFor_ = -1, balancedWidth_ = 0;
    // The heights last asked for: a layout asks for a few widths over and over.
    struct Height {
        int width = -1, height = 0;
    };
    mutable Height heights_[3];
    mutable int nextHeight_ = 0;
};

} // namespace varnok
