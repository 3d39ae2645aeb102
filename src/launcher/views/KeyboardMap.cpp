/*
 * Draws the launcher's entries on a picture of a keyboard, for one modifier combination at a time,
 * and starts their editing from there. The key caps keep no entries of their own: they look them
 * up in the launcher model whenever they paint, are clicked or open a menu, and a click hands an
 * entry to the model's editing value. The map watches the entries, the chosen modifiers and the
 * keyboard kind, and answers a change in one of them by building the board and the row of undrawn
 * keys anew. A change of width does the same, because the key sizes follow from it.
 */
#include "launcher/views/KeyboardMap.h"

#include "launcher/LauncherModel.h"
#include "app/Prefs.h"
#include "base/L10n.h"
#include "key-controls/KeyChip.h"
#include "key-controls/KeyboardCaps.h"
#include "launcher/views/EntryMenu.h"
#include "look/AppIcons.h"
#include "look/DiscardLater.h"
#include "look/MIcon.h"
#include "look/PlainScroll.h"
#include "look/Theme.h"
#include "look/ThemeLabel.h"
#include "look/UIType.h"
#include "platform/AppDirectory.h"
#include "platform/Platform.h"

#include <QContextMenuEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace varnok {

using Case = KeySpec::Kind::Case;

// --- shapes --------------------------------------------------------------------------------------

// --- key cap -------------------------------------------------------------------------------------

KeyCap::KeyCap(const PaneServices& services, KeyCombo combo, std::optional<std::string> label,
               std::optional<std::string> labelIcon, bool compact, bool showName, std::optional<LShape> lShape,
               QWidget* parent)
    : QAbstractButton(parent), s_(services), combo_(combo), label_(std::move(label)), labelIcon_(std::move(labelIcon)),
      compact_(compact), showName_(showName), lShape_(lShape) {
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    // The help text is taken once, here. It stays current because KeyboardMap::rebuild makes new
    // caps whenever the entries change.
    const QString h = QString::fromStdString(help());
    setToolTip(h);
    setAccessibleName(h);
    connect(this, &QAbstractButton::clicked, this, [this] { open(); });
}

std::vector<LaunchEntry> KeyCap::entries() const {
    std::vector<LaunchEntry> list;
    for (const LaunchEntry& e : s_.launcherModel().entries.get())
        if (e.key && *e.key == combo_) list.push_back(e);
    // The sort must be stable to keep the model's order among equal press counts: entries A, B, C
    // with counts 2, 1, 1 come out as B, C, A. The front one is what open() edits and paintEvent()
    // draws large.
    std::stable_sort(list.begin(), list.end(),
                     [](const LaunchEntry& a, const LaunchEntry& b) { return count(a.tap) < count(b.tap); });
    return list;
}

std::string KeyCap::entryText(const LaunchEntry& e) { return label(e.tap) + ": " + e.title; }

std::string KeyCap::help() const {
    const auto list = entries();
    if (list.empty()) return L("%@　空き", combo_.text());
    std::string text = combo_.text();
    for (const LaunchEntry& e : list) text += "　" + entryText(e);
    return text;
}

QPainterPath KeyCap::outline() const { return KeyCapPaint::outline(QRectF(rect()), lShape_); }

// Limits clicks to the drawn shape, so the part of the rectangle that an L-shaped key leaves out
// does not press it.
bool KeyCap::hitButton(const QPoint& pos) const { return outline().contains(QPointF(pos)); }

void KeyCap::open() {
    const auto list = entries();
    if (!list.empty()) {
        s_.launcherModel().editing.set(list.front());
        return;
    }
    // On a free key the new entry carries this combination and goes to the editing value only;
    // nothing is added to the model's entries here.
    LaunchEntry fresh = LaunchEntry::make("", "", std::nullopt);
    fresh.key = combo_;
    s_.launcherModel().editing.set(fresh);
}

void KeyCap::fillMenu(QMenu& menu) const {
    for (const LaunchEntry& e : entries()) {
        QMenu* sub = menu.addMenu(QString::fromStdString(entryText(e)));
        EntryMenu::fill(*sub, s_, e);
    }
}

void KeyCap::contextMenuEvent(QContextMenuEvent* event) {
    // The menu is on the stack and also a child of this cap, so the cap must outlive exec(). A
    // chosen command can change the entries and make the map rebuild meanwhile, which is why
    // rebuild() defers the freeing of old caps.
    QMenu menu(this);
    fillMenu(menu);
    if (!menu.isEmpty()) menu.exec(event->globalPos());
}

