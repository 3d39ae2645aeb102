#pragma once
// The drawing toolbar's content: the tools, the colours, on the whiteboard the page group, then
// undo, clear and finish, in a row or a column on a rounded ground. It keeps no state beyond hover
// highlights: it shows a DrawToolbarState and its buttons call that state's actions.

#include "base/Subscription.h"
#include "present/DrawToolbarState.h"

#include <QAbstractButton>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class QBoxLayout;

namespace varnok {

class DrawToolbarView : public QWidget {
public:
    // What the bar's buttons share: 30 × 30, a label for the tooltip and assistive technology, the
    // selected trait, a hover highlight, and an action.
    class Control : public QAbstractButton {
    public:
        Control(std::string label, std::function<void()> action, QWidget* parent);
        void setSelected(bool selected);
        bool selected() const { return selected_; }
        bool hovering() const { return hovering_; }
        std::string label() const { return toolTip().toStdString(); }
        QSize sizeHint() const override { return {30, 30}; }

    protected:
        void enterEvent(QEnterEvent* event) override;
        void leaveEvent(QEvent* event) override;
        void nextCheckState() override {}

    private:
        bool selected_ = false;
        bool hovering_ = false;
    };

    // One icon button.
    class BarButton : public Control {
    public:
        BarButton(std::string icon, std::string label, std::function<void()> action, QWidget* parent = nullptr);
        const std::string& icon() const { return icon_; }
        // What the button is drawn at.
        double opacity() const { return isEnabled() ? 1.0 : 0.45; }

    protected:
        void paintEvent(QPaintEvent* event) override;
        void changeEvent(QEvent* event) override;

    private:
        std::string icon_;
    };

    // One colour: the disc, its thin ring and the accent ring of the chosen one.
    class ColorDot : public Control {
    public:
        ColorDot(std::uint32_t color, std::string label, std::function<void()> action, QWidget* parent = nullptr);
        std::uint32_t color() const { return color_; }

    protected:
        void paintEvent(QPaintEvent* event) override;

    private:
        std::uint32_t color_;
    };

    // The separator: 1 × 20 in a row, 20 × 1 in a column, with 4 points on both sides along the bar.
    class Divider : public QWidget {
    public:
        Divider(bool vertical, QWidget* parent = nullptr);
        QRectF line() const;

    protected:
        void paintEvent(QPaintEvent* event) override;

    private:
        bool vertical_;
    };

    class PageText : public QWidget {
    public:
        explicit PageText(QWidget* parent = nullptr);
        void setText(const std::string& text);
        const std::string& text() const { return text_; }
        QSize sizeHint() const override;

    protected:
        void paintEvent(QPaintEvent* event) override;

    private:
        std::string text_;
    };

    explicit DrawToolbarView(DrawToolbarState& state, QWidget* parent = nullptr);

    static constexpr int spacing = 4;
    static constexpr int padding = 6;

    // In their order along the bar.
    const std::vector<BarButton*>& buttons() const { return buttons_; }
    const std::vector<ColorDot*>& dots() const { return dots_; }
    const std::vector<Divider*>& dividers() const { return dividers_; }
    PageText* pageText() const { return pageText_; }
    BarButton* button(const std::string& icon) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void rebuild();
    void refresh();

    DrawToolbarState& state_;
    QBoxLayout* layout_ = nullptr;
    std::vector<BarButton*> buttons_;
    std::vector<ColorDot*> dots_;
    std::vector<Divider*> dividers_;
    PageText* pageText_ = nullptr;
    std::vector<QWidget*> items_;
    Subscription stateSub_;
    Subscription lookSub_;
};

} // namespace varnok
