#pragma once
// The program's flat, rounded buttons in seven kinds, with hover, press and disabled states drawn
// by the button itself.

#include "look/Theme.h"

#include <QAbstractButton>
#include <QFont>

#include <functional>
#include <optional>
#include <string>

namespace varnok {

enum class ActionKind { primary, sub, stop, small, ghost, raised, raisedSmall };

// The look of one kind.
struct ActionButtonStyle {
    ActionKind kind = ActionKind::primary;

    QFont font() const;
    ColorPair textColor() const;
    double sidePadding() const;
    double height() const;
    // None: no fill.
    std::optional<QColor> restFill(Look look) const;
    std::optional<QColor> hoverFill(Look look) const;
};

class ActionButton : public QAbstractButton {
public:
    ActionButton(const std::string& title, ActionKind kind, std::function<void()> action = {},
                 QWidget* parent = nullptr);
    // An icon of the icon font before the title.
    ActionButton(const std::string& icon, const std::string& title, ActionKind kind,
                 std::function<void()> action = {}, QWidget* parent = nullptr);

    ActionKind kind() const { return style_.kind; }
    void setKind(ActionKind kind);
    std::string title() const { return text().toStdString(); }
    void setAction(std::function<void()> action) { action_ = std::move(action); }

    bool hovering() const { return hovering_; }
    // What is drawn now: the fill (none when clear) and the whole button's opacity.
    std::optional<QColor> currentFill() const;
    double currentOpacity() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    bool hitButton(const QPoint& pos) const override;

private:
    void restyle();

    ActionButtonStyle style_;
    std::string icon_;
    std::function<void()> action_;
    bool hovering_ = false;
};

} // namespace varnok