void KeyCap::enterEvent(QEnterEvent* event) {
    QAbstractButton::enterEvent(event);
    hovering_ = true;
    update();
}

void KeyCap::leaveEvent(QEvent* event) {
    QAbstractButton::leaveEvent(event);
    hovering_ = false;
    update();
}

void KeyCap::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const auto list = entries();
    // Used and free keys have different fills, each with its own hover colour, so a free key shows
    // that it can be clicked too.
    const QColor fill = !list.empty() ? (hovering_ ? Theme::hover : Theme::surface).now()
                                      : (hovering_ ? Theme::accentSoft : Theme::stripe).now();
    p.fillPath(outline(), fill);

    // On an L-shaped key the icon, name and press label are placed within the upper part's height,
    // not the whole widget's.
    const double upper = lShape_ ? lShape_->upperH : height();
    const QColor sub = Theme::sub.now();
    // The key's label comes before the early return, so free keys carry it as well. Without a
    // label of its own the cap shows the combination's key text.
    KeyCapPaint::label(p, width(), labelIcon_, QString::fromStdString(label_ ? *label_ : combo_.keyText()), compact_,
                       sub);
    if (list.empty()) return;

    const LaunchEntry& main = list.front();
    const platform::Platform& pf = s_.platform;
    // Without an app directory the icon is looked up by the path stored in the entry.
    auto pathOf = [&pf](const LaunchEntry& e) {
        return pf.apps ? e.appURL(*pf.apps) : std::filesystem::path(e.appPath);
    };
    const double iconSize = compact_ ? 22 : 30;
    const double top = compact_ ? 14 : showName_ ? 12 : 16;
    const bool name = !compact_ && showName_;
    const double width = this->width() - 6;
    const QString title = QString::fromStdString(main.title);
    // Two lines at most, shrinking to 0.75 of the size before the text is cut.
    const QFont nameFont = name ? KeyCapPaint::wrapped(UIType::font(11, QFont::Medium), 11, title, width, 2, 0.75)
                                : UIType::font(11, QFont::Medium);
    // The wrapped title is measured in a box 1000 high, which leaves its height open, and then
    // held to two line spacings. Text that still needs more lines cannot push the block further.
    const double nameH =
        name ? std::min(QFontMetricsF(nameFont).boundingRect(QRectF(0, 0, width, 1000), Qt::TextWordWrap, title).height(),
                        2 * QFontMetricsF(nameFont).lineSpacing())
             : 0;
    const double block = iconSize + (name ? 2 + nameH : 0);
    // Centres icon and name in the space below the label. With upper 60, top 16 and a lone icon of
    // 30, y0 is 16 + (60 - 16 - 30) / 2 = 23. With upper 40 the remainder is negative, so max()
    // keeps the icon at 16, clear of the label.
    const double y0 = top + std::max(0.0, (upper - top - block) / 2);
    // The save and restore keep the fading of a switched-off entry to its icon; the name is dimmed
    // by its pen colour instead.
    p.save();
    p.setOpacity(main.enabled ? 1 : 0.35);
    p.drawPixmap(QRect(int((this->width() - iconSize) / 2), int(y0), int(iconSize), int(iconSize)),
                 AppIcons::icon(pf.fileInfo, pathOf(main)));
    p.restore();
    if (name) {
        p.setFont(nameFont);
        p.setPen((main.enabled ? Theme::ink : Theme::sub).now());
        const QRectF box(3, y0 + iconSize + 2, this->width() - 6, nameH);
        p.drawText(box, Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, title);
    }
    // The further entries, top right.
    QFont small = UIType::font(10, QFont::Bold);
    // Starts at the second entry, as the first is the large icon. Each small icon sits 18 below
    // the last, at 5, 23, 41, with its press count to the left. On a key 60 wide the icon spans 39
    // to 55 and the number's box ends at 38.
    double y = 5;
    for (std::size_t i = 1; i < list.size(); ++i) {
        const QString n = QString::number(count(list[i].tap));
        p.setFont(small);
        p.setPen(sub);
        const double nw = QFontMetricsF(small).horizontalAdvance(n);
        const double right = this->width() - 5;
        p.drawPixmap(QRect(int(right - 16), int(y), 16, 16), AppIcons::icon(pf.fileInfo, pathOf(list[i])));
        p.drawText(QRectF(right - 16 - 2 - nw, y, nw + 1, 16), Qt::AlignVCenter | Qt::AlignRight, n);
        y += 18;
    }
    // Single presses sort first, so this label appears only when no entry on the key is a single
    // press.
    if (main.tap != TapKind::single) {
        p.setFont(small);
        p.setPen(sub);
        p.drawText(QRectF(5, 5, this->width() - 10, upper - 10), Qt::AlignRight | Qt::AlignBottom,
                   QString::fromStdString(label(main.tap)));
    }
}

