/*
 * Lays out the launcher page once and afterwards swaps only its last row, the content, as the
 * model changes. Watches on the entries, the view mode and the paused flag all lead to
 * refreshContent, which works out what should be shown and rebuilds only when that differs from
 * what stands. The add actions do no more than set the model's editing value through newEntry, the
 * same value the sheet member is bound to.
 */
#include "launcher/views/LauncherPane.h"

#include "launcher/LauncherModel.h"
#include "base/L10n.h"
#include "launcher/views/EditSheet.h"
#include "launcher/views/EntryList.h"
#include "launcher/views/KeyboardMap.h"
#include "key-controls/KeysInactiveNote.h"
#include "look/ActionButton.h"
#include "request-controls/AddSettingButton.h"
#include "request-controls/SettingDraftHost.h"
#include "look/DiscardLater.h"
#include "look/MIcon.h"
#include "look/SegmentedChoice.h"
#include "look/Theme.h"
#include "look/ThemeLabel.h"
#include "look/UIType.h"
#include "settings/Feature.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace varnok {

namespace {

class Banner : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        // The colour is looked up on each paint, so a repaint is enough to follow a change of
        // theme.
        p.fillRect(rect(), Theme::warnSoft.now());
    }
};

} // namespace

EmptyState::EmptyState(const PaneServices& s, QWidget* parent) : QWidget(parent) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 80, 0, 0);
    auto* stack = new QWidget(this);
    stack->setMaximumWidth(420);
    auto* column = new QVBoxLayout(stack);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    auto* icon = new MIcon("keyboard", 22, false, 400, stack);
    icon->setColor(Theme::sub.now());
    column->addWidget(icon, 0, Qt::AlignHCenter);
    column->addWidget(new ThemeLabel(L("まだアプリはありません"), UIType::heading(), Theme::ink, stack), 0,
                      Qt::AlignHCenter);
    auto* hint = new ThemeLabel(L("「アプリを追加」から、アプリとキーを選択してください。"), UIType::body(), Theme::sub, stack);
    hint->setWordWrap(true);
    hint->setAlignment(Qt::AlignHCenter);
    column->addWidget(hint);
    add_ = new ActionButton("add_circle", L("アプリを追加"), ActionKind::primary,
                            [&model = s.launcherModel()] { LauncherPane::newEntry(model); }, stack);
    column->addWidget(add_, 0, Qt::AlignHCenter);
    stack->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // The stack alone has a stretch factor, so it grows first, up to its maximum of 420, and the
    // two spacers share the rest. In a page 700 wide that leaves 140 on either side; in one
    // narrower than 420 the stack takes the full width.
    auto* centered = new QHBoxLayout;
    centered->addStretch(0);
    centered->addWidget(stack, 1);
    centered->addStretch(0);
    outer->addLayout(centered);
    outer->addStretch(1);
}

