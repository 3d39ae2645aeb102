/*
 * Shows one draft in a window-modal dialog made of a header, a scrolling body and a row of
 * buttons. The constructor makes the frame and the buttons once; build() then empties the header
 * and body and fills them anew from draft_, which lets setDraft() change the draft while the
 * dialog stays open. group(), paletteBlock() and mark() make the body's blocks in display order,
 * and bodyTexts() reads the same layouts back.
 */
#include "request-controls/SettingDraftSheet.h"

#include "claude/DraftsModel.h"
#include "remap/RulesModel.h"
#include "base/L10n.h"
#include "look/ActionButton.h"
#include "look/DiscardLater.h"
#include "look/MIcon.h"
#include "look/PlainScroll.h"
#include "look/SoftTag.h"
#include "look/Theme.h"
#include "look/ThemeLabel.h"
#include "look/ThemeRule.h"
#include "look/UIType.h"
#include "platform/FileInfo.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace varnok {

namespace {

constexpr int side = 24;

// Group titles, counts and tags pass false for wrap and keep to one line; longer texts wrap by
// default.
ThemeLabel* label(const std::string& text, QFont font, ColorPair color, QWidget* parent, bool wrap = true) {
    auto* l = new ThemeLabel(text, font, color, parent);
    l->setWordWrap(wrap);
    return l;
}

// The row has no parent until addLayout() takes it in, so the widgets put into it are created with
// their parent named.
QHBoxLayout* line(int spacing) {
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(spacing);
    return row;
}

// An entry titled Mail reads "キーなしで、Mail を開く" without a key. With a single tap the second argument
// is empty and only the key is named; any other tap adds its label in brackets.
std::string entryText(const LaunchEntry& e) {
    std::string keyPart;
    if (!e.key) {
        keyPart = L("キーなしで");
    } else {
        // A full-width bracket takes no space before "で": it would read as two.
        keyPart = e.tap == TapKind::single ? L("%@%@ で", e.key->text(), std::string())
                                           : L("%@（%@）で", e.key->text(), label(e.tap));
    }
    return L("%@、%@ を開く", keyPart, e.title);
}

std::string modeText(SettingDraft::PaletteChange::Mode mode) {
    switch (mode) {
    case SettingDraft::PaletteChange::Mode::new_: return L("新しく作る");
    case SettingDraft::PaletteChange::Mode::replace: return L("置き換え");
    case SettingDraft::PaletteChange::Mode::append: return L("項目を足す");
    }
    return {};
}

} // namespace

SettingDraftSheet::SettingDraftSheet(DraftsModel& model, SettingDraft draft, platform::FileInfo* files, QWidget* parent)
    : QDialog(parent), model_(model), draft_(std::move(draft)), files_(files) {
    setWindowModality(Qt::WindowModal);
    setFixedWidth(sheetWidth);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The dialog is held to its layout's size hint, so a header that grows with the next draft
    // resizes the window, while the body keeps its 340 and scrolls.
    column->setSizeConstraint(QLayout::SetFixedSize);

    header_ = new QWidget(this);
    header_->setFixedWidth(sheetWidth);
    column->addWidget(header_);
    auto* scroll = plainScrollArea(this, Qt::ScrollBarAlwaysOn);
    scroll->setFixedSize(sheetWidth, bodyHeight);
    body_ = new QWidget;
    bodyColumn_ = new QVBoxLayout(body_);
    bodyColumn_->setContentsMargins(side, 0, side, 16);
    bodyColumn_->setSpacing(16);
    scroll->setWidget(body_);
    column->addWidget(scroll);
    column->addWidget(new ThemeRule(Qt::Horizontal, this));

    auto* footer = new QWidget(this);
    auto* buttons = new QHBoxLayout(footer);
    buttons->setContentsMargins(side, 16, side, 16);
    buttons->setSpacing(8);
    // The handler reads draft_ at the click, not at construction, so after setDraft() it acts on
    // the draft now shown. The adopt button works the same way.
    discard_ = new ActionButton(L("捨てる"), ActionKind::stop, [this] { model_.discardSettingDraft(draft_); }, footer);
    discard_->setToolTip(QString::fromStdString(L("下書きのファイルを「捨てた」フォルダへ移します")));
    buttons->addWidget(discard_);
    finder_ = new ActionButton(L("Finder で表示"), ActionKind::ghost, [this] {
        // Without a FileInfo the button is still there but a click does nothing.
        if (files_) files_->showInFileManager(draft_.url);
    }, footer);
    buttons->addWidget(finder_);
    buttons->addStretch(1);
    later_ = new ActionButton(L("あとで"), ActionKind::sub, [this] { reject(); }, footer);
    buttons->addWidget(later_);
    adopt_ = new ActionButton("check_circle", L("入れる"), ActionKind::primary, [this] { model_.adoptSettingDraft(draft_); }, footer);
    buttons->addWidget(adopt_);
    column->addWidget(footer);
    // Comes last because build() uses header_, bodyColumn_ and adopt_, which all have to exist by
    // now.
    build();
}

