/*
 * Lists the macOS permissions with their state, a button to ask for each and one to open its
 * system settings page. The state is not stored: refresh() queries the permissions service each
 * time, and while the page is shown a timer repeats that, so a change made in the system settings
 * appears here. shown() starts the timer and hidden() stops it. Hints left by ask() are kept per
 * item in notes_ and drawn by refresh().
 */
#include "app/views/settings/SettingsPermissionsPage.h"

#include "app/views/settings/SettingsRows.h"
#include "base/L10n.h"
#include "look/ActionButton.h"
#include "look/UIType.h"
#include "platform/Platform.h"
#include "platform/Workspace.h"

namespace varnok {

SettingsPermissionsPage::SettingsPermissionsPage(SettingsServices& services, QWidget* parent)
    : SettingsPage(services, parent) {
    auto* column = makeColumn(this, 12);
    column->addWidget(makeNote(L("このアプリが使う macOS の許可です。許可していないと、その機能だけが動きません。")));
    onboarding_ = new ActionButton(L("はじめにの画面を開く…"), ActionKind::small, [this] {
        if (s_.actions.showOnboarding) s_.actions.showOnboarding();
    });
    onboarding_->setEnabled(bool(s_.actions.showOnboarding));
    column->addWidget(onboarding_, 0, Qt::AlignLeft);

    auto* card = new ThemeFill(Theme::surface, Theme::radius);
    auto* list = makeColumn(card, 0);
    const auto items = allCases<PermissionItem>();
    for (std::size_t i = 0; i < items.size(); ++i) {
        const PermissionItem item = items[i];
        // Rows are filled by position but refresh() finds them by the enumerator's value, so the
        // PermissionItem values must count up from 0 in the order of allCases.
        Row& r = rows_[i];
        auto* rowWidget = new QWidget;
        auto* line = new QHBoxLayout(rowWidget);
        line->setContentsMargins(14, 12, 14, 12);
        line->setSpacing(12);
        r.glyph = new ThemeIcon("info", 18, true, Theme::sub);
        line->addWidget(r.glyph, 0, Qt::AlignTop);

        auto* texts = new QVBoxLayout;
        texts->setSpacing(4);
        auto* head = makeLine(8);
        r.title = new ThemeLabel(label(item), UIType::body(), Theme::ink);
        r.state = new ThemeLabel("", UIType::note(), Theme::sub);
        head->addWidget(r.title);
        head->addWidget(r.state);
        head->addStretch(1);
        texts->addLayout(head);
        r.purpose = makeNote(purpose(item));
        texts->addWidget(r.purpose);
        // Starts empty; refresh() keeps it hidden until ask() has left a note for this item.
        r.hint = makeNote("", Theme::warn);
        texts->addWidget(r.hint);
        auto* buttons = makeLine(8);
        r.request = new ActionButton(L("許可する"), ActionKind::small, [this, item] { ask(item); });
        r.openSettings = new ActionButton(L("システム設定を開く"), ActionKind::small, [this, item] {
            // Nothing is reported when the settings cannot be opened.
            if (s_.platform.workspace) s_.platform.workspace->openURL(settingsURL(item));
        });
        buttons->addWidget(r.request);
        buttons->addWidget(r.openSettings);
        buttons->addStretch(1);
        texts->addLayout(buttons);
        line->addLayout(texts, 1);
        list->addWidget(rowWidget);
        if (i + 1 < items.size()) list->addWidget(makeDivider(44));
    }
    column->addWidget(card);
    column->addWidget(makeNote(L("この画面を開いているあいだは、2秒ごとに読み直します。画面収録は、許可したあとにアプリを開き直すまで効かないことがあります。")));
    column->addStretch(1);
    refresh();
}

// The timer's callback holds a pointer to this page, so it must be stopped before the page is
// gone.
SettingsPermissionsPage::~SettingsPermissionsPage() { timer_.cancel(); }

void SettingsPermissionsPage::ask(PermissionItem item) {
    if (!s_.platform.permissions) return;
    // The varnok:: prefix is needed: inside this method a plain ask would find the member and hide
    // the free function. A false result leaves a hint on how to grant the permission by hand.
    if (!varnok::ask(item, *s_.platform.permissions))
        notes_[item] = L("確認が出ないときは、「システム設定を開く」で一覧のスイッチをオンにしてください。一覧になければ ＋ から /Applications の Varnok を足します。");
    ++tick_;
    refresh();
}

void SettingsPermissionsPage::shown() {
    // Stops a timer that may still run, so that two calls in a row do not leave two of them
    // behind.
    timer_.cancel();
    // Without a scheduler the page still works, but its state is as old as the last refresh().
    if (!s_.platform.scheduler) return;
    timer_ = s_.platform.scheduler->every(recheckSeconds, [this] {
        ++tick_;
        refresh();
    });
}

void SettingsPermissionsPage::hidden() { timer_.cancel(); }

void SettingsPermissionsPage::refresh() {
    for (PermissionItem item : allCases<PermissionItem>()) {
        Row& r = rows_[std::size_t(item)];
        // There are three outcomes: granted, refused and no answer. A missing permissions service
        // gives no answer too. An empty optional equals neither true nor false, so it falls
        // through to the neutral look in the last branch.
        const std::optional<bool> granted =
            s_.platform.permissions ? varnok::granted(item, *s_.platform.permissions) : std::optional<bool>();
        if (granted == true) {
            r.glyph->setName("check_circle");
            r.glyph->setColor(Theme::good);
            r.state->setText(L("許可されています"));
            r.state->setColor(Theme::sub);
        } else if (granted == false) {
            r.glyph->setName("warning");
            r.glyph->setColor(Theme::warn);
            r.state->setText(L("許可されていません"));
            r.state->setColor(Theme::warn);
        } else {
            r.glyph->setName("info");
            r.glyph->setColor(Theme::sub);
            r.state->setText(L("アプリごとに確認"));
            r.state->setColor(Theme::sub);
        }
        auto note = notes_.find(item);
        r.hint->setText(note != notes_.end() ? note->second : "");
        r.hint->setVisible(note != notes_.end());
        // Asking makes sense only after a definite refusal. Automation never gets this button,
        // even when refused; its row keeps the one that opens the system settings.
        r.request->setVisible(granted == false && item != PermissionItem::automation);
    }
}

} // namespace varnok