// --- the map -------------------------------------------------------------------------------------

namespace {

// A button made of an app icon and a key chip, for an entry whose key is not on the board. It
// paints nothing itself, so only its two children show.
class OffMapButton : public QAbstractButton {
public:
    OffMapButton(const PaneServices& s, const LaunchEntry& e, QWidget* parent) : QAbstractButton(parent) {
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(6);
        auto* icon = new AppIconView(s.platform.fileInfo, s.platform.apps ? e.appURL(*s.platform.apps) : std::filesystem::path(e.appPath), 18, this);
        auto* chip = new KeyChip(e.key, e.tap, this);
        // Lets clicks on the chip fall through to the button, which would otherwise not be sure to
        // see them.
        chip->setAttribute(Qt::WA_TransparentForMouseEvents);
        row->addWidget(icon);
        row->addWidget(chip);
        setCursor(Qt::PointingHandCursor);
        setAccessibleName(QString::fromStdString(e.title));
        // The handler keeps a copy of the entry as it was when the button was made; rebuild()
        // replaces the buttons when the entries change.
        connect(this, &QAbstractButton::clicked, this, [&model = s.launcherModel(), e] { model.editing.set(e); });
    }
    QSize sizeHint() const override { return layout()->sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override {}
};

} // namespace

KeyboardMap::KeyboardMap(const PaneServices& services, QWidget* parent) : QWidget(parent), s_(services) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    scroll_ = plainScrollArea(this, Qt::ScrollBarAlwaysOn, Qt::ScrollBarAsNeeded);
    outer->addWidget(scroll_);

    auto* content = new QWidget;
    auto* column = column_ = new QVBoxLayout(content);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(14);
    auto* block = new QWidget(content);
    auto* blockColumn = new QVBoxLayout(block);
    blockColumn->setContentsMargins(0, 0, 0, 0);
    blockColumn->setSpacing(8);
    // The picker is bound to the model's modifiers, which the map observes below, so choosing a
    // combination there leads to a rebuild.
    picker_ = new ModifierComboPicker(counts(), Binding<std::uint32_t>::of(s_.launcherModel().keyboardModifiers), block);
    blockColumn->addWidget(picker_);
    auto* note = new ThemeLabel(
        L("空いたキーをクリックすると、そのキーで追加できます。色の付いた修飾キーが、選んだ組み合わせです"),
        UIType::note(), Theme::sub, block);
    note->setWordWrap(true);
    blockColumn->addWidget(note);
    block_ = block;
    column->addWidget(block);

    board_ = new QWidget(content);
    column->addWidget(board_, 0, Qt::AlignLeft);

    offSection_ = new QWidget(content);
    auto* offColumn = new QVBoxLayout(offSection_);
    offColumn->setContentsMargins(0, 0, 0, 0);
    offColumn->setSpacing(8);
    offColumn->addWidget(new ThemeLabel(L("図にないキー"), UIType::note(), Theme::sub, offSection_));
    offRow_ = new QHBoxLayout;
    offRow_->setSpacing(8);
    offColumn->addLayout(offRow_);
    column->addWidget(offSection_, 0, Qt::AlignLeft);
    column->addStretch(1);
    scroll_->setWidget(content);

    // Registered last, since rebuild() uses the picker, the text block, the board and the off-map
    // row. A theme change alters no sizes or entries, so a repaint is enough for it. The closing
    // call fills the board for the first time.
    auto again = [this] { rebuild(); };
    watches_.push_back(s_.launcherModel().entries.observe(again));
    watches_.push_back(s_.launcherModel().keyboardModifiers.observe(again));
    watches_.push_back(s_.prefs.keyboardKind.observe(again));
    watches_.push_back(Theme::onChange([this] { update(); }));
    rebuild();
}

const std::vector<KeyRow>& KeyboardMap::rows() const { return drawnRows(s_); }

// Counts entries per modifier combination for the picker. Switched-off entries count too; entries
// without a key do not.
ModifierComboPicker::Counts KeyboardMap::counts() const {
    ModifierComboPicker::Counts c;
    for (const LaunchEntry& e : s_.launcherModel().entries.get())
        if (e.key) ++c[e.key->modifiers];
    return c;
}