// Nothing of the former draft is compared or kept: every part is rebuilt, and the adopt button's
// state is set again.
void SettingDraftSheet::setDraft(SettingDraft draft) {
    draft_ = std::move(draft);
    build();
}

std::string SettingDraftSheet::title() const { return title_ ? title_->text() : std::string(); }

// Clears the old widgets, then the layouts that held them, then fills in the header and the body:
// first what stands in the way of adopting, then the changes, then the warnings.
void SettingDraftSheet::build() {
    // The parts of the last draft leave at once and go once their own events are over.
    for (QObject* child : header_->children())
        if (auto* w = qobject_cast<QWidget*>(child)) discardLater(w, this);
    for (QObject* child : body_->children())
        if (auto* w = qobject_cast<QWidget*>(child)) discardLater(w, this);
    // A widget accepts no second layout while it has one, so the header's old layout must go
    // before the new one is made; on the first build it is null and the delete does nothing. The
    // body's column is kept and only emptied, since the helpers append to bodyColumn_.
    delete header_->layout();
    while (QLayoutItem* item = bodyColumn_->takeAt(0)) delete item;

    auto* head = new QVBoxLayout(header_);
    head->setContentsMargins(side, side, side, 12);
    head->setSpacing(8);
    auto* top = line(8);
    top->addWidget(new SoftTag(L("下書き"), header_), 0, Qt::AlignVCenter);
    // With an error the heading is the file's name without its folder, so drafts/keys.json shows
    // as keys.json.
    title_ = label(draft_.error ? draft_.url.filename().string() : draft_.summary(), UIType::heading(), Theme::ink, header_);
    top->addWidget(title_, 1, Qt::AlignVCenter);
    head->addLayout(top);
    if (!draft_.note.empty()) {
        auto* note = label(draft_.note, UIType::body(), Theme::ink, header_);
        note->setSelectable(Qt::TextSelectableByMouse);
        // 640 - 2 * 24 = 592, the width between the header's margins; fixing it settles where the
        // note wraps and so how tall it gets.
        note->setFixedWidth(sheetWidth - 2 * side);
        head->addWidget(note);
    }

    // An error does not end the build: the sections below still run and add whatever the draft
    // holds for them.
    if (draft_.error) {
        auto* block = new QVBoxLayout;
        mark(block, *draft_.error, true);
        bodyColumn_->addLayout(block);
    }
    if (!draft_.problems.empty()) {
        auto* block = new QVBoxLayout;
        block->setSpacing(6);
        block->addWidget(label(L("直さないと入れられないところ"), UIType::note(), Theme::sub, body_));
        for (const std::string& p : draft_.problems) mark(block, p, true);
        bodyColumn_->addLayout(block);
    }
    // Collects the draft's rules of one section in draft order and flags those whose id is already
    // held. The id alone decides: with 1 and 2 held, draft rules 2 and 3 give a flagged row and a
    // plain one, even if rule 3 has the same contents as rule 1.
    auto rulesOf = [this](RemapSection section) {
        std::vector<Row> rows;
        for (const RemapRule& r : draft_.rules) {
            if (r.section() != section) continue;
            const std::vector<RemapRule>& held = model_.owner().rulesSlice().rules.get();
            const bool there = std::any_of(held.begin(), held.end(),
                                           [&](const RemapRule& m) { return m.id == r.id; });
            rows.push_back(Row{draft_.sentence(r), there});
        }
        return rows;
    };
    group(L("キーの入れ替え"), rulesOf(RemapSection::swap));
    std::vector<Row> entries;
    for (const LaunchEntry& e : draft_.entries) {
        // Matched by id like the rules. The held lists are read while building, so the flags show
        // that moment and change only with the next build().
        const std::vector<LaunchEntry>& held = model_.owner().launcherEntries();
        const bool there = std::any_of(held.begin(), held.end(),
                                       [&](const LaunchEntry& m) { return m.id == e.id; });
        entries.push_back(Row{entryText(e), there});
    }
    group(L("ランチャー"), entries);
    group(L("キーの割り当て"), rulesOf(RemapSection::shortcut));
    for (const auto& change : draft_.palettes) paletteBlock(change);
    if (!draft_.warnings.empty()) {
        auto* block = new QVBoxLayout;
        block->setSpacing(6);
        block->addWidget(label(L("見ておくところ"), UIType::note(), Theme::sub, body_));
        for (const std::string& w : draft_.warnings) mark(block, w, false);
        bodyColumn_->addLayout(block);
    }
    // Takes up spare height below the blocks, so that a short draft stays together at the top.
    bodyColumn_->addStretch(1);
    // The button outlives the rebuild, so its state must be set both ways for each draft.
    adopt_->setEnabled(draft_.canAdopt());
}

