/*
 * Builds one switch row per feature, a warning for when key remapping is off, and the pause
 * section below them. A click writes the preference through setFeature(); how a row looks is
 * decided in refresh(), which reads the set of disabled features again. The click handler and
 * refresh() share isLast(), so both hold to the same rule that one feature must stay on.
 */
#include "app/views/settings/SettingsFeaturesPage.h"

#include "app/Prefs.h"
#include "app/views/settings/SettingsPauseSection.h"
#include "app/views/settings/SettingsRows.h"
#include "app/views/settings/SwitchToggle.h"
#include "base/L10n.h"
#include "look/ActionButton.h"
#include "look/UIType.h"

namespace varnok {

// Searches for another feature that is still on. With features A, B and C and both A and B
// disabled, C gives true; with only A disabled, B gives false because C is on. A feature that is
// itself off gives false, so it can be switched on again.
bool SettingsFeaturesPage::isLast(Feature feature, const std::set<Feature>& disabled) {
    if (disabled.count(feature)) return false;
    for (Feature other : allCases<Feature>())
        if (other != feature && !disabled.count(other)) return false;
    return true;
}

SettingsFeaturesPage::SettingsFeaturesPage(SettingsServices& services, QWidget* parent)
    : SettingsPage(services, parent) {
    auto* column = makeColumn(this, 28);

    auto* switches = new QWidget;
    auto* block = makeColumn(switches, 12);
    block->addWidget(makeNote(L("オフにした機能は動かず、左の一覧にも出ません。中身はそのまま残り、オンに戻すと元どおり動きます。この Mac だけの設定です。")));
    onboarding_ = new ActionButton(L("はじめにの画面を開く…"), ActionKind::small, [this] {
        if (s_.actions.showOnboarding) s_.actions.showOnboarding();
    });
    // The callback is optional; without one the button stays visible but greyed out.
    onboarding_->setEnabled(bool(s_.actions.showOnboarding));
    block->addWidget(onboarding_, 0, Qt::AlignLeft);

    auto* card = new ThemeFill(Theme::surface, Theme::radius);
    auto* list = makeColumn(card, 0);
    const auto features = allCases<Feature>();
    for (std::size_t i = 0; i < features.size(); ++i) {
        const Feature f = features[i];
        // Rows are filled by position here but looked up by order(feature) elsewhere, so the two
        // must agree. The array holds 8 rows, so a ninth feature needs a larger one.
        Row& r = rows_[i];
        auto* rowWidget = new QWidget;
        auto* line = new QHBoxLayout(rowWidget);
        line->setContentsMargins(14, 10, 14, 10);
        line->setSpacing(12);
        r.icon = new ThemeIcon(std::string(icon(f)), 22, false, Theme::accent);
        line->addWidget(r.icon);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        r.title = new ThemeLabel(label(f), UIType::body(), Theme::ink);
        r.purpose = makeNote(purpose(f));
        texts->addWidget(r.title);
        texts->addWidget(r.purpose);
        line->addLayout(texts, 1);
        line->addSpacing(12);
        r.state = new ThemeLabel("", UIType::note(), Theme::ink);
        line->addWidget(r.state);
        r.toggle = new SwitchToggle;
        // The switch carries no text of its own, so screen readers get the feature's label from
        // here.
        r.toggle->setAccessibleName(QString::fromStdString(label(f)));
        // Qt emits clicked for the user's action but not for setChecked(), so refresh() can set
        // the switches without writing the preferences back.
        QObject::connect(r.toggle, &QAbstractButton::clicked, this, [this, f](bool on) {
            // A click on the last switch cannot reach here (it is disabled); guard anyway, so that no
            // path leaves every feature off.
            if (!on && isLast(f, s_.prefs.disabledFeatures.get())) {
                // The click has already flipped the switch; this puts it back to the stored state.
                refresh();
                return;
            }
            s_.prefs.setFeature(f, on);
        });
        line->addWidget(r.toggle);
        list->addWidget(rowWidget);
        if (i + 1 < features.size()) {
            r.divider = makeDivider(48);
            list->addWidget(r.divider);
        }
    }
    block->addWidget(card);

    remapWarning_ = new WarningLine(
        L("キーの割り当てがオフなので、パレット・マクロ・ウインドウ・プレゼンもキーからは動きません。一時停止のキーも効きません。"));
    block->addWidget(remapWarning_);
    column->addWidget(switches);

    auto* pauseBlock = new QWidget;
    auto* pauseColumn = makeColumn(pauseBlock, 16);
    pauseColumn->addWidget(new ThemeLabel(L("一時停止"), UIType::bodyBold(), Theme::ink));
    pause_ = new SettingsPauseSection(s_);
    pauseColumn->addWidget(pause_);
    column->addWidget(pauseBlock);
    column->addStretch(1);

    refresh();
}

void SettingsFeaturesPage::refresh() {
    // One copy of the set serves the whole pass, so the rows cannot disagree with each other.
    const std::set<Feature> disabled = s_.prefs.disabledFeatures.get();
    for (Feature f : allCases<Feature>()) {
        Row& r = rows_[std::size_t(order(f))];
        const bool on = !disabled.count(f);
        const bool last = isLast(f, disabled);
        r.icon->setColor(on ? Theme::accent : Theme::sub);
        r.state->setText(on ? L("オン") : L("オフ"));
        r.state->setColor(on ? Theme::ink : Theme::sub);
        r.toggle->setChecked(on);
        // Locks the last switch in the on position. As soon as a second feature is on, the next
        // refresh() unlocks it.
        r.toggle->setEnabled(!last);
        r.toggle->setToolTip(QString::fromStdString(
            last ? L("すべてはオフにできません") : (on ? L("%@をオフにする", label(f)) : L("%@をオンにする", label(f)))));
    }
    remapWarning_->setVisible(disabled.count(Feature::remap) > 0);
    pause_->refresh();
}

} // namespace varnok
