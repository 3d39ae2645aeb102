#pragma once
// The run-by-name panel: a floating tool window that takes the keys, where the user types part of a
// macro's name, moves the highlight with the arrows and runs the macro with return. Each showing
// starts afresh from the gate's current list; Escape, a run, or losing the focus more than 0.4 s
// after opening closes it.

#include "base/Scheduler.h"
#include "keyboard/Handoffs.h"
#include "macro/Macro.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QLineEdit;
class QScrollArea;
class QVBoxLayout;

namespace varnok {

class ThemeLabel;

class MacroFinder final : public handoff::MacroFinder {
public:
    static constexpr int panelWidth = 460;
    static constexpr int panelHeight = 360;
    static constexpr double focusGrace = 0.4;

    struct Services {
        Scheduler* scheduler = nullptr;
        // The gate's current list, in its order.
        std::function<std::vector<Macro>()> macros;
        // Runs the chosen macro once the front application is back.
        std::function<void(const Macro&)> run;
    };

    // The showing's state; hits follow the query.
    struct Model {
        std::string query;
        int selected = 0;
        std::vector<Macro> all;
        std::vector<Macro> hits() const;
    };

    class View;
    class Panel;

    explicit MacroFinder(Services services);
    ~MacroFinder() override;

    static std::vector<Macro> filter(const std::vector<Macro>& macros, const std::string& query);

    void show();
    void toggle() override;
    void close();
    bool isOpen() const;

    // What the tests and the snapshots look at; null before the first show.
    QWidget* panel() const;
    View* view() const;
    // None while closed.
    const Model* model() const { return model_.get(); }
    // The panel lost the focus (or the application stopped being active).
    void lostFocus();

private:
    void choose(const Macro& macro);

    Services s_;
    std::shared_ptr<Model> model_;
    std::unique_ptr<Panel> panel_;
    View* view_ = nullptr;
    TimePoint openedAt_ = -1e18;
    QMetaObject::Connection appState_;
};

// The panel's content over one model: the search bar, the list and the hint.
class MacroFinder::View : public QWidget {
public:
    View(std::shared_ptr<MacroFinder::Model> model, std::function<void(const Macro&)> run, QWidget* parent = nullptr);

    QLineEdit* field() const { return field_; }
    // The rows' names in order, and which one is highlighted (for tests).
    std::vector<std::string> rowNames() const;
    std::optional<std::string> emptyText() const;
    // As if typed into the field.
    void type(const std::string& query);
    std::function<void()> onEscape;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void rebuild();
    void highlight();

    std::shared_ptr<MacroFinder::Model> keep_;
    MacroFinder::Model& model_;
    std::function<void(const Macro&)> run_;
    QLineEdit* field_;
    QScrollArea* scroll_;
    QWidget* rows_;
    QVBoxLayout* rowsLayout_;
    ThemeLabel* empty_ = nullptr;
    std::vector<QWidget*> rowWidgets_;
};

} // namespace varnok