// The row goes into the given block's layout, but icon and label are children of body_, where the
// next build() looks for widgets to discard. Errors and problems pass warn as true; the draft's
// warnings pass false and get the quieter "info" look.
void SettingDraftSheet::mark(QVBoxLayout* into, const std::string& text, bool warn) {
    auto* row = line(6);
    auto* icon = new MIcon(warn ? "warning" : "info", 16, warn, 400, body_);
    icon->setColor((warn ? Theme::warn : Theme::sub).now());
    row->addWidget(icon, 0, Qt::AlignTop);
    row->addWidget(label(text, UIType::note(), warn ? Theme::warn : Theme::sub, body_), 1);
    into->addLayout(row);
}

void SettingDraftSheet::group(const std::string& title, const std::vector<Row>& rows) {
    // A section without rows gets no heading either, and so adds nothing to bodyTexts().
    if (rows.empty()) return;
    auto* block = new QVBoxLayout;
    block->setSpacing(0);
    auto* head = line(8);
    head->addWidget(label(title, UIType::bodyBold(), Theme::ink, body_, false));
    head->addWidget(label(L("%@件", std::to_string(rows.size())), UIType::monoDigits(UIType::note()), Theme::sub, body_, false));
    head->addStretch(1);
    block->addLayout(head);
    block->addSpacing(6);
    for (const Row& r : rows) {
        auto* row = line(8);
        row->setContentsMargins(0, 8, 0, 8);
        row->addWidget(label(r.text, UIType::body(), Theme::ink, body_), 1);
        row->addSpacing(8);
        // Held at the top so that it stays beside the first line when the row's text wraps.
        if (r.replaces) row->addWidget(label(L("置き換え"), UIType::note(), Theme::sub, body_, false), 0, Qt::AlignTop);
        block->addLayout(row);
        block->addWidget(new ThemeRule(Qt::Horizontal, body_));
    }
    bodyColumn_->addLayout(block);
}

// Differs from group() in that the mode stands once in the heading for the whole palette, and a
// palette without items still gets its heading.
void SettingDraftSheet::paletteBlock(const SettingDraft::PaletteChange& change) {
    auto* block = new QVBoxLayout;
    block->setSpacing(0);
    auto* head = line(8);
    head->addWidget(label(L("パレット「%@」", change.palette.name), UIType::bodyBold(), Theme::ink, body_, false));
    // The number is the palette's own count(), not the number of rows below, among which header
    // items have rows too.
    head->addWidget(label(L("%@件", std::to_string(change.palette.count())), UIType::monoDigits(UIType::note()), Theme::sub,
                          body_, false));
    head->addStretch(1);
    head->addSpacing(8);
    head->addWidget(label(modeText(change.mode), UIType::note(), Theme::sub, body_, false));
    block->addLayout(head);
    block->addSpacing(6);
    for (const PaletteItem& item : change.palette.items) {
        auto* row = line(12);
        row->setContentsMargins(0, 8, 0, 8);
        if (item.kind == PaletteItem::Kind::header) {
            row->addWidget(label(item.title, UIType::note(), Theme::sub, body_));
        } else {
            auto* title = label(item.title, UIType::body(), Theme::ink, body_);
            // The fixed width makes the summaries line up in a second column; a longer title wraps
            // within its 180.
            title->setFixedWidth(180);
            row->addWidget(title, 0, Qt::AlignTop);
            auto* summary = label(item.summary(), UIType::note(), Theme::sub, body_);
            // Room for two lines and 2 to spare: a line spacing of 15 gives 32, and text beyond
            // that is cut off.
            summary->setMaximumHeight(2 * summary->fontMetrics().lineSpacing() + 2);
            row->addWidget(summary, 1, Qt::AlignTop);
        }
        row->addStretch(0);
        block->addLayout(row);
        block->addWidget(new ThemeRule(Qt::Horizontal, body_));
    }
    bodyColumn_->addLayout(block);
}

// Walks the layouts instead of body_'s children, so widgets that wait to be discarded, being in no
// layout any more, are left out. Icons and rules are passed over because they are not ThemeLabels;
// spacers have neither widget nor layout.
std::vector<std::string> SettingDraftSheet::bodyTexts() const {
    std::vector<std::string> out;
    // In layout order: the body's column, block by block, row by row.
    std::function<void(QLayout*)> walk = [&](QLayout* layout) {
        for (int i = 0; i < layout->count(); ++i) {
            QLayoutItem* item = layout->itemAt(i);
            if (auto* w = item->widget())
                if (auto* l = dynamic_cast<ThemeLabel*>(w)) out.push_back(l->text());
            if (auto* inner = item->layout()) walk(inner);
        }
    };
    walk(bodyColumn_);
    return out;
}

// The ground colour is asked for at each paint instead of being stored when the sheet is made.
void SettingDraftSheet::paintEvent(QPaintEvent*) { QPainter(this).fillRect(rect(), Theme::ground.now()); }

void SettingDraftSheet::keyPressEvent(QKeyEvent* event) {
    // Escape is "あとで"; Return adopts nothing.
    if (event->key() == Qt::Key_Escape) {
        reject();
        return;
    }
    // QDialog answers Return by clicking its default push button if it has one; returning here
    // keeps the key from getting that far.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) return;
    QDialog::keyPressEvent(event);
}

} // namespace varnok
