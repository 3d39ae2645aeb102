#pragma once
// The small pieces of the macro page: a row that draws itself (title, an icon, a key cap and a
// number, on a highlight), an icon button and a key cap. Every text they draw is plain text.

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

class PaneRow : public QWidget {
public:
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

    explicit PaneRow(QWidget* parent = nullptr);

    // Draws again only when the face changed.
    void setFace(const Face& face);
    const Face& face() const { return face_; }
    std::function<void()> onClick;
    std::function<void(const QPoint& global)> onMenu;
    // Rows drawn again: for tests, a row a step edit did not touch keeps its count.
    int facesSet() const { return facesSet_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    int trailingWidth() const;
    int leadWidth() const;
    Face face_;
    int facesSet_ = 0;
    mutable int cachedWidth_ = -1, cachedHeight_ = 0;
};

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
