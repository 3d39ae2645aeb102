/*
 * Lays out the main window's content and keeps it in step with the model. The constructor builds
 * the layout first, fills in the pane and guide, and only then subscribes to the model, so the
 * handlers find their widgets in place. A feature change updates the sidebar's fold and then swaps
 * the pane; a width change updates only the fold. Both decisions read width_, which resizeEvent()
 * records. The onboarding sheet and the model's showOnboarding flag follow each other in both
 * directions.
 */
#include "app/views/main/ContentView.h"

#include "app/AppModel.h"
#include "app/Prefs.h"
#include "app/views/main/AccessibilityGuide.h"
#include "app/views/main/FeatureSidebar.h"
#include "app/views/main/NoticeStrip.h"
#include "app/views/onboarding/OnboardingSheet.h"
#include "look/Theme.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QResizeEvent>
#include <QVBoxLayout>

#include <cmath>

namespace varnok {

// Computed once and kept. The 57 is the 56-pixel folded sidebar plus the 1-pixel separator, so a
// widest pane of 870 gives 927.
double ContentView::minWidth() {
    static const double width = largestMinPaneWidth() + sidebarFolded;
    return width;
}

ContentView::ContentView(Services services, QWidget* parent) : QWidget(parent), s_(std::move(services)) {
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(0);

    row_ = new QHBoxLayout;
    row_->setContentsMargins(0, 0, 0, 0);
    row_->setSpacing(0);
    sidebar_ = new FeatureSidebar({s_.model, s_.prefs, s_.switches, s_.defaults, s_.clipboardCount, s_.showSettings, s_.watchClipboard},
                                  narrow(), this);
    row_->addWidget(sidebar_);
    separator_ = new QWidget(this);
    separator_->setFixedWidth(1);
    row_->addWidget(separator_);
    column_->addLayout(row_, 1);

    notice_ = new NoticeStrip(s_.model, this);
    column_->addWidget(notice_);

    showPane();
    refreshGuide();

    auto guide = [this] { refreshGuide(); };
    watches_.push_back(s_.model.axTrusted.observe(guide));
    watches_.push_back(s_.model.rules.observe(guide));
    watches_.push_back(s_.model.entries.observe(guide));
    watches_.push_back(s_.model.windowSettings.observe(guide));
    // The fold is settled first, so the sidebar has its new width before the new pane joins the
    // row.
    watches_.push_back(s_.model.feature.observe([this] {
        refreshNarrow();
        showPane();
    }));
    watches_.push_back(s_.model.showOnboarding.observe([this] { onboardingChanged(); }));
    watches_.push_back(Theme::onChange([this] { update(); }));
    setMinimumSize(int(std::ceil(minWidth())), int(minHeight));
    // Presents the sheet at once if the flag is already set at construction.
    onboardingChanged();
}

QSize ContentView::minimumSizeHint() const { return {int(std::ceil(minWidth())), int(minHeight)}; }
QSize ContentView::sizeHint() const { return {1100, 760}; }

OnboardingSheet* ContentView::onboardingSheet() const { return static_cast<OnboardingSheet*>(sheet_.data()); }

// The threshold depends on the selected feature: a pane minimum of 870 gives 870 + 251 = 1121, so
// a width of 1100 folds the sidebar.
bool ContentView::narrow() const { return width_ < minPaneWidth(s_.model.feature.get()) + sidebarOpen; }

// Measures against the macro pane's minimum whichever feature is selected. Above that threshold
// the user's stored choice decides: a width of 1200 leaves 949 with the sidebar open and 1143 with
// it folded.
double ContentView::paneWidth() const {
    const double macroThreshold = minPaneWidth(Feature::macro) + sidebarOpen;
    if (width_ < macroThreshold) return width_ - sidebarFolded;
    return width_ - (FeatureSidebar::userCollapsed(s_.defaults) ? sidebarFolded : sidebarOpen);
}

void ContentView::refreshNarrow() { sidebar_->setNarrow(narrow()); }

void ContentView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // A change of height alone cannot alter the fold.
    if (double(event->size().width()) == width_) return;
    width_ = event->size().width();
    refreshNarrow();
}

void ContentView::showPane() {
    const Feature f = s_.model.feature.get();
    // Each feature's pane starts afresh, so the swap and remap sections never share view state.
    if (pane_ && paneFeature_ == f) return;
    // paneFeature_ starts as launcher, so the early return above also tests pane_; otherwise a
    // first launcher pane would never be built. The old pane is deleted later because the change
    // may come from one of its own events.
    if (pane_) {
        row_->removeWidget(pane_);
        pane_->hide();
        pane_->deleteLater();
    }
    paneFeature_ = f;
    pane_ = s_.panes ? s_.panes(f, *this) : nullptr;
    if (!pane_) {
        pane_ = new QWidget;
        pane_->setMinimumWidth(int(minPaneWidth(f)));
    }
    // setParent() hides a widget, hence the show() below.
    pane_->setParent(this);
    pane_->setObjectName(QString::fromStdString(std::string(caseName(f))));
    row_->addWidget(pane_, 1, Qt::AlignTop);
    pane_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    pane_->show();
}

// Acts only when the need and the guide's presence differ, so repeated notifications do nothing.
void ContentView::refreshGuide() {
    const bool want = AccessibilityGuide::wanted(s_.model);
    if (want && !guide_) {
        guide_ = new AccessibilityGuide(s_.model, s_.permissions, s_.workspace, s_.appName, this);
        column_->insertWidget(0, guide_);
    } else if (!want && guide_) {
        column_->removeWidget(guide_);
        guide_->hide();
        guide_->deleteLater();
        guide_ = nullptr;
    }
}

void ContentView::onboardingChanged() {
    const bool want = s_.model.showOnboarding.get();
    if (want && !sheet_) {
        // Made afresh each time, so its choices start from the current switches and rules.
        auto* sheet = new OnboardingSheet({s_.model, s_.prefs, s_.switches, s_.defaults, s_.permissions, s_.workspace,
                                           s_.appName},
                                          {}, window());
        sheet->setAttribute(Qt::WA_DeleteOnClose, true);
        // Closing the sheet itself clears the flag, which re-enters onboardingChanged(); the sheet
        // is already hidden then, so done() is not called again.
        QObject::connect(sheet, &QDialog::finished, this, [this] {
            if (s_.model.showOnboarding.get()) s_.model.showOnboarding.set(false);
        });
        sheet_ = sheet;
        sheet->open();
    } else if (!want && sheet_) {
        OnboardingSheet* sheet = onboardingSheet();
        // Cleared before done(), whose finished signal could otherwise lead back to this sheet.
        sheet_ = nullptr;
        if (sheet->isVisible()) sheet->done(QDialog::Rejected);
    }
}

void ContentView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Theme::ground.now());
    // The separator has no painting of its own; this view fills its place.
    p.fillRect(separator_->geometry(), Theme::line.now());
}

} // namespace varnok
