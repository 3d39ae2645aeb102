// The keys tab of the window pane: one recorder row per window action, and the standard ⌃fn keys.

#include "window/views/WindowPane.h"

#include "key-controls/RuleKeyField.h"
#include "key-controls/KeysInactiveNote.h"
#include "key-controls/KeyRecorderField.h"

#include "base/L10n.h"
#include "base/Text.h"
#include "look/ActionButton.h"
#include "look/Theme.h"
#include "look/ThemeLabel.h"
#include "look/UIType.h"
#include "remap/RemapRule.h"
#include "remap/RulesModel.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace varnok {

namespace {

// Both the recorder rows and applyStandardKeys start from this rule, so keys set by hand and
// standard keys have the same shape. The key code is still unset and no modifier is required; a
// caller that wants a ready key fills in fromCode and requiredMods itself.
RemapRule newWindowKey(WindowAction action) {
    RemapTarget target = RemapTarget::make(RemapTargetKind::window);
    target.window = action;
    RemapRule rule = RemapRule::make(true, RemapRule::unsetCode, 0, RemapTrigger::press, target);
    rule.anySide = true;
    return rule;
}

struct StandardKey {
    WindowAction action;
    std::uint32_t code;
};
// Each action stands here once, with the key that goes with ⌃fn. The tooltip in keysTab names the
// same keys in words, so a change here needs the same change there.
constexpr StandardKey kStandard[] = {
    {WindowAction::leftHalf, 123}, {WindowAction::rightHalf, 124}, {WindowAction::topHalf, 126},
    {WindowAction::bottomHalf, 125}, {WindowAction::maximize, 3},  {WindowAction::center, 8},
    {WindowAction::restore, 15},
};

// The thin line under a row. The colour is asked for at each paint and not stored, so a repaint is
// enough to bring it up to date.
class Rule final : public QWidget {
public:
    explicit Rule(QWidget* parent) : QWidget(parent) { setFixedHeight(1); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), Theme::line.now());
    }
};

} // namespace

// Goes through the table and saves a rule for each action that has no key yet and whose key raises
// no warning. Rules are saved one by one, so those already added stay when a later one is skipped.
void WindowPane::applyStandardKeys() {
    int added = 0, skipped = 0;
    for (const auto& k : kStandard) {
        // An action that already has a rule keeps it, and is counted neither as added nor as
        // skipped.
        if (!s_.pane.rulesModel().windowKeys(k.action).empty()) continue;
        RemapRule rule = newWindowKey(k.action);
        rule.fromCode = k.code;
        rule.requiredMods = SideMod::fn | SideMod::lctrl;
        // The check comes after the code and modifiers are filled in, since newWindowKey leaves
        // the code unset and there would be no real key to compare.
        if (s_.pane.rulesModel().remapWarning(rule)) {
            ++skipped;
            continue;
        }
        s_.pane.rulesModel().saveRule(rule);
        ++added;
    }
    // With seven rows, two actions that have a key and one clash, added is 4 and skipped is 1, so
    // the longer message is shown. If every action had a key, the short one reports 0.
    standardResult_ = skipped == 0 ? L("%@件を入れました", formatNumber(added, 0))
                                   : L("%@件を入れました（%@件はほかで使っているキーなので入れていません）",
                                       formatNumber(added, 0), formatNumber(skipped, 0));
    // The message is set before this, because keysTab reads standardResult_ while it builds the
    // page.
    rebuild();
}

// Builds a new page at each call and returns it without a parent, so the caller has to place it.
// Everything inside hangs from the page and is deleted with it.
QWidget* WindowPane::keysTab() {
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(24);

    auto* head = new QWidget(page);
    auto* hv = new QVBoxLayout(head);
    hv->setContentsMargins(0, 0, 0, 0);
    hv->setSpacing(8);
    hv->addWidget(new ThemeLabel(L("キーで並べる"), UIType::bodyBold(), Theme::ink, head));
    auto* intro = new ThemeLabel(L("キーで、前のウインドウを並べます。行の枠を押して、使うキーを押してください。ゴミ箱のアイコンで外します。ここのキーは、ウインドウの機能をオフにすると止まります。"),
                                 UIType::note(), Theme::sub, head);
    intro->setWordWrap(true);
    hv->addWidget(intro);
    // The note can be null, and then the heading block goes without it.
    if (ThemeLabel* inactive = keysInactiveNote(s_.keysAct, head)) hv->addWidget(inactive);
    auto* buttonRow = new QWidget(head);
    auto* bh = new QHBoxLayout(buttonRow);
    bh->setContentsMargins(0, 0, 0, 0);
    bh->setSpacing(8);
    auto* standard = new ActionButton(L("macOS の標準のキーを入れる"), ActionKind::raised, [this] { applyStandardKeys(); }, buttonRow);
    standard->setObjectName("standardKeys");
    standard->setToolTip(QString::fromStdString(
        L("⌃fn ←→↑↓ で半分、⌃fn F でいっぱい、⌃fn C で中央、⌃fn R で元に戻す。キーのない並べ方にだけ入れます")));
    bh->addWidget(standard);
    if (standardResult_) {
        auto* result = new ThemeLabel(*standardResult_, UIType::note(), Theme::sub, buttonRow);
        result->setObjectName("standardResult");
        bh->addWidget(result);
    }
    bh->addStretch(1);
    hv->addWidget(buttonRow);
    v->addWidget(head);

    for (const auto& group : windowActionSections()) {
        auto* block = new QWidget(page);
        block->setObjectName(QString::fromStdString(group.title));
        auto* bv = new QVBoxLayout(block);
        bv->setContentsMargins(0, 0, 0, 0);
        bv->setSpacing(0);
        bv->addWidget(new ThemeLabel(group.title, UIType::note(), Theme::sub, block));
        bv->addSpacing(4);
        for (WindowAction action : group.actions) {
            auto* row = new QWidget(block);
            row->setObjectName(QString::fromStdString(std::string(caseName(action))));
            auto* rh = new QHBoxLayout(row);
            rh->setContentsMargins(0, 6, 0, 6);
            rh->setSpacing(8);
            auto* name = new ThemeLabel(label(action), UIType::body(), Theme::ink, row);
            name->setFixedWidth(150);
            rh->addWidget(name);
            // The action is captured by value because the loop variable is gone when the field
            // calls back. The rules model is captured by reference and asked anew at each call, so
            // it has to outlive the field.
            auto links = ruleFieldLinks(s_.pane, s_.taps, s_.caps, [&rules = s_.pane.rulesModel(), action] { return rules.windowKeys(action); },
                                        [action] { return newWindowKey(action); });
            auto* field = new KeyRecorderField(std::move(links), KeyRecorderField::defaultWidth, row);
            // Every row uses this same name, so a lookup has to find the row by its action's case
            // name first.
            field->setObjectName("recorder");
            rh->addWidget(field);
            rh->addStretch(1);
            bv->addWidget(row);
            bv->addWidget(new Rule(block));
        }
        v->addWidget(block);
    }
    return page;
}

} // namespace varnok
