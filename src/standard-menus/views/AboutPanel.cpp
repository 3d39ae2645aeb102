/*
 * Builds the about dialog from an AboutInfo and keeps the single instance that showAboutPanel
 * reuses. makeAboutPanel lays out a new dialog on each call and leaves it to the caller; only
 * showAboutPanel stores one in the shared pointer and lets it delete itself on close. After that
 * the pointer is null again, and the next request builds a new panel.
 */
#include "standard-menus/views/AboutPanel.h"

#include "look/Theme.h"
#include "look/ThemeLabel.h"
#include "look/UIType.h"
#include "standard-menus/views/StandardMenuItems.h"
#include "platform/qt/QtHost.h"

#include <QDialog>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

namespace varnok::StandardMenus {

namespace {

constexpr int kIconSide = 64;
// Wide enough that the title bar's text and buttons are never cut.
constexpr int kMinimumWidth = 280;

// The page's ground, painted, so that it follows the look as it changes.
class Panel final : public QDialog {
public:
    using QDialog::QDialog;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), Theme::ground.now());
    }
};

QPointer<QDialog>& thePanel() {
    // QPointer turns null by itself when Qt deletes the dialog, so no close handler has to clear
    // it.
    static QPointer<QDialog> panel;
    return panel;
}

ThemeLabel* centered(const std::string& text, const QFont& font, ColorPair color, QWidget* parent) {
    auto* label = new ThemeLabel(text, font, color, parent);
    label->setAlignment(Qt::AlignHCenter);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->setObjectName("aboutText");
    return label;
}

} // namespace

QDialog* makeAboutPanel(const AboutInfo& info, QWidget* parent) {
    auto* panel = new Panel(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    panel->setWindowTitle(QString::fromStdString(L("%@について", info.name)));
    panel->setObjectName("aboutPanel");

    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(32, 24, 32, 24);
    column->setSpacing(6);
    column->setSizeConstraint(QLayout::SetFixedSize);
    if (!info.icon.isNull()) {
        auto* icon = new QLabel(panel);
        icon->setObjectName("aboutIcon");
        icon->setFixedSize(kIconSide, kIconSide);
        // The pixmap is asked for at the panel's pixel ratio, so the icon stays sharp on a
        // high-density screen.
        icon->setPixmap(info.icon.pixmap(QSize(kIconSide, kIconSide), panel->devicePixelRatioF()));
        column->addWidget(icon, 0, Qt::AlignHCenter);
        column->addSpacing(8);
    }
    column->addWidget(centered(info.name, UIType::font(16, QFont::Bold), Theme::ink, panel));
    column->addWidget(centered(L("バージョン %@", info.version), UIType::font(11), Theme::sub, panel));
    if (!info.copyright.empty()) {
        column->addSpacing(6);
        column->addWidget(centered(info.copyright, UIType::font(10), Theme::sub, panel));
    }
    // The layout fixes the panel at its contents' size: the texts' column keeps it this wide at least.
    const int margins = column->contentsMargins().left() + column->contentsMargins().right();
    // The margins are 32 + 32, so each label is at least 280 - 64 = 216 wide. The labels are found
    // by the object name that centered() gives them.
    for (ThemeLabel* label : panel->findChildren<ThemeLabel*>("aboutText")) label->setMinimumWidth(kMinimumWidth - margins);
    panel->adjustSize();
    return panel;
}

void showAboutPanel(const AboutInfo& info) {
    QPointer<QDialog>& panel = thePanel();
    // While a panel exists, info is not read: the open panel keeps the texts it was made with.
    if (!panel) {
        panel = makeAboutPanel(info);
        // Set here and not in makeAboutPanel, whose other callers decide for themselves how long
        // their panel lives.
        panel->setAttribute(Qt::WA_DeleteOnClose, true);
    }
    panel->show();
    platform::QtHost::raise(*panel);
    platform::QtHost::activate(*panel);
}

QDialog* aboutPanel() { return thePanel(); }

} // namespace varnok::StandardMenus
