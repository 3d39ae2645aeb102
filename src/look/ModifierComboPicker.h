#pragma once
// Chooses the combination of held modifier keys that a keyboard drawing shows: tick the keys, or
// pick one of the combinations in use, each with its number of assignments. The host owns the
// selection and the counts; the picker only reads the counts and writes the selection.

#include "base/Subscription.h"
#include "look/Binding.h"

#include <QAbstractButton>
#include <QWidget>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class QCheckBox;
class QVBoxLayout;

namespace varnok {

class FlowLayout;
class ThemeLabel;

class ModifierComboPicker : public QWidget {
public:
    using Counts = std::map<std::uint32_t, int>;

    struct ModifierBox {
        std::uint32_t mask;
        const char* symbol;
        const char* name;
    };
    static constexpr ModifierBox boxes[] = {
        {0x1000, "⌃", "control"}, {0x800, "⌥", "option"}, {0x200, "⇧", "shift"}, {0x100, "⌘", "command"}};

    class ComboButton : public QAbstractButton {
    public:
        ComboButton(std::string label, int count, bool selected, std::function<void()> action, QWidget* parent);
        const std::string& label() const { return label_; }
        int count() const { return count_; }
        bool selected() const { return selected_; }
        bool hovering() const { return hovering_; }
        QSize sizeHint() const override;

    protected:
        void paintEvent(QPaintEvent* event) override;
        void enterEvent(QEnterEvent* event) override;
        void leaveEvent(QEvent* event) override;

    private:
        std::string label_;
        std::string countText_;
        int count_;
        bool selected_;
        std::function<void()> action_;
        bool hovering_ = false;
    };

    ModifierComboPicker(Counts counts, Binding<std::uint32_t> selection, QWidget* parent = nullptr);

    // The used combinations: count above 0, the largest count first, equal counts by mask.
    static std::vector<std::pair<std::uint32_t, int>> used(const Counts& counts);
    static std::string titleText(std::uint32_t selection);

    void setCounts(Counts counts);
    const Counts& counts() const { return counts_; }
    // Draws again from the binding (after the host changed the selection).
    void refresh();

    // What the user sees, for tests and accessibility.
    std::vector<QCheckBox*> checkBoxes() const { return checks_; }
    std::string title() const;
    std::string countText() const;
    std::vector<ComboButton*> comboButtons() const { return buttons_; }
    // "まだありません" when no combination is in use; empty otherwise.
    std::string emptyText() const;

private:
    void rebuildUsed();

    Counts counts_;
    Binding<std::uint32_t> selection_;
    std::vector<QCheckBox*> checks_;
    ThemeLabel* title_ = nullptr;
    ThemeLabel* count_ = nullptr;
    QWidget* usedArea_ = nullptr;
    FlowLayout* flow_ = nullptr;
    ThemeLabel* none_ = nullptr;
    std::vector<ComboButton*> buttons_;
    bool updating_ = false;
};

} // namespace varnok
