/*
 * Shows whether the program is paused, what a pause stops, which keys toggle it and whether a
 * switch is announced. Clicks write to the model or the preferences, and refresh() reads both
 * again and updates the widgets in place. The key lines are the exception: they are made anew, but
 * only when their texts differ from shownKeys_. The features page owns this section and passes its
 * own refresh() on to it.
 */
#include "app/views/settings/SettingsPauseSection.h"

#include "app/AppCells.h"
#include "app/Prefs.h"
#include "app/views/settings/SettingsRows.h"
#include "base/L10n.h"
#include "keyboard/FeatureSwitch.h"
#include "look/ActionButton.h"
#include "look/ChoiceTiles.h"
#include "look/ThemeCheckBox.h"
#include "look/UIType.h"

#include <QCheckBox>
#include <QLabel>

namespace varnok {

namespace {

// A key text on a key cap.
class KeyCap : public ThemeFill {
public:
    // The fixed size policy keeps the cap as small as its text and margins, so it does not stretch
    // with the line.
    explicit KeyCap(const std::string& text) : ThemeFill(Theme::surface, Theme::radius) {
        auto* line = new QHBoxLayout(this);
        line->setContentsMargins(8, 3, 8, 3);
        line->addWidget(new ThemeLabel(text, UIType::key(), Theme::ink));
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
};

} // namespace

// The test is the one for rules that are kept during a pause, so a listed key can also end the
// pause. A matching rule that is switched off is left out.
std::vector<RemapRule> SettingsPauseSection::pauseKeys(const std::vector<RemapRule>& rules) {
    std::vector<RemapRule> keys;
    for (const RemapRule& r : rules)
        if (r.enabled && FeatureSwitch::keepsWhilePaused(r)) keys.push_back(r);
    return keys;
}

SettingsPauseSection::SettingsPauseSection(SettingsServices& services, QWidget* parent)
    : QWidget(parent), s_(services) {
    auto* column = makeColumn(this, 16);

    // 今
    {
        auto* line = makeLine(10);
        stateIcon_ = new ThemeIcon("check_circle", 16, true, Theme::good);
        stateText_ = new ThemeLabel("", UIType::body(), Theme::ink);
        // The handler reads the state at the moment of the click and stores its opposite, so one
        // button both pauses and resumes.
        pauseButton_ = new ActionButton(L("一時停止"), ActionKind::small,
                                        [this] { s_.model.paused.set(!s_.model.paused.get()); });
        line->addWidget(stateIcon_);
        line->addWidget(stateText_);
        line->addWidget(pauseButton_);
        line->addStretch(1);
        column->addWidget(new SettingsRow(L("今"), wrap(line), SettingsRow::framedTop));
    }

    // 止めるもの
    {
        std::vector<std::pair<PauseScope, std::string>> options;
        std::map<PauseScope, std::string> notes;
        // The tiles are made in the order of allCases, and refresh() relies on that order to find
        // the selected one.
        for (PauseScope scope : allCases<PauseScope>()) {
            options.emplace_back(scope, label(scope));
            notes[scope] = note(scope);
        }
        // Written through the preference, which stores it through the feature switch.
        auto* tiles = new ChoiceTiles<PauseScope>(options, Binding<PauseScope>::of(s_.prefs.pauseScope), 2, notes);
        // The notes wrap inside the tiles, so the row's height follows its width.
        tiles->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        scopes_ = tiles->tiles();
        column->addWidget(new SettingsRow(L("止めるもの"), tiles, SettingsRow::framedTop));
    }

    // 一時停止のキー
    {
        auto* box = new QWidget;
        auto* inner = makeColumn(box, 8);
        // The key lines get a widget of their own, so that refresh() can hide the whole list
        // through keyList_->parentWidget() when it is empty.
        auto* keys = new QWidget;
        keyList_ = makeColumn(keys, 8);
        inner->addWidget(keys);
        noKeys_ = makeNote(L("まだありません。キーの割り当ての「システム」の「Varnokの一時停止」で作れます。"));
        inner->addWidget(noKeys_);
        addKey_ = new ActionButton(L("キーを割り当てる…"), ActionKind::small, [this] {
            if (s_.actions.addPauseKey) s_.actions.addPauseKey();
        });
        addKey_->setEnabled(bool(s_.actions.addPauseKey));
        inner->addWidget(addKey_, 0, Qt::AlignLeft);
        inner->addWidget(makeNote(L("押すたびに一時停止と再開を切り替えます。一時停止しているあいだも、このキーは効きます。")));
        column->addWidget(new SettingsRow(L("一時停止のキー"), box));
    }

    // 知らせ
    notify_ = new ThemeCheckBox(L("切り替えたとき、画面の右上に知らせる"));
    notify_->setFocusPolicy(Qt::TabFocus);
    QObject::connect(notify_, &QCheckBox::clicked, this, [this](bool on) { s_.prefs.pauseNotify.set(on); });
    column->addWidget(new SettingsRow(L("知らせ"), notify_));

    refresh();
}

void SettingsPauseSection::refresh() {
    const bool paused = s_.model.paused.get();
    stateIcon_->setName(paused ? "pause_circle" : "check_circle");
    stateIcon_->setColor(paused ? Theme::warn : Theme::good);
    stateText_->setText(paused ? L("一時停止しています") : L("動いています"));
    pauseButton_->setText(QString::fromStdString(paused ? L("再開") : L("一時停止")));
    // The two captions differ in length, so the layout is told to measure the button again.
    pauseButton_->updateGeometry();

    const PauseScope scope = s_.prefs.pauseScope.get();
    const auto cases = allCases<PauseScope>();
    // Tile i stands for case i. The loop stops at the shorter of the two lists, so it cannot read
    // past either end.
    for (std::size_t i = 0; i < scopes_.size() && i < cases.size(); ++i) scopes_[i]->setSelected(cases[i] == scope);

    std::vector<std::pair<std::string, std::string>> keys;
    for (const RemapRule& r : pauseKeys(s_.model.rules.get())) keys.emplace_back(r.fromText(), r.triggerText());
    // Comparing the texts spares the widgets on an ordinary refresh. On the first call shownKeys_
    // is empty, so without pause keys nothing is built and the note below shows instead.
    if (keys != shownKeys_) {
        // takeAt() hands over the layout item, which must be deleted here. Deleting the item does
        // not delete its widget, so that is hidden now and freed from the event loop.
        while (QLayoutItem* item = keyList_->takeAt(0)) {
            if (QWidget* w = item->widget()) {
                w->hide();
                w->deleteLater();
            }
            delete item;
        }
        for (const auto& [from, trigger] : keys) {
            auto* line = makeLine(8);
            line->addWidget(new KeyCap(from));
            line->addWidget(new ThemeLabel(trigger, UIType::note(), Theme::sub));
            line->addStretch(1);
            keyList_->addWidget(wrap(line));
        }
        // keys is moved from here, so the lines below must test shownKeys_.
        shownKeys_ = std::move(keys);
    }
    keyList_->parentWidget()->setVisible(!shownKeys_.empty());
    noKeys_->setVisible(shownKeys_.empty());
    notify_->setChecked(s_.prefs.pauseNotify.get());
}

} // namespace varnok
