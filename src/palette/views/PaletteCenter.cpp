/*
 * Takes one palette from its key to the action picked in it. toggle looks the palette up, show
 * builds its state, list view and panel, and the panel's keys come back through key. pick gets the
 * panel out of the way before runItem starts the item, so the two are joined by timers. guard_
 * ties those delayed calls to this object's life, and closing_ holds a closed panel and its state
 * until the handler that closed them has returned.
 */
#include "palette/views/PaletteCenter.h"

#include "base/L10n.h"
#include "keyboard/FeatureSwitch.h"
#include "keyboard/Toast.h"
#include "palette/PaletteRunner.h"
#include "palette/PaletteState.h"
#include "palette/views/PaletteListView.h"
#include "palette/views/PalettePanel.h"
#include "platform/Events.h"
#include "platform/KeyCodes.h"
#include "platform/Pasteboard.h"
#include "platform/Screens.h"
#include "platform/Sound.h"
#include "remap/RemapTarget.h"

namespace varnok {

namespace {

constexpr std::int64_t kKeyC = 8;
constexpr std::int64_t kReturn = 36;
constexpr std::int64_t kEnter = 76;
constexpr std::int64_t kEscape = 53;
constexpr std::int64_t kDown = 125;
constexpr std::int64_t kUp = 126;

} // namespace

PaletteCenter::PaletteCenter(Services services) : s_(std::move(services)) {}

// The guard ends first, so delayed calls no longer reach this object. close would leave its panel
// in closing_ for a posted call, which is why closing_ is emptied by hand. The name lookup holds
// this and has to be taken out of TargetNames as well.
PaletteCenter::~PaletteCenter() {
    guard_.end();
    showAgain_.cancel();
    close();
    closing_.clear();
    TargetNames names = TargetNames::current();
    names.palette = {};
    TargetNames::install(std::move(names));
}

void PaletteCenter::setPalettes(const std::vector<KeyPalette>& palettes) {
    palettes_ = palettes;
    names_.clear();
    for (const KeyPalette& p : palettes_) names_.emplace(p.id, p.name);   // the first of an id wins
    // The current names are copied and just the palette lookup is replaced, so the other lookups
    // stay as they were. The lookup reads names_ when it is called.
    TargetNames names = TargetNames::current();
    names.palette = [this](const Uuid& id) -> std::optional<std::string> {
        const auto it = names_.find(id);
        if (it == names_.end()) return std::nullopt;
        return it->second;
    };
    TargetNames::install(std::move(names));
}

std::string PaletteCenter::name(const std::optional<Uuid>& id) const {
    if (id)
        if (const auto it = names_.find(*id); it != names_.end()) return it->second;
    return L("（なし）");
}

PaletteListView* PaletteCenter::view() const { return panel_ ? panel_->content() : nullptr; }

PalettePlaces::Screens PaletteCenter::screens() const {
    if (!s_.screens) return {};
    return {s_.screens->displays(), s_.screens->mainDisplay()};
}

platform::Point PaletteCenter::pointer() const { return s_.pointer ? s_.pointer->pointerLocation() : platform::Point{}; }

void PaletteCenter::toggle(const Uuid& palette) {
    // The open palette's key closes it even while the feature is off.
    if (panel_ && panel_->isShown() && state_ && state_->palette.id == palette) {
        close();
        return;
    }
    if (!s_.switches.active(Feature::palette)) return;
    for (const KeyPalette& p : palettes_)
        if (p.id == palette) {
            show(p);
            return;
        }
    // No palette in the list has this id.
    beep();
}

void PaletteCenter::show(const KeyPalette& palette) {
    close();
    // The view is built on this state by reference, so the state is made first and has to outlive
    // the view.
    state_ = std::make_unique<PaletteState>(palette, pointer());
    state_->onClose = guard_.wrap([this] { close(); });
    PaletteListView::Options options;
    options.pick = guard_.wrap([this](const PaletteItem& item) { pick(item); });
    options.dragsWindow = true;
    options.pointer = [this] { return pointer(); };
    auto* view = new PaletteListView(*state_, std::move(options));
    const PalettePlaces::Screens shown = screens();
    // The height comes from the view's own natural height, so the view exists before the panel is
    // measured and placed.
    const int height = int(PalettePlaces::height(view->naturalHeight(), view->showsDetail(), shown.main));
    const int width = PaletteListView::widthFor(view->showsDetail());
    view->setPaletteHeight(height);

    panel_ = std::make_unique<PalettePanel>(s_.windows);
    panel_->setContent(view);
    // A token is used here because the handler must return a value: once the guard has ended the
    // key counts as not used.
    panel_->onKey = [this, token = guard_.token()](const platform::Event& e) { return token && key(e); };
    // Losing the keys closes the panel unless it is pinned.
    panel_->onClose = guard_.wrap([this] {
        if (state_ && !state_->pinned.get()) close();
    });
    const PalettePlacement placement = PalettePlaces::current(s_.defaults);
    panel_->place(PalettePlaces::frame(placement, shown, pointer(), PalettePlaces::saved(s_.defaults, palette.id),
                                       width, height));
    panel_->orderFront(true);
}

void PaletteCenter::close() {
    if (!panel_) return;
    showAgain_.cancel();
    if (state_) PalettePlaces::save(s_.defaults, state_->palette.id, PalettePlaces::position(panel_->frame(), screens()));
    // Cleared before hiding, because a panel that loses the keys calls onClose, which would come
    // back into close.
    panel_->onClose = nullptr;
    panel_->orderOut();
    // The moves leave panel_ null, so a second close returns at once. Closed declares its state
    // before its panel; members go in reverse order, so the view is destroyed while its state
    // still lives.
    closing_.push_back({std::move(state_), std::move(panel_)});
    s_.scheduler.post(guard_.wrap([this] { closing_.clear(); }));
}

bool PaletteCenter::key(const platform::Event& e) {
    if (e.type != platform::EventType::keyDown || !state_) return false;
    namespace F = platform::EventFlags;
    const bool command = e.flags & F::command, control = e.flags & F::control, option = e.flags & F::option;
    switch (e.keyCode) {
    case kKeyC:
        // Command with Control or Option leaves the switch and is refused below; a plain C goes on
        // to the type-ahead.
        if (!command || control || option) break;
        if (const auto item = state_->current(); !item || !copy(*item)) beep();
        return true;
    case kReturn:
    case kEnter:
        if (const auto item = state_->current()) pick(*item);
        return true;
    case kEscape: close(); return true;
    case kDown: state_->move(1); return true;
    case kUp: state_->move(-1); return true;
    default: break;
    }
    // Option is let through, since it is also used to type characters.
    if (command || control) return false;
    const std::string& chars = !e.unicodeText.empty() ? e.unicodeText : e.characters;
    if (chars.empty()) return false;
    state_->typeAhead(chars, s_.scheduler.now());
    return true;
}

// Returns false before touching the clipboard when the item gives no text, so the old contents
// stay. The title is read after close, while closing_ still holds the state the item may belong
// to.
bool PaletteCenter::copy(const PaletteItem& item) {
    const auto text = PaletteState::copyText(item, s_.scheduler.now(), s_.timeZone);
    if (!text || !s_.clipboard) return false;
    s_.clipboard->clearContents();
    s_.clipboard->setString(*text);
    close();
    if (Toast* toast = s_.toast ? s_.toast() : nullptr) toast->show(item.title, L("コピーしました"));
    return true;
}

void PaletteCenter::pick(const PaletteItem& item) {
    if (item.kind == PaletteItem::Kind::header) return;
    if (!s_.pasteWithKeys && item.kind == PaletteItem::Kind::text) {
        // Posted keys reach no application here: the text stays on the clipboard for the user.
        if (!copy(item)) beep();
        return;
    }
    if (state_ && state_->pinned.get() && panel_) {
        panel_->onClose = nullptr;
        panel_->orderOut();
        // The pointer is compared and not followed: a panel closed or replaced in the meantime is
        // not brought back. Counted from the pick, the item runs at 0.08 s and the panel returns
        // 0.6 s after that, at about 0.68 s. showAgain_ keeps the second timer so that close can
        // cancel it.
        PalettePanel* hidden = panel_.get();
        s_.scheduler.after(runDelay, guard_.wrap([this, item, hidden] {
            runItem(item);
            showAgain_ = s_.scheduler.after(showAgainDelay, guard_.wrap([this, hidden] {
                if (!state_ || panel_.get() != hidden) return;
                panel_->onClose = guard_.wrap([this] {
                    if (state_ && !state_->pinned.get()) close();
                });
                // Keys stay with the application in front until the user clicks the panel.
                panel_->orderFront(false);
            }));
        }));
        return;
    }
    close();
    s_.scheduler.after(runDelay, guard_.wrap([this, item] { runItem(item); }));
}

void PaletteCenter::runItem(const PaletteItem& item) {
    const std::vector<std::string> missing = s_.runner.run(item);
    if (missing.empty()) return;
    beep();
    std::string joined;
    // The mark goes before all but the first name: "A" and "B" become "A、B".
    for (std::size_t i = 0; i < missing.size(); ++i) joined += (i ? "、" : "") + missing[i];
    if (onFailure) onFailure(L("「%@」の %@ が見つかりませんでした", item.title, joined));
}

void PaletteCenter::beep() {
    if (s_.sound) s_.sound->beep();
}

} // namespace varnok
