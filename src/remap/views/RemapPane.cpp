/*
 * Builds the page for one section of key rules and swaps its lower part as the model changes. The
 * constructor lays out the fixed top once, subscribes to the rules and to the Karabiner-Elements
 * state, and then calls refreshContent. That method picks the empty state, the list or the
 * keyboard, and rebuilds the lower part when this choice or the presence of the group column
 * changes. Editing goes through the model: addRule sets editingRule, and the sheet bound to that
 * property puts up the editor.
 */
#include "remap/views/RemapPane.h"

#include "base/L10n.h"
#include "key-controls/KeysInactiveNote.h"
#include "request-controls/AddSettingButton.h"
#include "request-controls/SettingDraftHost.h"
#include "look/DiscardLater.h"
#include "look/MIcon.h"
#include "look/SegmentedChoice.h"
#include "look/Theme.h"
#include "look/ThemeLabel.h"
#include "look/UIType.h"
#include "platform/Environment.h"
#include "platform/Platform.h"
#include "platform/UserDefaults.h"
#include "remap/views/RemapEditSheet.h"
#include "remap/views/RemapGroupList.h"
#include "remap/views/RemapKeyboard.h"
#include "remap/views/RemapListing.h"
#include "remap/views/RemapRuleList.h"
#include "settings/Feature.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>

namespace varnok {

namespace {

class Rule : public QWidget {
public:
    Rule(Qt::Orientation o, QWidget* parent) : QWidget(parent) {
        // One side is fixed at a pixel and the other left free, so the layout stretches the line
        // along the edge it divides.
        if (o == Qt::Horizontal) setFixedHeight(1);
        else setFixedWidth(1);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        // The colour is read at each paint, so a repaint after a theme change picks up the new
        // one.
        p.fillRect(rect(), Theme::line.now());
    }
};

Feature featureOf(RemapSection section) { return section == RemapSection::swap ? Feature::swap : Feature::remap; }
DraftArea areaOf(RemapSection section) { return section == RemapSection::swap ? DraftArea::swap : DraftArea::remap; }

} // namespace

RemapPane::RemapPane(const RemapServices& services, RemapSection section, QWidget* parent)
    : QWidget(parent), s_(services), section_(section), texts_(services.rulesModel),
      sheet_(*this, s_.rulesModel.editingRule, [this](const RemapRule& rule, QWidget* window) {
          return new RemapEditSheet(s_, rule, section_, window);
      }) {
    const auto* env = s_.platform.env;
    // Without an environment the mode stays off, and the view choice comes from the defaults.
    snapshotKeyboard_ = env && env->get("VARNOK_MODE") == std::optional<std::string>("remapkeyboard");
    setMinimumWidth(int(minPaneWidth(featureOf(section_))));
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(0);

    column_->addWidget(new SettingDraftHost(s_.pane().draftsModel(), s_.platform.fileInfo, areaOf(section_), this));

    toolbar_ = new QWidget(this);
    auto* bar = new QHBoxLayout(toolbar_);
    bar->setContentsMargins(24, 16, 24, 16);
    bar->setSpacing(12);
    bar->addWidget(new ThemeLabel(section_ == RemapSection::swap ? L("キーの入れ替え") : L("キーの割り当て"),
                                  UIType::heading(), Theme::ink, toolbar_));
    bar->addWidget(new SegmentedChoice<bool>({{false, L("一覧")}, {true, L("キーボード")}},
                                             Binding<bool>{[this] { return keyboardView(); },
                                                           [this](const bool& on) { setKeyboardView(on); }},
                                             toolbar_));
    bar->addStretch(1);
    add_ = new AddSettingButton(s_.pane().draftsModel(), *s_.platform.scheduler, areaOf(section_), ActionKind::primary,
                                [this] { addRule(); }, toolbar_);
    bar->addWidget(add_);
    column_->addWidget(toolbar_);
    // The note can be null, in which case the column gets no item and no gap for it.
    if (ThemeLabel* inactive = keysInactiveNote(s_.platform, this)) {
        inactive->setContentsMargins(24, 0, 24, 12);
        column_->addWidget(inactive);
    }

    // The warning is built once whatever the state; refreshContent shows or hides it on each
    // change of karabinerRunning.
    karabiner_ = new QWidget(this);
    auto* warnRow = new QHBoxLayout(karabiner_);
    warnRow->setContentsMargins(24, 0, 24, 12);
    warnRow->setSpacing(8);
    auto* warnIcon = new MIcon("warning", 16, false, 400, karabiner_);
    warnIcon->setColor(Theme::warn.now());
    warnRow->addWidget(warnIcon, 0, Qt::AlignTop);
    auto* warnText = new ThemeLabel(L("Karabiner-Elements が動いています。動いているあいだは、こちらのキーの割り当ては効きません。Karabiner-Elements を終了してから使ってください。"),
                                    UIType::note(), Theme::warn, karabiner_);
    warnText->setWordWrap(true);
    warnRow->addWidget(warnText, 1);
    column_->addWidget(karabiner_);

    auto again = [this] { refreshContent(); };
    watches_.push_back(s_.rulesModel.rules.observe(again));
    watches_.push_back(s_.rulesModel.karabinerRunning.observe(again));
    // shows_ starts as nothing, which no choice equals, so this first call gets past the early
    // return and builds the content. It comes last because it needs karabiner_ and column_.
    refreshContent();
}

RemapPane::~RemapPane() {
    // The subscriptions capture this, so they end before any other member is destroyed; a later
    // change of the model then cannot reach refreshContent.
    watches_.clear();
}

bool RemapPane::keyboardView() const {
    // The snapshot mode wins over the stored choice. Otherwise a missing store or a key never
    // written means the list.
    if (snapshotKeyboard_) return true;
    return s_.platform.defaults && s_.platform.defaults->boolValue(keyboardViewKey).value_or(false);
}

void RemapPane::setKeyboardView(bool on) {
    if (snapshotKeyboard_) snapshotKeyboard_ = on;
    else if (s_.platform.defaults) s_.platform.defaults->set(keyboardViewKey, on);
    refreshContent();
}

bool RemapPane::showsGroups() const { return RemapListing::showsGroups(s_.rulesModel, section_); }

// Starts from unset key codes. The shown group limits the rule to its application only if this
// section offers that group; one left over from the other page is ignored. A rule for the shortcut
// section gets an empty key sequence as its target instead of the single key.
RemapRule RemapPane::newRule(const RulesModel& model, RemapSection section) {
    RemapRule rule = RemapRule::make(true, RemapRule::unsetCode, 0, RemapTrigger::press);
    rule.target.key = KeyCombo{RemapRule::unsetCode, 0};
    const RemapGroup group = model.remapGroup.get();
    const auto groups = model.remapGroups(section);
    if (group.kind == RemapGroup::Kind::app && std::find(groups.begin(), groups.end(), group) != groups.end()) {
        rule.appScope = AppScope::only;
        rule.apps = {group.bundleID};
    }
    if (section == RemapSection::shortcut) {
        rule.target.kind = RemapTargetKind::sequence;
        rule.target.keys.clear();
    }
    return rule;
}

void RemapPane::addRule() { s_.rulesModel.editingRule.set(newRule(s_.rulesModel, section_)); }

QSize RemapPane::minimumSizeHint() const {
    return {int(minPaneWidth(featureOf(section_))), QWidget::minimumSizeHint().height()};
}

// The large height asks a layout that follows the hint for whatever height there is, so the lists
// inside scroll rather than the page shrinking to its text.
QSize RemapPane::sizeHint() const { return {QWidget::sizeHint().width(), 10000}; }

void RemapPane::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Asked again at each showing, since another application may have started or quit while the
    // page was hidden.
    s_.rulesModel.refreshKarabiner();
    // A search or group left by the other page must not filter a page that offers neither.
    if (!showsGroups()) {
        s_.rulesModel.remapSearch.set("");
        s_.rulesModel.remapGroup.set(RemapGroup::all());
    }
}