std::vector<LaunchEntry> KeyboardMap::offMap() const {
    const auto drawn = KeyboardLayout::all(rows());
    const std::uint32_t mods = s_.launcherModel().keyboardModifiers.get();
    std::vector<LaunchEntry> list;
    // Modifiers must match exactly, so an entry with one modifier more than the chosen combination
    // is not listed here, even if its key is undrawn.
    for (const LaunchEntry& e : s_.launcherModel().entries.get())
        if (e.key && e.key->modifiers == mods && !drawn.contains(e.key->keyCode)) list.push_back(e);
    return list;
}

// The views have no meta-objects of their own, so Qt's casts cannot tell them apart.
template <class T>
static std::vector<T*> childrenOf(const QWidget* board) {
    // Returns the matches in the order of the board's child list and skips children of other
    // types.
    std::vector<T*> found;
    for (QObject* child : board->children())
        if (auto* t = dynamic_cast<T*>(child)) found.push_back(t);
    return found;
}

std::vector<KeyCap*> KeyboardMap::keyCaps() const { return childrenOf<KeyCap>(board_); }

// The key code alone is enough, since the caps on the board share the modifiers chosen at the last
// rebuild. Null when the key is not drawn.
KeyCap* KeyboardMap::keyCap(std::uint32_t code) const {
    for (KeyCap* k : keyCaps())
        if (k->combo().keyCode == code) return k;
    return nullptr;
}

std::vector<ModifierCap*> KeyboardMap::modifierCaps() const { return childrenOf<ModifierCap>(board_); }

// Asks whether the section was explicitly hidden, not whether it is on screen, so the answer also
// holds before the window is shown.
bool KeyboardMap::showsOffMap() const { return !offSection_->isHidden(); }

void KeyboardMap::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Only a new width changes the sizing. Changes of height alone are ignored, which spares
    // making every cap again.
    if (double(width()) != width_) rebuild();
}

// Remakes the board and the off-map row from the model. The sizing has to be computed before the
// caps, which take their size and whether they show names from it.
void KeyboardMap::rebuild() {
    width_ = width();
    picker_->setCounts(counts());
    picker_->refresh();
    const auto& table = rows();
    const double offered = boardWidthOffered(*this, *scroll_, *column_, MapSizing::padding);
    sizing_ = MapSizing::compute(offered, table);
    // Keeps the text block within the offered width less the padding on both sides, but lets it
    // have 200: if 150 were left, the limit would still be 200.
    block_->setMaximumWidth(int(std::max(offered - 2 * MapSizing::padding, 200.0)));
    // Out of the board at once, freed later: a key's own menu may be what changed the entries.
    const QObjectList old = board_->children();
    // Runs over a copy of the child list, because discarding takes widgets out of the board during
    // the loop.
    for (QObject* child : old)
        if (auto* w = qobject_cast<QWidget*>(child)) discardLater(w, this);
    const std::uint32_t mods = s_.launcherModel().keyboardModifiers.get();
    // The callback makes the cap for a key the layout hands it, with the current modifiers in its
    // combination. Half-height keys never show names, whatever the sizing says.
    const double height =
        layOutBoard(board_, table, sizing_.rowUnit, [this](std::size_t r) { return sizing_.rowHeight(r); }, MapSizing::gap,
                    drawsLReturn(s_), mods, [this, mods](const BoardKey& k) -> QWidget* {
                        return new KeyCap(s_, KeyCombo{k.code, mods}, k.label, k.icon, k.compact,
                                          !k.half && sizing_.showNames, k.lShape, board_);
                    });
    const double total = sizing_.total();
    // Rounded up so that a fractional size is not cut off: 812.3 becomes 813.
    board_->setFixedSize(int(std::ceil(total)), int(std::ceil(height)));

    while (offRow_->count() > 0) delete offRow_->takeAt(0);
    // Deleting the layout items above frees the items and the old stretch but not the buttons,
    // which are widgets owned by the section and have to be discarded on their own.
    for (QAbstractButton* b : offButtons_) discardLater(b, this);
    offButtons_.clear();
    const auto off = offMap();
    for (const LaunchEntry& e : off) {
        auto* b = new OffMapButton(s_, e, offSection_);
        offRow_->addWidget(b);
        offButtons_.push_back(b);
    }
    // The stretch was removed with the other items, so it is added again after the last button to
    // keep the row packed to the left.
    offRow_->addStretch(1);
    // With nothing to list the section's heading goes too; showsOffMap() reads this state.
    offSection_->setVisible(!off.empty());
}

} // namespace varnok
