/*
 * Builds the permission banner and decides when it is needed. The constructor lays out the title,
 * the numbered steps, the help text and three buttons, whose handlers go straight to the
 * permission request, the system settings and the model's refresh. wanted is a separate check on
 * the model, so it can be asked without a banner. Colours painted here are read from the theme at
 * the time of use, and a theme subscription triggers the repaint.
 */
#include "app/views/main/AccessibilityGuide.h"

#include "base/L10n.h"
#include "keyboard/Accessibility.h"
#include "look/ActionButton.h"
#include "look/MIcon.h"
#include "look/Theme.h"
#include "look/ThemeLabel.h"
#include "look/UIType.h"
#include "window/WindowSettings.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace varnok {

AccessibilityGuide::AccessibilityGuide(const AppCells& model, platform::Permissions& permissions,
                                       platform::Workspace& workspace, std::string appName, QWidget* parent)
    : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(8);

    auto* title = new QHBoxLayout;
    title->setSpacing(8);
    auto* mark = new MIcon("warning", 18, true, 400, this);
    mark->setColor(Theme::warn.now());
    title->addWidget(mark);
    title->addWidget(new ThemeLabel(L("開いたあとの操作には、アクセシビリティの許可が必要です"), UIType::bodyBold(),
                                    Theme::ink, this));
    title->addStretch(1);
    column->addLayout(title);

    auto* steps = new QVBoxLayout;
    steps->setSpacing(4);
    for (const std::string& step : {L("1. 「許可する」をクリックし、確認の画面で「システム設定を開く」を選択する"),
                                    L("2. 「アクセシビリティ」の「%@」をオンにする", appName),
                                    L("3. ここに戻る（自動で確認し直します）")})
        steps->addWidget(new ThemeLabel(step, UIType::note(), Theme::ink, this));
    column->addLayout(steps);

    auto* help = new ThemeLabel(notListedHelp(appName), UIType::note(), Theme::sub, this);
    help->setWordWrap(true);
    column->addWidget(help);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    // This handler and the next hold references, so permissions and workspace have to outlive the
    // banner.
    ask_ = new ActionButton(L("許可する"), ActionKind::primary, [&permissions] { Accessibility::ask(permissions); }, this);
    open_ = new ActionButton(L("システム設定を開く"), ActionKind::sub,
                             [&workspace] { Accessibility::openSettings(workspace); }, this);
    // The model is captured by value, so this handler does not depend on the caller's object
    // staying alive.
    retry_ = new ActionButton(L("再試行"), ActionKind::sub, [model] { model.refreshKM(); }, this);
    buttons->addWidget(ask_);
    buttons->addWidget(open_);
    buttons->addWidget(retry_);
    buttons->addStretch(1);
    column->addLayout(buttons);

    // Fixed vertically, so the banner keeps the height of its content and spare room in the window
    // goes elsewhere.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // The mark was given its colour once and needs the new one set; update is enough for the
    // background, since paintEvent looks the colour up again. The subscription is kept in a
    // member, so it is tied to the banner's life.
    themed_ = Theme::onChange([this, mark] {
        mark->setColor(Theme::warn.now());
        update();
    });
}

std::string AccessibilityGuide::notListedHelp(const std::string& appName) {
    // The name is passed twice because the text has two placeholders.
    return L("一覧に「%@」が出ないときは、「＋」から「アプリケーション」フォルダの「%@」を選んで追加してください。", appName,
             appName);
}

// The model's own need wins outright. Otherwise a granted permission hides the banner, and a
// missing one shows it only if something enabled depends on it: with no rules on but one window
// setting on, the answer is true.
bool AccessibilityGuide::wanted(const AppCells& model) {
    if (model.needsAccessibility()) return true;
    if (model.axTrusted.get()) return false;
    return model.rulesOn() > 0 || model.windowSettings->anyOn();
}

void AccessibilityGuide::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Theme::warnSoft.now());
}

} // namespace varnok
