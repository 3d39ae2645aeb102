/*
 * Holds the tab strip and one page for each tab, with the chosen page inside a scroll area. All
 * pages are built at the start and live as long as the view; setTab moves them in and out of the
 * scroll area. Changes in the observed preferences and model cells refresh every page, hidden ones
 * included. Separately, shown and hidden tell a page when it is really on screen, so that its
 * timers and questions run only then.
 */
#include "app/views/settings/SettingsView.h"

#include "app/AppCells.h"
#include "app/Prefs.h"
#include "app/views/settings/SettingsAdvancedPage.h"
#include "app/views/settings/SettingsFeaturesPage.h"
#include "app/views/settings/SettingsGeneralPage.h"
#include "app/views/settings/SettingsKeysPage.h"
#include "app/views/settings/SettingsPermissionsPage.h"
#include "app/views/settings/SettingsRows.h"
#include "app/views/settings/SettingsSyncPage.h"
#include "app/views/settings/SettingsTabButton.h"
#include "look/Theme.h"
#include "look/PlainScroll.h"

#include <QPainter>
#include <QScrollBar>
#include <QVBoxLayout>

namespace varnok {

namespace {

// The enum's order is the index into both buttons_ and pages_, from general at 0 to advanced at 5.
std::size_t at(SettingsTab tab) { return std::size_t(tab); }

} // namespace

SettingsView::SettingsView(SettingsServices services, SettingsTab initialTab, QWidget* parent)
    : QWidget(parent), s_(std::move(services)), tab_(initialTab) {
    setFixedSize(width, height);
    setAutoFillBackground(false);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* strip = new QHBoxLayout;
    strip->setContentsMargins(16, 10, 16, 10);
    strip->setSpacing(4);
    strip->addStretch(1);
    for (SettingsTab t : allCases<SettingsTab>()) {
        auto* button = new SettingsTabButton(t);
        QObject::connect(button, &QAbstractButton::clicked, this, [this, t] { setTab(t); });
        buttons_[at(t)] = button;
        strip->addWidget(button);
    }
    strip->addStretch(1);
    column->addLayout(strip);

    auto* rule = new ThemeFill(Theme::line);
    rule->setFixedHeight(1);
    column->addWidget(rule);

    scroll_ = plainScrollArea(nullptr);
    column->addWidget(scroll_, 1);

    pages_[at(SettingsTab::general)] = new SettingsGeneralPage(s_);
    pages_[at(SettingsTab::features)] = new SettingsFeaturesPage(s_);
    pages_[at(SettingsTab::keys)] = new SettingsKeysPage(s_);
    pages_[at(SettingsTab::sync)] = new SettingsSyncPage(s_);
    pages_[at(SettingsTab::permissions)] = new SettingsPermissionsPage(s_);
    pages_[at(SettingsTab::advanced)] = new SettingsAdvancedPage(s_);
    for (SettingsPage* page : pages_) {
        // Until its tab is chosen a page is a hidden child of this view, which therefore owns it;
        // setWidget below hands the chosen one to the scroll area.
        page->setParent(this);
        page->setContentsMargins(24, 24, 24, 24);
        page->setAutoFillBackground(false);
        page->hide();
    }

    buttons_[at(tab_)]->setSelected(true);
    scroll_->setWidget(pages_[at(tab_)]);
    pages_[at(tab_)]->show();

    subscriptions_.push_back(Theme::onChange([this] { update(); }));
    // Observing starts only after all pages exist, because a change refreshes each of them through
    // its pointer.
    observe();
    refresh();
}

// Calls hidden on each page, also on ones that were never on screen, so a page's hidden must cope
// without an earlier shown.
SettingsView::~SettingsView() {
    // The pages not in the scroll area are this view's children and go with it; the shown one goes
    // with the scroll area. Stop their timers first.
    for (SettingsPage* page : pages_) page->hidden();
}

// One handler serves all cells: whichever changes, all pages read their values again. A page that
// comes to depend on a further cell needs a subscription here, or it shows the old value until
// another refresh.
void SettingsView::observe() {
    auto again = [this] { refresh(); };
    Prefs& p = s_.prefs;
    const AppCells& m = s_.model;
    subscriptions_.push_back(p.appearance.observe(again));
    subscriptions_.push_back(p.disabledFeatures.observe(again));
    subscriptions_.push_back(p.pauseScope.observe(again));
    subscriptions_.push_back(p.pauseNotify.observe(again));
    subscriptions_.push_back(p.showMenuBarIcon.observe(again));
    subscriptions_.push_back(p.dockMode.observe(again));
    subscriptions_.push_back(p.runLogDays.observe(again));
    subscriptions_.push_back(p.trashDays.observe(again));
    subscriptions_.push_back(p.keyboardKind.observe(again));
    subscriptions_.push_back(m.paused.observe(again));
    subscriptions_.push_back(m.rules.observe(again));
    subscriptions_.push_back(m.tapInterval.observe(again));
    subscriptions_.push_back(m.currentPlace.observe(again));
    subscriptions_.push_back(m.syncMode.observe(again));
    subscriptions_.push_back(m.askSyncChoice.observe(again));
}

void SettingsView::refresh() {
    for (SettingsPage* page : pages_) page->refresh();
}

SettingsTabButton* SettingsView::tabButton(SettingsTab tab) const { return buttons_[at(tab)]; }
SettingsPage* SettingsView::page(SettingsTab tab) const { return pages_[at(tab)]; }

// Choosing the current tab again does nothing, so the scroll position stays and the page gets no
// hidden and shown pair.
void SettingsView::setTab(SettingsTab tab) {
    if (tab == tab_) return;
    SettingsPage* old = pages_[at(tab_)];
    old->hidden();
    // The old page must be taken out first, since setWidget deletes the widget it replaces.
    // takeWidget leaves it without a parent, so the next line makes this view its owner again.
    scroll_->takeWidget();
    old->setParent(this);
    old->hide();
    buttons_[at(tab_)]->setSelected(false);

    tab_ = tab;
    buttons_[at(tab_)]->setSelected(true);
    SettingsPage* now = pages_[at(tab_)];
    // Brings in what no subscription reports, such as a file path read from the store, before the
    // page appears.
    now->refresh();
    scroll_->setWidget(now);
    // Needed because the page was hidden explicitly, and setWidget does not show it again.
    now->show();
    scroll_->verticalScrollBar()->setValue(0);
    // When the tab is set before the window is visible, showEvent makes this call instead, so the
    // page does not start its work early.
    if (isVisible()) now->shown();
}

void SettingsView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Theme::ground.now());
}

void SettingsView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    pages_[at(tab_)]->shown();
}

// Only the chosen page is told, as setTab has already called hidden on the one it left.
void SettingsView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    pages_[at(tab_)]->hidden();
}

} // namespace varnok
