/*
 * Shows the first-run choices and keeps them in choice_ until the user starts or puts off. A
 * change to choice_ rebuilds the parts that depend on it, while a repeating timer and the app's
 * activation re-read the permissions and redraw their column when something differs. Both ways out
 * set finished_ first, hand over to the Onboarding functions, then stop the timer, call the close
 * callback and end the dialog. Nothing is stored before that point.
 */
#include "app/views/onboarding/OnboardingSheet.h"

#include "look/EditorSheet.h"

#include "app/AppCells.h"
#include "app/Prefs.h"
#include "base/L10n.h"
#include "keyboard/FeatureSwitch.h"
#include "look/ActionButton.h"
#include "look/MIcon.h"
#include "look/SegmentedChoice.h"
#include "look/Theme.h"
#include "look/ThemeLabel.h"
#include "look/UIType.h"
#include "look/PlainScroll.h"
#include "platform/Permissions.h"
#include "platform/Workspace.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>


namespace varnok {

namespace {

// Empties a layout, nested layouts included. takeAt hands the item to the caller, hence the
// delete; for a nested layout the item is that layout itself. Widgets go through deleteLater
// because a rebuild can run inside the click signal of a button being removed, and they are hidden
// at once because they stay alive until the event loop gets to them.
void clear(QLayout* layout) {
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            w->deleteLater();
        } else if (QLayout* inner = item->layout()) {
            clear(inner);
        }
        delete item;
    }
}

// A rounded panel in one theme colour.
class Panel : public QWidget {
public:
    Panel(ColorPair fill, QWidget* parent) : QWidget(parent), fill_(fill) {}
    void setFill(ColorPair fill) {
        fill_ = fill;
        update();
    }

protected:
    // The colour pair is resolved at paint time, so a repaint is enough to follow a theme change.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), Theme::radius, Theme::radius);
        p.fillPath(shape, fill_.now());
    }

private:
    ColorPair fill_;
};

// A closing stretch, not the layout's own alignment, keeps a short column at the top: an aligned
// layout gets only its size hint's height, and wrapped lines hint one line, so its cards get squeezed.
void topAligned(QVBoxLayout* column) { column->addStretch(1); }

ThemeLabel* wrapped(const std::string& text, QFont font, ColorPair color, QWidget* parent) {
    auto* label = new ThemeLabel(text, font, color, parent);
    label->setWordWrap(true);
    return label;
}

// One feature as a check row; the whole rectangle takes the click.
class FeatureButton : public QAbstractButton {
public:
    // The ticked state is fixed for the button's life: a click changes the sheet's choice, and
    // rebuildFeatures makes a new button with the new state.
    FeatureButton(Feature f, bool on, QWidget* parent) : QAbstractButton(parent), on_(on) {
        setFocusPolicy(Qt::TabFocus);
        setCursor(Qt::PointingHandCursor);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(12, 8, 12, 8);
        row->setSpacing(10);
        auto* mark = new MIcon(on ? "check_box" : "check_box_outline_blank", 18, on, 400, this);
        // Resolved once, here, unlike the background in paintEvent, so the icon needs a rebuild to
        // follow the theme.
        mark->setColor((on ? Theme::accent : Theme::sub).now());
        row->addWidget(mark, 0, Qt::AlignTop);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        texts->addWidget(new ThemeLabel(label(f), UIType::body(), Theme::ink, this));
        texts->addWidget(wrapped(onboardingNote(f), UIType::note(), Theme::sub, this));
        row->addLayout(texts, 1);
        // Has to come after the icon and labels are made. It lets clicks on them fall through to
        // the button, which would otherwise not see them.
        for (QWidget* child : findChildren<QWidget*>()) child->setAttribute(Qt::WA_TransparentForMouseEvents);
        setAccessibleName(QString::fromStdString(label(f)));
        setAccessibleDescription(QString::fromStdString(on ? L("オン") : L("オフ")));
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
    }
    QSize sizeHint() const override { return layout()->sizeHint(); }
    QSize minimumSizeHint() const override { return layout()->minimumSize(); }
    bool hasHeightForWidth() const override { return true; }
    // The note wraps, so the row's height depends on the column's width; the layout works it out
    // and the button passes it on.
    int heightForWidth(int w) const override { return layout()->heightForWidth(w); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), Theme::radius, Theme::radius);
        p.fillPath(shape, (on_ ? Theme::accentSoft : Theme::surface).now());
    }

