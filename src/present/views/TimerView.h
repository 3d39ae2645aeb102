#pragma once
// The break timer's full-screen panel: a dimmed backdrop that folds or closes on a click, the
// remaining time in very large digits, the message and the buttons, always in the dark look. The
// panel never takes the keys; its first click acts.

#include "base/Subscription.h"
#include "present/views/DrawPanel.h"
#include "present/views/PresentTimer.h"

#include <QAbstractButton>
#include <QWidget>

#include <functional>
#include <vector>

class QLabel;
class QVBoxLayout;

namespace varnok {

// One glyph of the icon font, centered in a square; nothing at all without the font.
namespace GlyphIcon {
void paint(QPainter& painter, const QRectF& rect, const QString& glyph, double size, const QColor& color);
}

// A button of the panel: the glyph and a text in one colour, on the shared "sub" style's dark fill.
class TimerButton : public QAbstractButton {
public:
    TimerButton(char32_t glyph, const std::string& title, QColor color, std::function<void()> action,
                QWidget* parent = nullptr);
    std::string title() const { return text().toStdString(); }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QString glyph_;
    QColor color_;
    bool hovering_ = false;
};

class TimerView : public QWidget {
public:
    struct Actions {
        std::function<void()> collapse;
        std::function<void()> stop;
    };
    TimerView(PresentTimer::Model& model, Actions actions, QWidget* parent = nullptr);

    // Shown parts, for tests and checks.
    QString headline() const;
    QString message() const;
    double messageOpacity() const;
    double hintOpacity() const;
    double scale() const;
    double backdropAlpha() const;
    std::vector<TimerButton*> buttons() const;
    // A click on the backdrop (not on a button).
    void backdropClicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void refresh();

    PresentTimer::Model& model_;
    Actions actions_;
    QLabel* headline_;
    QLabel* message_;
    QLabel* hint_;
    QWidget* row_;
    std::vector<TimerButton*> buttons_;
    std::vector<Subscription> subs_;
};

class TimerPanel : public QWidget {
public:
    using Actions = TimerView::Actions;
    static constexpr const char* kind = "TimerPanel";
    static constexpr bool canBecomeKey = false;
    static constexpr bool canBecomeMain = false;

    TimerPanel(PresentTimer::Model& model, platform::OwnWindows* windows, Actions actions);
    ~TimerPanel() override;

    TimerView* view() const { return view_; }
    platform::Rect frame() const { return entry_.window().frame; }
    void setFrame(platform::Rect frame);
    void orderFront();
    void orderOut();
    bool isShown() const { return entry_.window().visible; }
    // A mouse event from the simulated desktop, in global coordinates: a click on a button presses
    // it, elsewhere it reaches the backdrop.
    void deliverMouse(const platform::Event& event);

private:
    OwnWindowEntry entry_;
    TimerView* view_;
    QWidget* pressed_ = nullptr;
};

} // namespace varnok
