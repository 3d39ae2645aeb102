/*
 * Builds the rows for how many days the run log and the macro trash are kept, shows the version,
 * and opens the run-log folder in the desktop's file viewer. Both day choices are bound straight
 * to the preferences, so a pick needs no handler here. refresh() makes the two choices read their
 * bindings again; the constructor ends with it, once both exist.
 */
#include "app/views/settings/SettingsAdvancedPage.h"

#include "app/Prefs.h"
#include "app/views/settings/SettingsRows.h"
#include "base/L10n.h"
#include "keyboard/FeatureSwitch.h"
#include "look/ActionButton.h"
#include "look/SegmentedChoice.h"
#include "look/UIType.h"
#include "platform/Platform.h"
#include "platform/Workspace.h"
#include "app/AppInfo.h"
#include "store/Store.h"

#include <QUrl>

#include <system_error>

namespace varnok {

namespace {

// Pairs each allowed day count with its label, so the row offers exactly the counts in the given
// array. A count of 7 becomes the pair of 7 and "7日".
template <std::size_t N>
std::vector<std::pair<int, std::string>> dayOptions(const std::array<int, N>& choices) {
    std::vector<std::pair<int, std::string>> options;
    for (int d : choices) options.emplace_back(d, SettingsAdvancedPage::daysLabel(d));
    return options;
}

} // namespace

std::string SettingsAdvancedPage::daysLabel(int days) { return L("%@日", std::to_string(days)); }

SettingsAdvancedPage::SettingsAdvancedPage(SettingsServices& services, QWidget* parent)
    : SettingsPage(services, parent) {
    auto* column = makeColumn(this, 16);
    {
        auto* box = new QWidget;
        auto* inner = makeColumn(box, 6);
        runLog_ = new SegmentedChoice<int>(dayOptions(FeatureSwitch::runLogDayChoices), Binding<int>::of(s_.prefs.runLogDays));
        inner->addWidget(runLog_);
        inner->addWidget(makeNote(L("マクロが動いた・止まった記録を、この日数だけ残します（Mac ごと）。")));
        folder_ = new ActionButton(L("記録のフォルダを開く"), ActionKind::small, [this] { openRunLog(); });
        inner->addWidget(folder_, 0, Qt::AlignLeft);
        column->addWidget(new SettingsRow(L("動いた記録"), box, SettingsRow::framedTop));
    }
    {
        auto* box = new QWidget;
        auto* inner = makeColumn(box, 6);
        trash_ = new SegmentedChoice<int>(dayOptions(FeatureSwitch::trashDayChoices), Binding<int>::of(s_.prefs.trashDays));
        inner->addWidget(trash_);
        inner->addWidget(makeNote(L("消したマクロを、この日数だけ残します。ゴミ箱は3台で同じなので、いちばん短い日数にした Mac で消えます。")));
        column->addWidget(new SettingsRow(L("マクロのゴミ箱"), box, SettingsRow::framedTop));
    }
    // The version is a constant of the program, not a text to translate.
    version_ = new ThemeLabel(std::string(AppInfo::version), UIType::note(), Theme::ink);
    version_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(new SettingsRow(L("バージョン"), version_));
    column->addStretch(1);
    refresh();
}

void SettingsAdvancedPage::openRunLog() {
    const std::filesystem::path folder = s_.store.runLogFolder();
    std::error_code ec;
    // With an error_code, is_directory() answers false for a missing or unreadable folder instead
    // of throwing, so the button then does nothing.
    if (!std::filesystem::is_directory(folder, ec) || !s_.platform.workspace) return;
    s_.platform.workspace->openURL(QUrl::fromLocalFile(QString::fromStdString(folder.string())).toString().toStdString());
}

void SettingsAdvancedPage::refresh() {
    runLog_->refresh();
    trash_->refresh();
}

} // namespace varnok
