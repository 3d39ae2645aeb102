#pragma once
// The one look of a choosable option: a radio mark, an optional icon, a title with an optional
// note, on a soft fill with a border that turn to the accent when it is the chosen one.

#include "base/Subscription.h"

#include <QAbstractButton>

#include <functional>
#include <optional>
#include <string>

namespace varnok {

class MIcon;
class ThemeLabel;

class OptionFace : public QAbstractButton {
public:
    // A filled tile's title of at most this many full-width characters stays on one line.
    static constexpr int oneLineTitle = 12;
    // The widest piece of the text that the phrase breaks leave whole, in that font.
    static double widestPhrase(const std::string& text, const QFont& font);

    struct Options {
        std::optional<std::string> note;
        std::optional<std::string> icon;
        bool fill = false;      // stretch to the space offered, wrapping the title
        double minWidth = 0;
    };

    OptionFace(const std::string& label, bool selected, std::function<void()> action, QWidget* parent = nullptr);
    OptionFace(const std::string& label, Options options, bool selected, std::function<void()> action,
               QWidget* parent = nullptr);

    std::string label() const;
    const std::optional<std::string>& note() const { return options_.note; }
    const std::optional<std::string>& icon() const { return options_.icon; }
    bool fill() const { return options_.fill; }
    double minWidth() const { return options_.minWidth; }
    bool selected() const { return selected_; }
    void setSelected(bool selected);
    void setAction(std::function<void()> action) { action_ = std::move(action); }

    bool hovering() const { return hovering_; }
    QColor currentFill() const;
    QColor currentBorder() const;
    double borderWidth() const { return selected_ ? 1.5 : 1.0; }
    // The parts, for views and tests that look inside.
    const MIcon& radioMark() const { return *radio_; }
    const MIcon* iconView() const { return iconView_; }
    const ThemeLabel& titleLabel() const { return *title_; }
    const ThemeLabel* noteLabel() const { return noteLabel_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void restyle();
    bool boldFits() const;

    Options options_;
    bool selected_;
    std::function<void()> action_;
    bool hovering_ = false;
    MIcon* radio_ = nullptr;
    MIcon* iconView_ = nullptr;
    ThemeLabel* title_ = nullptr;
    ThemeLabel* noteLabel_ = nullptr;
    Subscription themed_;
};

} // namespace varnok
