#pragma once
// The rules of the shown group on the drawn keyboard, one modifier combination at a time: each key
// shows the rules that start from it with exactly that combination. A click edits a key's rule,
// lists its rules, or starts a new rule on a free key. Rules the picture cannot hold are listed under
// it.

#include "remap/RemapGroup.h"
#include "base/Subscription.h"
#include "key-controls/DrawnKeyboard.h"
#include "keyboard/KeyboardTables.h"
#include "remap/RemapKeyboardMath.h"
#include "remap/views/RemapServices.h"
#include "remap/views/RuleMapSizing.h"

#include <QAbstractButton>
#include <QPointer>
#include <QWidget>

#include <optional>
#include <string>
#include <vector>

class QGridLayout;
class QScrollArea;
class QVBoxLayout;

namespace varnok {

class ModifierComboPicker;
class ModifierCap;
class RuleTexts;

class RuleCap : public QAbstractButton {
public:
    using LShape = KeyCapPaint::LShape;
    RuleCap(const RemapServices& services, RemapGroup group, std::uint32_t code, std::uint32_t mods,
            std::vector<RemapRule> rules, std::string label, std::optional<std::string> icon, bool compact, bool showText,
            std::optional<LShape> lShape, QWidget* parent = nullptr);

    // What the key shows of a rule.
    static std::string shortText(const RemapRule& rule, const TargetItems& items);
    // The rule a click on a free key (or "このキーで追加") starts.
    static RemapRule newRule(std::uint32_t code, std::uint32_t mods, const RemapGroup& group);

    std::uint32_t code() const { return code_; }
    const std::vector<RemapRule>& rules() const { return rules_; }
    std::string help() const;
    std::string accessibleText() const;
    // The rules' list, shown for a key with two or more.
    QWidget* popover() const { return popover_; }
    std::vector<QAbstractButton*> popoverButtons() const;
    bool faded() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void open();
    void showList();
    QPainterPath outline() const;

    RemapServices s_;
    RemapGroup group_;
    std::uint32_t code_;
    std::uint32_t mods_;
    std::vector<RemapRule> rules_;
    std::string label_;
    std::optional<std::string> icon_;
    bool compact_;
    bool showText_;
    std::optional<LShape> lShape_;
    bool hovering_ = false;
    // Cleared by Qt when the list goes, even while this cap is being destroyed.
    QPointer<QWidget> popover_;
};

class RemapKeyboard : public QWidget {
public:
    RemapKeyboard(const RemapServices& services, const RuleTexts& texts, std::optional<RemapSection> section,
                  QWidget* parent = nullptr);

    const RemapKeyboardMath::Contents& contents() const { return contents_; }
    const RuleMapSizing& sizing() const { return sizing_; }
    std::vector<RuleCap*> ruleCaps() const;
    RuleCap* ruleCap(std::uint32_t code) const;
    std::vector<ModifierCap*> modifierCaps() const;
    ModifierComboPicker* picker() const { return picker_; }
    std::vector<QAbstractButton*> offMapButtons() const { return offButtons_; }
    bool showsOffMap() const;
    // Chooses the combination shown, as the picker does.
    void choose(std::uint32_t mods);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void rebuild();
    const std::vector<KeyRow>& rows() const;

    RemapServices s_;
    const RuleTexts& texts_;
    std::optional<RemapSection> section_;
    RemapGroup group_;
    std::optional<std::uint32_t> mods_;
    RemapKeyboardMath::Contents contents_;
    QScrollArea* scroll_;
    QVBoxLayout* column_ = nullptr;
    QWidget* block_;
    ModifierComboPicker* picker_;
    QWidget* board_;
    QWidget* offSection_;
    QGridLayout* offGrid_;
    std::vector<QAbstractButton*> offButtons_;
    RuleMapSizing sizing_;
    double width_ = 0;
    std::vector<Subscription> watches_;
};

} // namespace varnok
