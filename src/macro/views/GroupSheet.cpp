/*
 * Offers the groups as tiles and hands the chosen one, or a typed new name, to the callback given
 * at construction. The tiles read pick_ and set it through choose(), after which refresh() shows
 * the name field and enables the save button to match. save() calls the callback before it accepts
 * the dialog; the cancel button only rejects.
 */
#include "macro/views/GroupSheet.h"

#include "base/L10n.h"
#include "base/Text.h"
#include "look/ActionButton.h"
#include "look/ChoiceTiles.h"
#include "look/EditorSheet.h"
#include "look/Theme.h"
#include "look/ThemeLabel.h"
#include "look/UIType.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QVBoxLayout>

namespace varnok {

GroupSheet::GroupSheet(std::string current, std::vector<std::string> groups, std::function<void(const std::string&)> save,
                       QWidget* parent)
    : QDialog(parent), onSave_(std::move(save)), pick_(std::move(current)) {
    QVBoxLayout* column = sheet::smallColumn(*this, sheetWidth);
    setWindowTitle(QString::fromStdString(L("まとまり")));
    column->addWidget(new ThemeLabel(L("まとまり"), UIType::title(), Theme::ink, this));

    std::vector<std::pair<std::string, std::string>> options{{"", L("まとまりなし")}};
    for (const std::string& g : groups) options.emplace_back(g, g);
    options.emplace_back(freshKey, L("新しいまとまり"));
    auto* tiles = new ChoiceTiles<std::string>(
        std::move(options), Binding<std::string>{[this] { return pick_; }, [this](const std::string& k) { choose(k); }}, 3,
        {}, {}, this);
    tiles->setFixedWidth(sheetWidth - 48);
    tiles_ = tiles;
    column->addWidget(tiles);

    fresh_ = sheet::lineField(*this, sheetWidth, L("まとまりの名前（例: 経理）"), L("まとまりの名前"));
    connect(fresh_, &QLineEdit::textChanged, this, [this] { refresh(); });
    column->addWidget(fresh_);

    save_ = sheet::cancelAndSave(*column, *this, [this] { reject(); }, [this] { this->save(); }).save;
    refresh();
}

void GroupSheet::choose(const std::string& key) {
    pick_ = key;
    if (tiles_) tiles_->refresh();
    refresh();
    if (pick_ == freshKey) fresh_->setFocus();
}

void GroupSheet::refresh() {
    // The name field exists before the button does, so a call during construction has nothing to
    // set yet.
    if (!save_) return;
    const bool fresh = pick_ == freshKey;
    // Leaving the tile keeps what was typed for a return to it.
    fresh_->setVisible(fresh);
    // Only the new-group tile needs text; this is the same test as in save(), so a name that trims
    // to nothing keeps the button off.
    save_->setEnabled(!fresh || !trimSpaces(fresh_->text().toStdString()).empty());
}

void GroupSheet::save() {
    std::string value = pick_;
    // keyPressEvent() gets here without passing the button, hence the second test; an empty name
    // leaves the dialog open.
    if (pick_ == freshKey) {
        value = trimSpaces(fresh_->text().toStdString());
        if (value.empty()) return;
    }
    if (onSave_) onSave_(value);
    accept();
}

void GroupSheet::keyPressEvent(QKeyEvent* event) {
    if (!sheet::cancelOrSave(*this, *event, [this] { save(); })) QDialog::keyPressEvent(event);
}

void GroupSheet::paintEvent(QPaintEvent*) { QPainter(this).fillRect(rect(), Theme::ground.now()); }

} // namespace varnok