private:
    bool on_;
};

} // namespace

OnboardingSheet::OnboardingSheet(Services services, std::function<void()> close, QWidget* parent)
    : QDialog(parent), s_(std::move(services)), close_(std::move(close)) {
    sheet::makeSheet(*this);
    setWindowTitle(QString::fromStdString(L("%@へようこそ", s_.appName)));
    setFixedSize(sheetWidth, sheetHeight);
    // Closing hides the dialog but does not delete it, so its owner decides when it goes.
    setAttribute(Qt::WA_DeleteOnClose, false);

    // Both values must be set before the rebuild calls below, which draw from them.
    choice_ = Onboarding::initialChoice(s_.model, s_.switches);
    otherName_ = HyperKey::otherName(s_.model.rules.get());

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* header = new QVBoxLayout;
    header->setContentsMargins(24, 24, 24, 16);
    header->setSpacing(4);
    header->addWidget(new ThemeLabel(L("%@へようこそ", s_.appName), UIType::title(), Theme::ink, this));
    header->addWidget(new ThemeLabel(L("使う機能を選んでください。あとから設定の「機能」でいつでも変えられます。"),
                                     UIType::note(), Theme::sub, this));
    column->addLayout(header);

    auto* scroll = plainScrollArea(this, Qt::ScrollBarAlwaysOn);
    // Made without a parent; setWidget further down gives it to the scroll area. The boxes sit
    // inside its layout by the time they are filled, so Qt moves widgets created with the sheet as
    // parent into the scrolled body.
    auto* body = new QWidget;
    body->setAutoFillBackground(false);
    auto* inner = new QVBoxLayout(body);
    inner->setContentsMargins(24, 0, 24, 16);
    inner->setSpacing(20);
    hyperBox_ = new QVBoxLayout;
    hyperBox_->setSpacing(8);
    inner->addLayout(hyperBox_);
    auto* columns = new QHBoxLayout;
    columns->setSpacing(20);
    featureBox_ = new QVBoxLayout;
    featureBox_->setSpacing(6);
    permissionBox_ = new QVBoxLayout;
    permissionBox_->setSpacing(6);
    columns->addLayout(featureBox_, 1);
    columns->addLayout(permissionBox_, 1);
    inner->addLayout(columns);
    inner->addStretch(1);
    scroll->setWidget(body);
    column->addWidget(scroll, 1);

    auto* line = new Panel(Theme::line, this);
    line->setFixedHeight(1);
    column->addWidget(line);

    auto* footer = new QHBoxLayout;
    footer->setContentsMargins(24, 14, 24, 14);
    footer->setSpacing(8);
    status_ = new QLabel(this);
    status_->setFont(UIType::note());
    footer->addWidget(status_);
    footer->addStretch(1);
    later_ = new ActionButton(L("あとで"), ActionKind::sub, [this] { putOff(); }, this);
    start_ = new ActionButton(L("始める"), ActionKind::primary, [this] { startNow(); }, this);
    footer->addWidget(later_);
    footer->addWidget(start_);
    column->addLayout(footer);

    // Needs the boxes, the status label and the start button to exist. rebuildPermissions also
    // records the first shownPermissions_, against which later rechecks compare.
    rebuildHyper();
    rebuildFeatures();
    rebuildPermissions();
    refreshFooter();

    // On the model's scheduler, whose repeating jobs fall on whole multiples of their periods: the
    // re-read then shares its wake-ups with the model's 3 s poll.
    timer_ = s_.model.scheduler().every(recheckMs / 1000.0, [this] { recheck(); });
    // Quitting closes every window first; that is no answer to the sheet.
    qApp->installEventFilter(this);
    // Coming back from the system settings shows a new grant at once instead of up to 2 s later.
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive) recheck();
    });
    // Icons and the status text take their colours when they are built or refreshed, so repainting
    // alone would leave the old theme's colours in place.
    watches_.push_back(Theme::onChange([this] {
        rebuildHyper();
        rebuildFeatures();
        rebuildPermissions();
        refreshFooter();
        update();
    }));
}

