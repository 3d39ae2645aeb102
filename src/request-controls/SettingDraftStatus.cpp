/*
 * Keeps a small row that shows either a request's progress or a button with the number of waiting
 * drafts, and hides itself when there is neither. Changes of the observed model cells all call
 * refresh(), which derives the whole row from the present values, so it does not matter which cell
 * changes first. Progress takes precedence over drafts.
 */
#include "request-controls/SettingDraftStatus.h"

#include "claude/DraftsModel.h"
#include "base/L10n.h"
#include "request-controls/ProgressSpinner.h"
#include "look/ActionButton.h"
#include "look/Theme.h"
#include "look/ThemeLabel.h"
#include "look/UIType.h"

#include <QHBoxLayout>

#include <algorithm>

namespace varnok {

SettingDraftStatus::SettingDraftStatus(DraftsModel& model, DraftArea area, QWidget* parent)
    : QWidget(parent), model_(model), area_(area) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    spinner_ = new ProgressSpinner(14, this);
    row->addWidget(spinner_);
    status_ = new ThemeLabel("", UIType::note(), Theme::sub, this);
    status_->setMaximumWidth(320);
    row->addWidget(status_);
    stop_ = new ActionButton(L("止める"), ActionKind::small, [this] { model_.claude.stop(); }, this);
    row->addWidget(stop_);
    drafts_ = new ActionButton("auto_awesome", "", ActionKind::small, [this] {
        // Fetched anew at the click, since the list may differ from the one last counted; if it is
        // empty, nothing opens.
        const auto list = drafts();
        if (!list.empty()) model_.reviewingDraft.set(list.front());
    }, this);
    drafts_->setToolTip(QString::fromStdString(L("Claude Code が作った下書きです。中身を見て、入れるか捨てます")));
    row->addWidget(drafts_);

    ClaudeHelper& h = model_.claude;
    phase_ = h.phase.observe([this] { refresh(); });
    text_ = h.status.observe([this] { refresh(); });
    area__ = h.settingArea.observe([this] { refresh(); });
    list_ = model_.settingDrafts.observe([this] { refresh(); });
    refresh();
}

// Returns copies. A draft touching two areas is listed, and counted, in the rows of both.
std::vector<SettingDraft> SettingDraftStatus::drafts() const {
    std::vector<SettingDraft> out;
    for (const SettingDraft& d : model_.settingDrafts.get()) {
        const auto areas = d.areas();
        if (std::find(areas.begin(), areas.end(), area_) != areas.end()) out.push_back(d);
    }
    return out;
}

bool SettingDraftStatus::showsProgress() const {
    return model_.claude.running() && model_.claude.settingArea.get() == area_;
}

void SettingDraftStatus::refresh() {
    const bool progress = showsProgress();
    // Counting 0 during progress is what hides the drafts button below, even while drafts wait.
    const std::size_t count = progress ? 0 : drafts().size();
    spinner_->setVisible(progress);
    status_->setVisible(progress);
    stop_->setVisible(progress);
    if (progress) {
        const QString line = QString::fromStdString(L("Claude Code: ") + model_.claude.status.get());
        // Shortened to the label's maximum of 320; the tooltip carries the whole line.
        status_->setText(status_->fontMetrics().elidedText(line, Qt::ElideRight, status_->maximumWidth()).toStdString());
        status_->setToolTip(line);
    }
    drafts_->setVisible(count > 0);
    if (count > 0) {
        drafts_->setText(QString::fromStdString(L("下書き %@件", std::to_string(count))));
        // The new count can change the button's width, so the layout is told to ask for its size
        // again.
        drafts_->updateGeometry();
    }
    setVisible(progress || count > 0);
}

} // namespace varnok
