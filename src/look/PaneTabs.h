#pragma once
// The strip of text tabs at the top of a pane with several pages: the current tab bold with an accent
// underline, a hover box on the others, optional badges that keep their room when hidden. A click
// writes the tab's id into the binding; nothing else is written.

#include "look/Binding.h"

#include <QAbstractButton>
#include <QWidget>

#include <optional>
#include <string>
#include <vector>

namespace varnok {

struct PaneTab {
    std::string id;
    std::string title;
    std::optional<std::string> badge;
    bool badgeShown = false;
    bool operator==(const PaneTab&) const = default;
};

class PaneTabs : public QWidget {
public:
    static constexpr int spacing = 24;   // between labels
    static constexpr int grow = 8;       // the clickable area beyond the label

    PaneTabs(std::vector<PaneTab> tabs, Binding<std::string> selection, QWidget* parent = nullptr);

    // The tab shown as current: the selected one, else the first; empty without tabs. Never written.
    std::string current() const;
    const std::optional<std::string>& hovered() const { return hovered_; }
    void setTabs(std::vector<PaneTab> tabs);
    // Reads the binding again.
    void refresh();

    class Tab;
    Tab* tab(const std::string& id) const;
    const std::vector<Tab*>& buttons() const { return buttons_; }

private:
    friend class Tab;
    void rebuild();

    std::vector<PaneTab> tabs_;
    Binding<std::string> selection_;
    std::optional<std::string> hovered_;
    std::vector<Tab*> buttons_;
};

class PaneTabs::Tab final : public QAbstractButton {
public:
    Tab(PaneTabs& strip, PaneTab tab);
    const PaneTab& info() const { return tab_; }
    bool isCurrent() const;
    // The label's rectangle inside the button.
    QRect labelRect() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }
    // What accessibility reads: the title, with a shown badge in brackets.
    std::string accessibleText() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    int titleWidth() const;
    int badgeWidth() const;

    PaneTabs& strip_;
    PaneTab tab_;
};

} // namespace varnok
