/*
 * Shows a bound list of application identifiers as rows and lets the user add and remove entries.
 * Each edit takes a copy of the list from the binding, changes it, sets it back and then rebuilds
 * all rows from the binding, so the rows never have to be patched one by one.
 */
#include "remap/views/AppListEditor.h"

#include "look/AppPicker.h"
#include "platform/AppID.h"
#include "base/L10n.h"
#include "look/ActionButton.h"
#include "look/AppIcons.h"
#include "look/ThemeLabel.h"
#include "look/UIType.h"
#include "platform/AppDirectory.h"
#include "platform/Dialogs.h"
#include "platform/FileInfo.h"
#include "platform/Platform.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include <algorithm>

namespace varnok {

AppListEditor::AppListEditor(const RemapServices& s, Binding<std::vector<std::string>> apps, QWidget* parent)
    : QWidget(parent), s_(s), apps_(std::move(apps)) {
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(6);
    rowsLayout_ = new QVBoxLayout;
    rowsLayout_->setSpacing(6);
    col->addLayout(rowsLayout_);
    add_ = new ActionButton("add_circle", L("アプリを追加…"), ActionKind::sub, [this] { choose(); }, this);
    col->addWidget(add_, 0, Qt::AlignLeft);
    note_ = new ThemeLabel(L("アプリを追加するまでは、すべてのアプリで効きます。"), UIType::note(), Theme::sub, this);
    note_->setWordWrap(true);
    col->addWidget(note_);
    rebuild();
}

void AppListEditor::choose() {
    const platform::Platform& p = s_.platform;
    const auto chosen = AppPicker::choose(p, L("選択"), true);
    if (!chosen || !p.fileInfo) return;
    std::vector<std::string> list = apps_.get();
    for (const auto& path : *chosen) {
        const auto id = p.fileInfo->bundleIdentifier(path);
        // list grows inside the loop, so an application chosen twice in one go is caught as well
        // as one listed before.
        if (!id || platform::listsApp(list, *id)) continue;
        list.push_back(*id);
    }
    apps_.set(list);
    rebuild();
}

void AppListEditor::remove(const std::string& bundleID) {
    std::vector<std::string> list = apps_.get();
    std::erase(list, bundleID);
    apps_.set(list);
    rebuild();
}

std::vector<std::string> AppListEditor::rowTexts() const {
    std::vector<std::string> out;
    // Relies on appListRow giving each row its text as the accessible name.
    for (QWidget* w : rows_) out.push_back(w->accessibleName().toStdString());
    return out;
}

// isHidden tells the note's own state, even while the window around it is not on screen.
bool AppListEditor::showsNote() const { return !note_->isHidden(); }

void AppListEditor::rebuild() {
    for (QWidget* w : rows_) {
        rowsLayout_->removeWidget(w);
        w->hide();
        // The rebuild may have been started by this row's own remove button, so the row is
        // destroyed only later, from the event loop.
        w->deleteLater();
    }
    rows_.clear();
    const auto apps = apps_.get();
    // The callback takes its own copy of id, because apps ends with this call.
    for (const std::string& id : apps) {
        // A list edited by hand may name an application twice; it gets one row per entry.
        QWidget* row = appListRow(s_.platform, id, [this, id] { this->remove(id); }, this);
        rowsLayout_->addWidget(row);
        rows_.push_back(row);
    }
    note_->setVisible(apps.empty());
}

} // namespace varnok