void OnboardingSheet::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Theme::ground.now());
}

// --- the parts ---------------------------------------------------------------------------------------

void OnboardingSheet::rebuildHyper() {
    // The old control and note are on their way out after this; hyperChoice_ and hyperNote_ are
    // pointed at their successors before the method returns.
    clear(hyperBox_);
    hyperBox_->addWidget(new ThemeLabel(L("ハイパーキー"), UIType::bodyBold(), Theme::ink, this));
    hyperBox_->addWidget(wrapped(L("⌃⌥⇧⌘ の4つを、1つのキーで押せるようにします。ほかのアプリのキーとぶつからないので、"
                                   "ランチャーやキーの割り当ての土台になります。どのキーにしますか。"),
                                 UIType::note(), Theme::sub, this));
    std::vector<std::pair<std::optional<HyperKey>, std::string>> options;
    // Keeping the present key is offered only when another key already has the role. That option
    // carries no value, which is distinct from choosing none.
    if (otherName_) options.emplace_back(std::nullopt, L("今のまま（%@）", *otherName_));
    for (HyperKey k : HyperKey::allCases()) options.emplace_back(k, k.label());
    // The control reads choice_ and writes through chooseHyper, so the note, the permissions and
    // the footer follow a pick.
    Binding<std::optional<HyperKey>> binding{[this] { return choice_.hyper; },
                                              [this](const std::optional<HyperKey>& v) { chooseHyper(v); }};
    auto* choice = new SegmentedChoice<std::optional<HyperKey>>(std::move(options), binding, this);
    hyperChoice_ = choice;
    hyperBox_->addWidget(choice, 0, Qt::AlignLeft);
    hyperNote_ = wrapped(hyperNote(), UIType::note(), Theme::ink, this);
    // Reserves room so that switching between notes of different length moves the columns below
    // less.
    hyperNote_->setMinimumHeight(36);
    hyperNote_->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    hyperBox_->addWidget(hyperNote_);
}

std::string OnboardingSheet::hyperNote() const {
    return choice_.hyper ? choice_.hyper->note() : L("今のハイパーキーをそのまま使います。");
}

// Redraws the whole list from choice_. toggleFeature calls this from a click on one of the buttons
// being replaced, which works because clear defers their deletion.
void OnboardingSheet::rebuildFeatures() {
    clear(featureBox_);
    featureBox_->addWidget(new ThemeLabel(L("使う機能"), UIType::bodyBold(), Theme::ink, this));
    for (Feature f : Onboarding::features()) {
        auto* b = new FeatureButton(f, choice_.selected.contains(f), this);
        connect(b, &QAbstractButton::clicked, this, [this, f] { toggleFeature(f); });
        featureBox_->addWidget(b);
    }
    topAligned(featureBox_);
}

// Worked out afresh from the choice on each call. For an unchanged choice the order must stay the
// same, since granted states are matched to requests by position.
std::vector<Onboarding::PermissionRequest> OnboardingSheet::requests() const {
    return Onboarding::permissions(choice_.selected, choice_.hyper);
}

// Gathers what the column depends on: the choice, one granted state per request in the same order,
// and the notes left by failed asks. Comparing two of these tells whether a redraw is needed.
OnboardingSheet::PermissionView OnboardingSheet::permissionView() const {
    PermissionView view{choice_, {}, askNote_};
    // A state that cannot be read counts as not granted.
    for (const auto& request : requests()) view.granted.push_back(varnok::granted(request.item, s_.permissions).value_or(false));
    return view;
}