// A rule change can arrive from inside content_: confirming the deletion of the last rule in the
// list's menu leads here while that list's method is still running. The widget therefore goes to
// discardLater rather than being deleted on the spot. The other three pointers name its
// descendants and must be cleared with it.
void RemapPane::clearContent() {
    if (!content_) return;
    column_->removeWidget(content_);
    discardLater(content_, this);
    content_ = nullptr;
    empty_ = nullptr;
    groups_ = nullptr;
    rules_ = nullptr;
}

void RemapPane::refreshContent() {
    karabiner_->setVisible(s_.rulesModel.karabinerRunning.get());
    const auto& rules = s_.rulesModel.rules.get();
    // Counts over all groups and ignores the search, so a search without a match keeps the list,
    // which shows its own message.
    const bool none = std::none_of(rules.begin(), rules.end(), [this](const RemapRule& r) {
        return RulesModel::isIn(r, RemapGroup::all(), section_);
    });
    // The empty state comes before the view choice: with no rule in the section, the keyboard is
    // not shown even when it is chosen.
    const Shows want = none ? Shows::empty : keyboardView() ? Shows::keyboard : Shows::list;
    const bool groups = !none && showsGroups();
    // An ordinary edit ends here, so the rule view keeps its widgets; the list follows the rules
    // through its own subscription. Going from one rule to none, or gaining the first application
    // group on the swap page, passes on to a rebuild.
    if (want == shows_ && groups == showedGroups_) return;
    shows_ = want;
    showedGroups_ = groups;
    clearContent();

    content_ = new QWidget(this);
    auto* stack = new QVBoxLayout(content_);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    if (want == Shows::empty) {
        empty_ = new QWidget(content_);
        auto* lines = new QVBoxLayout(empty_);
        lines->setContentsMargins(0, 40, 0, 40);
        lines->setSpacing(8);
        const bool swap = section_ == RemapSection::swap;
        auto* first = new ThemeLabel(swap ? L("まだキーの入れ替えはありません") : L("まだキーの割り当てはありません"),
                                     UIType::body(), Theme::ink, empty_);
        auto* second = new ThemeLabel(swap ? L("「入れ替えを追加」から、キーと、代わりに送るキー・修飾キーを選択してください。")
                                           : L("「割り当てを追加」から、キーと動作を選択してください。"),
                                      UIType::note(), Theme::sub, empty_);
        first->setAlignment(Qt::AlignHCenter);
        second->setAlignment(Qt::AlignHCenter);
        second->setWordWrap(true);
        lines->addWidget(first);
        lines->addWidget(second);
        stack->addWidget(empty_);
        stack->addStretch(1);
    } else {
        stack->addWidget(new Rule(Qt::Horizontal, content_));
        auto* row = new QHBoxLayout;
        // Without spacing the one-pixel lines touch the panes they divide.
        row->setSpacing(0);
        if (groups) {
            groups_ = new RemapGroupList(s_, section_, content_);
            row->addWidget(groups_);
            row->addWidget(new Rule(Qt::Vertical, content_));
        }
        if (want == Shows::keyboard) rules_ = new RemapKeyboard(s_, texts_, section_, content_);
        else rules_ = new RemapRuleList(s_, texts_, section_, content_);
        row->addWidget(rules_, 1);
        stack->addLayout(row, 1);
    }
    column_->addWidget(content_, 1);
    // A child created under a parent already on screen starts hidden, so it is shown explicitly.
    content_->show();
}

} // namespace varnok
