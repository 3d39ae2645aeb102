#pragma once
// The page of the swap and of the remap feature: the toolbar with the list or keyboard choice and
// the add button, the Karabiner-Elements warning, and the application groups beside the rules as a
// list or on the keyboard, or the empty state. The rule editor opens as a window-modal sheet while
// the model holds a rule being edited.

#include "base/Subscription.h"
#include "look/ModelSheet.h"
#include "remap/RemapRule.h"
#include "remap/views/RemapServices.h"
#include "remap/views/RuleTexts.h"

#include <QDialog>
#include <QWidget>

#include <memory>
#include <vector>

class QHBoxLayout;
class QVBoxLayout;

namespace varnok {

class AddSettingButton;
class RemapGroupList;
class ThemeLabel;

class RemapPane : public QWidget {
public:
    // Shared by both pages.
    static constexpr const char* keyboardViewKey = "remapKeyboardView";

    RemapPane(const RemapServices& services, RemapSection section, QWidget* parent = nullptr);
    ~RemapPane() override;

    RemapSection section() const { return section_; }
    bool keyboardView() const;
    // In the snapshot's keyboard mode the choice lives only as long as the page.
    void setKeyboardView(bool on);
    bool showsGroups() const;
    // A rule with nothing chosen, for the application of the shown group when it is one.
    static RemapRule newRule(const RulesModel& model, RemapSection section);
    void addRule();

    QWidget* toolbar() const { return toolbar_; }
    AddSettingButton* addButton() const { return add_; }
    QWidget* karabinerWarning() const { return karabiner_; }
    // The empty state, the group list and the rule view; each none when not shown.
    QWidget* emptyState() const { return empty_; }
    RemapGroupList* groupList() const { return groups_; }
    QWidget* ruleView() const { return rules_; }
    QDialog* sheet() const { return sheet_.sheet(); }

    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;
    // The wrapped notes inside would make a top-aligned page only as tall as its text.
    bool hasHeightForWidth() const override { return false; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    enum class Shows { nothing, empty, list, keyboard };
    void refreshContent();
    void clearContent();

    RemapServices s_;
    RemapSection section_;
    RuleTexts texts_;
    bool snapshotKeyboard_ = false;
    QVBoxLayout* column_;
    QWidget* toolbar_;
    AddSettingButton* add_;
    QWidget* karabiner_;
    QWidget* content_ = nullptr;
    QWidget* empty_ = nullptr;
    RemapGroupList* groups_ = nullptr;
    QWidget* rules_ = nullptr;
    Shows shows_ = Shows::nothing;
    bool showedGroups_ = false;
    ModelSheet<RemapRule> sheet_;
    std::vector<Subscription> watches_;
};

} // namespace varnok
