#pragma once
// The one small floating notice at the top right of the main screen: a title over a wrapped
// text, shown for 3.5 s. It never takes the focus or a click; a new notice replaces the shown one.

#include "base/Scheduler.h"
#include "links/ModelLinks.h"

#include <QWidget>

#include <string>

namespace varnok {

class ThemeLabel;

class MacroToast final : public Toast {
public:
    static constexpr double shownFor = 3.5;
    static constexpr int width = 320;
    static constexpr int margin = 16;

    explicit MacroToast(Scheduler& scheduler);
    ~MacroToast() override;
    MacroToast(const MacroToast&) = delete;
    MacroToast& operator=(const MacroToast&) = delete;

    void show(const std::string& text, const std::string& title) override;

    // The panel, made at the first notice; null before.
    QWidget* panel() const { return panel_; }
    bool shown() const;
    std::string title() const;
    std::string text() const;

private:
    void build();
    void place();

    Scheduler& scheduler_;
    QWidget* panel_ = nullptr;
    ThemeLabel* title_ = nullptr;
    ThemeLabel* text_ = nullptr;
    Timer hide_;
};

} // namespace varnok
