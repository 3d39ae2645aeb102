/*
 * Builds the rows for appearance, login, menu-bar mark, Dock and updates, and fills them in
 * refresh(). The segmented choices write through bindings, the check boxes through click handlers.
 * The login state takes another path: it is read from the login item in the constructor and after
 * each switch, then kept in loginStatus_, so refresh() shows that kept value and does not ask the
 * system again. The Dock row exists only on a Mac desktop, and refresh() tells the two layouts
 * apart by whether dock_ is null.
 */
#include "app/views/settings/SettingsGeneralPage.h"

#include "app/Prefs.h"
#include "app/views/settings/SettingsRows.h"
#include "base/L10n.h"
#include "look/ActionButton.h"
#include "look/SegmentedChoice.h"
#include "look/ThemeCheckBox.h"
#include "platform/Platform.h"
#include "platform/UserDefaults.h"
#include "update/UpdatePrompt.h"

#include <QCheckBox>

namespace varnok {

namespace {

// TabFocus lets the keyboard reach the box, while a mouse click does not move the focus to it.
QCheckBox* makeCheckBox(const std::string& title) {
    auto* box = new ThemeCheckBox(title);
    box->setFocusPolicy(Qt::TabFocus);
    return box;
}

// requiresApproval counts as on, so the box stays ticked while the line under it asks for the
// approval. An empty status equals neither value and gives false.
bool loginIsOn(std::optional<platform::LoginItem::Status> status) {
    return status == platform::LoginItem::Status::enabled || status == platform::LoginItem::Status::requiresApproval;
}

} // namespace

// readLoginStatus() uses s_, which the base class has already set by the time loginStatus_ is
// initialised.
SettingsGeneralPage::SettingsGeneralPage(SettingsServices& services, QWidget* parent)
    : SettingsPage(services, parent), loginStatus_(readLoginStatus()) {
    auto* column = makeColumn(this, 16);

    // 外観
    std::vector<std::pair<Appearance, std::string>> looks;
    for (Appearance a : allCases<Appearance>()) looks.emplace_back(a, label(a));
    appearance_ = new SegmentedChoice<Appearance>(looks, Binding<Appearance>::of(s_.prefs.appearance));
    column->addWidget(new SettingsRow(L("外観"), appearance_, SettingsRow::framedTop));

    // ログイン時
    {
        auto* box = new QWidget;
        auto* inner = makeColumn(box, 6);
        login_ = makeCheckBox(L("ログイン時に開く"));
        // Without a login item there is nothing to switch, so the box is greyed out and refresh()
        // leaves it unticked.
        login_->setEnabled(s_.loginItem != nullptr);
        QObject::connect(login_, &QCheckBox::clicked, this, [this](bool on) { setOpenAtLogin(on); });
        inner->addWidget(login_);

        auto* approval = makeLine(8);
        approval->addWidget(makeNote(L("システム設定の「ログイン項目」で許可してください。"), Theme::warn));
        approval->addWidget(new ActionButton(L("システム設定を開く"), ActionKind::small, [this] {
            if (s_.loginItem) s_.loginItem->openSystemSettings();
        }));
        approval->addStretch(1);
        // A layout cannot be hidden as a whole, so the line is wrapped in a widget that refresh()
        // can show or hide.
        approval_ = wrap(approval);
        inner->addWidget(approval_);

        errorNote_ = makeNote("", Theme::stop);
        inner->addWidget(errorNote_);
        column->addWidget(new SettingsRow(L("ログイン時"), box));
    }

    // メニューバー
    {
        auto* box = new QWidget;
        auto* inner = makeColumn(box, 6);
        menuBar_ = makeCheckBox(L("メニューバーに印を出す"));
        // setChecked() does not emit clicked, so the refresh() that ticks this box does not write
        // the preference again.
        QObject::connect(menuBar_, &QCheckBox::clicked, this, [this](bool on) { s_.prefs.showMenuBarIcon.set(on); });
        inner->addWidget(menuBar_);
        inner->addWidget(makeNote(L("印から、窓を開く・マクロを動かす・一時停止・設定が使えます。")));
        // dockWarning_ is made either here or in the Dock row below. The same flag picks the
        // place, so it is set by the time refresh() uses it, with a text that fits the desktop.
        if (!s_.platform.macDesktop) {
            // No Dock here: without the mark, a new start of the program brings the window back.
            dockWarning_ = new WarningLine(L("印を出さないときは、窓を出すにはこのアプリをもう一度開いてください。"));
            inner->addWidget(dockWarning_);
        }
        column->addWidget(new SettingsRow(L("メニューバー"), box));
    }

    // Dock: a system name, shown as it is. A Linux desktop has none, and the choice would do nothing.
    if (s_.platform.macDesktop) {
        auto* box = new QWidget;
        auto* inner = makeColumn(box, 6);
        std::vector<std::pair<DockMode, std::string>> modes;
        for (DockMode m : allCases<DockMode>()) modes.emplace_back(m, label(m));
        dock_ = new SegmentedChoice<DockMode>(modes, Binding<DockMode>::of(s_.prefs.dockMode));
        inner->addWidget(dock_);
        dockNote_ = makeNote("");
        inner->addWidget(dockNote_);
        dockWarning_ = new WarningLine(
            L("メニューバーにも Dock にも出ません。窓を出すときは、Finder か Spotlight でこのアプリをもう一度開いてください。"));
        inner->addWidget(dockWarning_);
        column->addWidget(new SettingsRow("Dock", box, SettingsRow::framedTop));
    }

    // アップデート
    update_ = makeCheckBox(L("アップデートを自動でインストールする"));
    QObject::connect(update_, &QCheckBox::clicked, this, [this](bool on) {
        // This setting is kept under a key in the defaults store rather than in the preferences.
        // Without a store the click saves nothing, and the next refresh() unticks the box.
        if (s_.platform.defaults) s_.platform.defaults->set(UpdatePrompt::autoInstallKey, on);
    });
    column->addWidget(new SettingsRow(L("アップデート"), update_));
    column->addStretch(1);

    refresh();
}

std::optional<platform::LoginItem::Status> SettingsGeneralPage::readLoginStatus() const {
    if (!s_.loginItem) return std::nullopt;
    return s_.loginItem->status();
}

void SettingsGeneralPage::setOpenAtLogin(bool on) {
    // Drops the message of an earlier failure, so that a switch that works also clears the error
    // note.
    loginError_.reset();
    if (s_.loginItem) {
        // Failure arrives as an exception. It has to end here, because this runs from a Qt signal
        // and Qt does not support exceptions passing through its signal delivery.
        try {
            s_.loginItem->setEnabled(on);
        } catch (const std::exception& e) {
            loginError_ = L("ログイン時に開く設定を変更できませんでした（%@）", std::string(e.what()));
        }
    }
    // The box shows what the system now holds, not what was clicked.
    loginStatus_ = readLoginStatus();
    refresh();
}

void SettingsGeneralPage::refresh() {
    appearance_->refresh();

    login_->setChecked(loginIsOn(loginStatus_));
    approval_->setVisible(loginStatus_ == platform::LoginItem::Status::requiresApproval);
    errorNote_->setText(loginError_.value_or(""));
    errorNote_->setVisible(loginError_.has_value());

    const bool menuBar = s_.prefs.showMenuBarIcon.get();
    const DockMode dock = s_.prefs.dockMode.get();
    menuBar_->setChecked(menuBar);
    // With no Dock row the menu-bar mark alone decides: the warning shows when the mark is off.
    if (!dock_) {
        dockWarning_->setVisible(!menuBar);
    } else {
        dock_->refresh();
        // True when neither the menu bar nor the Dock shows the program. The warning then takes
        // the place of the note: mark off with DockMode::never shows the warning, mark on with
        // DockMode::never shows the note about the mark.
        const bool hidden = !menuBar && dock == DockMode::never;
        dockNote_->setText(dock == DockMode::never ? L("Dock と ⌘Tab に出しません。窓はメニューバーの印から開きます。")
                                                   : L("Dock に出ているあいだは、⌘Tab でも切り替えられます。"));
        dockNote_->setVisible(!hidden);
        dockWarning_->setVisible(hidden);
    }

    // A missing store and a key that was never set both count as off.
    const bool autoInstall =
        s_.platform.defaults && s_.platform.defaults->boolValue(UpdatePrompt::autoInstallKey).value_or(false);
    update_->setChecked(autoInstall);
}

} // namespace varnok