// The initialiser of sheet_ reads s_, which works because s_ is declared before it in the class;
// keep that order. The rows are added from top to bottom, and refreshContent later appends the
// content below them.
LauncherPane::LauncherPane(const PaneServices& services, QWidget* parent)
    : QWidget(parent), s_(services),
      sheet_(*this, s_.launcherModel().editing,
             [this](const LaunchEntry& entry, QWidget* window) { return new EditSheet(s_, entry, window); }) {
    setMinimumWidth(int(minPaneWidth(Feature::launcher)));
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(0);

    auto* host = new SettingDraftHost(s_.draftsModel(), s_.platform.fileInfo, DraftArea::launcher, this);
    column_->addWidget(host);

    auto* bar = new QWidget(this);
    auto* toolbar = new QHBoxLayout(bar);
    toolbar->setContentsMargins(24, 16, 24, 16);
    toolbar->setSpacing(12);
    toolbar->addWidget(new ThemeLabel(L("ランチャー"), UIType::heading(), Theme::ink, bar));
    std::vector<std::pair<ViewMode, std::string>> modes;
    for (const auto& [mode, name] : EnumCases<ViewMode>::cases) modes.emplace_back(mode, label(mode));
    toolbar->addWidget(new SegmentedChoice<ViewMode>(std::move(modes), s_.launcherModel().mode, bar));
    toolbar->addStretch(1);
    add_ = new AddSettingButton(s_.draftsModel(), *s_.platform.scheduler, DraftArea::launcher, ActionKind::primary,
                                [this] { newEntry(s_.launcherModel()); }, bar);
    toolbar->addWidget(add_);
    column_->addWidget(bar);
    // The note may be null, in which case the page simply has no such row.
    if (ThemeLabel* inactive = keysInactiveNote(s_.platform, this)) {
        inactive->setContentsMargins(24, 0, 24, 12);
        column_->addWidget(inactive);
    }

    banner_ = new Banner(this);
    auto* bannerRow = new QHBoxLayout(banner_);
    bannerRow->setContentsMargins(20, 8, 20, 8);
    bannerRow->setSpacing(8);
    auto* pauseIcon = new MIcon("pause", 16, true, 400, banner_);
    pauseIcon->setColor(Theme::warn.now());
    bannerRow->addWidget(pauseIcon);
    auto* bannerText =
        new ThemeLabel(L("一時停止中です。キーを押してもアプリは開きません。"), UIType::note(), Theme::warn, banner_);
    bannerText->setWordWrap(true);
    bannerRow->addWidget(bannerText, 1);
    // Resuming only clears the flag. The banner disappears because the watch on that flag, set up
    // below, calls refreshContent.
    resume_ = new ActionButton(L("再開"), ActionKind::small, [this] { s_.launcherModel().owner().pausedFlag().set(false); }, banner_);
    bannerRow->addWidget(resume_);
    column_->addWidget(banner_);

    auto again = [this] { refreshContent(); };
    watches_.push_back(s_.launcherModel().entries.observe(again));
    watches_.push_back(s_.launcherModel().mode.observe(again));
    watches_.push_back(s_.launcherModel().owner().pausedFlag().observe(again));
    // Builds the first content. shows_ starts as nothing, a value refreshContent never wants, so
    // this call cannot return early.
    refreshContent();
}

// The watch callbacks capture this, so they are dropped before any member is torn down.
LauncherPane::~LauncherPane() {
    watches_.clear();
}

// Nothing is added to the entries here; only the editing value changes.
void LauncherPane::newEntry(LauncherModel& model) { model.editing.set(LaunchEntry::make("", "", std::nullopt)); }

QSize LauncherPane::minimumSizeHint() const {
    return {int(minPaneWidth(Feature::launcher)), QWidget::minimumSizeHint().height()};
}

QSize LauncherPane::sizeHint() const { return {QWidget::sizeHint().width(), 10000}; }

void LauncherPane::refreshContent() {
    // This comes before the early return below because pausing changes neither the entries nor the
    // mode, and the banner would otherwise keep its old state.
    banner_->setVisible(s_.launcherModel().owner().pausedFlag().get());
    // Having no entries outranks the mode: in keyboard mode an empty model gives the empty state,
    // and the first entry added turns that into the keyboard. A mode other than list counts as
    // keyboard here, so a new mode needs its own case.
    const Shows want = s_.launcherModel().entries.get().empty()         ? Shows::empty
                       : s_.launcherModel().mode.get() == ViewMode::list ? Shows::list
                                                               : Shows::keyboard;
    // Going from three entries to four in list mode wants the list again, so the existing widget
    // stays and is not told of the change from here.
    if (want == shows_) return;
    shows_ = want;
    if (content_) {
        column_->removeWidget(content_);
        discardLater(content_, this);
    }
    switch (want) {
    case Shows::empty: content_ = new EmptyState(s_, this); break;
    case Shows::list: content_ = new EntryList(s_, this); break;
    case Shows::keyboard: content_ = new KeyboardMap(s_, this); break;
    case Shows::nothing: content_ = new QWidget(this); break;
    }
    // The content is the last row and the one with a stretch factor, so it takes the spare height.
    column_->addWidget(content_, 1);
    // A child made while its parent is already visible starts out hidden.
    content_->show();
}

} // namespace varnok