void OnboardingSheet::rebuildPermissions() {
    // Taken first, so the rows below draw the same states that the next recheck compares with.
    shownPermissions_ = permissionView();
    clear(permissionBox_);
    // clear has scheduled these labels for deletion. The null also tells permissionBoxText and
    // launcherLineShown that nothing of the kind is on show.
    emptyBox_ = nullptr;
    launcherLine_ = nullptr;
    permissionBox_->addWidget(new ThemeLabel(L("要る許可"), UIType::bodyBold(), Theme::ink, this));
    const auto list = requests();
    if (list.empty()) {
        auto* box = new Panel(Theme::surface, this);
        auto* boxRow = new QVBoxLayout(box);
        boxRow->setContentsMargins(12, 12, 12, 12);
        // An empty list has two causes: nothing is chosen yet, or the choices need no permission.
        // They get different texts.
        const bool nothing = choice_.selected.empty() && choice_.hyper == HyperKey(HyperKey::none);
        emptyBox_ = wrapped(nothing ? L("機能を選ぶと、要る許可がここに出ます。") : L("選んだ機能は、許可がなくても使えます。"),
                            UIType::note(), Theme::sub, box);
        boxRow->addWidget(emptyBox_);
        permissionBox_->addWidget(box);
    }
    for (std::size_t i = 0; i < list.size(); ++i) {
        const auto& request = list[i];
        const bool granted = shownPermissions_.granted[i];
        auto* panel = new Panel(Theme::surface, this);
        auto* rows = new QVBoxLayout(panel);
        rows->setContentsMargins(12, 12, 12, 12);
        rows->setSpacing(6);
        auto* top = new QHBoxLayout;
        top->setSpacing(8);
        top->addWidget(new ThemeLabel(label(request.item), UIType::body(), Theme::ink, panel));
        top->addStretch(1);
        const ColorPair stateColor = granted ? Theme::good : Theme::warn;
        auto* mark = new MIcon(granted ? "check_circle" : "warning", 16, true, 400, panel);
        mark->setColor(stateColor.now());
        top->addWidget(mark);
        top->addSpacing(-4);
        top->addWidget(new ThemeLabel(granted ? L("許可済み") : L("まだ"), UIType::note(), stateColor, panel));
        rows->addLayout(top);
        std::string joined;
        // Reasons A and B become "A・B"; the first gets no separator.
        for (const std::string& r : request.reasons) joined += (joined.empty() ? "" : "・") + r;
        rows->addWidget(wrapped(request.item == PermissionItem::screenCapture
                                    ? L("マクロの「画像をクリック」を使うときだけ要ります。")
                                    : L("%@で使います。", joined),
                                UIType::note(), Theme::sub, panel));
        if (!granted) {
            // The hint from an earlier ask is shown only while the permission is still ungranted.
            if (auto it = askNote_.find(request.item); it != askNote_.end())
                rows->addWidget(wrapped(it->second, UIType::note(), Theme::warn, panel));
            auto* buttons = new QHBoxLayout;
            buttons->setSpacing(8);
            // A copy for the button callbacks, which run long after the local list that request
            // refers to is gone.
            const PermissionItem item = request.item;
            buttons->addWidget(new ActionButton(L("許可する"), ActionKind::small, [this, item] { ask(item); }, panel));
            buttons->addWidget(new ActionButton(L("システム設定を開く"), ActionKind::small,
                                                [this, item] { s_.workspace.openURL(settingsURL(item)); }, panel));
            buttons->addStretch(1);
            rows->addLayout(buttons);
        }
        permissionBox_->addWidget(panel);
    }
    // With an empty list the box above already says that no permission is needed, so the line
    // appears only beside actual requests.
    if (!list.empty() && choice_.selected.contains(Feature::launcher)) {
        permissionBox_->addSpacing(2);
        launcherLine_ = wrapped(L("ランチャーは、許可がなくても使えます（fn を使うキーを除く）。"), UIType::note(), Theme::sub, this);
        permissionBox_->addWidget(launcherLine_);
    }
    topAligned(permissionBox_);
}

// The number counts features alone. With no feature ticked and a hyper key chosen, the choice is
// valid, the text says 0 and the start button is enabled.
void OnboardingSheet::refreshFooter() {
    const bool ok = Onboarding::canStart(choice_);
    status_->setText(QString::fromStdString(ok ? L("機能を %@ つ選んでいます", std::to_string(choice_.selected.size()))
                                               : L("機能かハイパーキーを1つ以上選んでください")));
    QPalette pal = status_->palette();
    pal.setColor(QPalette::WindowText, (ok ? Theme::sub : Theme::warn).now());
    status_->setPalette(pal);
    start_->setEnabled(ok);
}

// --- what the user does ------------------------------------------------------------------------------

void OnboardingSheet::toggleFeature(Feature f) {
    // erase returns 0 when the feature was not ticked, and then it is inserted; otherwise the
    // erase was the whole change.
    if (!choice_.selected.erase(f)) choice_.selected.insert(f);
    rebuildFeatures();
    rebuildPermissions();
    refreshFooter();
}

// Refreshes the control rather than rebuilding it, as the call may come from that control's own
// binding. The feature rows do not depend on the hyper key and stay as they are.
void OnboardingSheet::chooseHyper(std::optional<HyperKey> hyper) {
    choice_.hyper = hyper;
    if (hyperChoice_) hyperChoice_->refresh();
    if (hyperNote_) hyperNote_->setText(hyperNote());
    rebuildPermissions();
    refreshFooter();
}

// The timer's callback holds this. When the sheet goes without finish having run, as on quitting,
// this is what stops it.
OnboardingSheet::~OnboardingSheet() { timer_.cancel(); }

void OnboardingSheet::ask(PermissionItem item) {
    // The note is stored before recheck, so the view differs from the shown one and the hint
    // appears even though the granted state has not changed.
    if (!varnok::ask(item, s_.permissions))
        askNote_[item] = L("確認が出ないときは、「システム設定を開く」で一覧のスイッチをオンにしてください。"
                           "一覧になければ ＋ から「アプリケーション」の %@ を足します。",
                           s_.appName);
    recheck();
}

void OnboardingSheet::recheck() {
    ++tick_;
    // An unchanged view leaves the widgets in place, so the poll does not replace buttons while
    // the user is pointing at them.
    if (permissionView() != shownPermissions_) rebuildPermissions();
}

std::optional<std::string> OnboardingSheet::askNote(PermissionItem item) const {
    auto it = askNote_.find(item);
    if (it == askNote_.end()) return std::nullopt;
    return it->second;
}

std::string OnboardingSheet::statusText() const { return status_->text().toStdString(); }

std::string OnboardingSheet::permissionBoxText() const { return emptyBox_ ? emptyBox_->text() : ""; }

bool OnboardingSheet::launcherLineShown() const { return launcherLine_ != nullptr; }

void OnboardingSheet::startNow() {
    // canStart is tested again because the Return key comes here without passing through the
    // button's enabled state.
    if (finished_ || !Onboarding::canStart(choice_)) return;
    // Set before anything is stored, so a reject arriving in the meantime no longer counts as
    // putting off.
    finished_ = true;
    Onboarding::start(choice_, s_.model, s_.prefs, s_.switches, s_.defaults);
    finish();
    QDialog::accept();
}

void OnboardingSheet::putOff() {
    if (finished_) return;
    finished_ = true;
    Onboarding::later(s_.model, s_.defaults);
    finish();
    QDialog::reject();
}

bool OnboardingSheet::eventFilter(QObject* watched, QEvent* event) {
    // The event is only noted; returning false lets it go on to the application. From then on
    // reject closes the sheet without writing the shown flag.
    if (watched == qApp && event->type() == QEvent::Quit) quitting_ = true;
    return false;
}

// Esc and the window manager's close both end here: they count as "あとで".
void OnboardingSheet::reject() {
    // putOff sets finished_ and calls QDialog::reject itself, so this branch runs at most once.
    if (!finished_ && !quitting_) {
        putOff();
        return;
    }
    QDialog::reject();
}

// startNow and putOff still call into QDialog after this, so the close callback must leave the
// sheet alive until they return.
void OnboardingSheet::finish() {
    timer_.cancel();
    if (close_) close_();
}

void OnboardingSheet::keyPressEvent(QKeyEvent* event) {
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && event->modifiers() == Qt::NoModifier) {
        startNow();
        return;
    }
    // Other keys keep QDialog's handling; Esc reaches reject from there.
    QDialog::keyPressEvent(event);
}

} // namespace varnok
