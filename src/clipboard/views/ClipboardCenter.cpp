/*
 * Runs the picker, one at a time: toggle opens or closes it, and show builds a new state, panel
 * and list view around the shared history. Keys and clicks in the panel come back through
 * callbacks to copyKey, pick or close. Closing hides the panel at once but parks it with its state
 * in closing_, which a posted task empties later. Callbacks that reach the center go through
 * guard_, which the destructor ends before anything else.
 */
#include "clipboard/views/ClipboardCenter.h"

#include "base/L10n.h"
#include "clipboard/ClipboardHistory.h"
#include "clipboard/ClipboardState.h"
#include "clipboard/views/ClipboardListView.h"
#include "clipboard/views/ClipboardPanel.h"
#include "keyboard/FeatureSwitch.h"
#include "keyboard/Toast.h"
#include "platform/Events.h"
#include "platform/KeyCodes.h"
#include "platform/Sound.h"

namespace varnok {

ClipboardCenter::ClipboardCenter(Services services) : s_(std::move(services)) {}

ClipboardCenter::~ClipboardCenter() {
    // The guard ends first, so callbacks still waiting in the scheduler do not run into a
    // half-destroyed center. close() then parks an open panel in closing_, which is emptied here
    // by hand.
    guard_.end();
    close();
    closing_.clear();
}

platform::Rect ClipboardCenter::placement(const std::vector<platform::Display>& displays,
                                          const std::optional<platform::Display>& main, platform::Point pointer) {
    std::optional<platform::Display> screen;
    for (const platform::Display& d : displays)
        if (d.frame.contains(pointer)) {
            screen = d;
            break;
        }
    if (!screen) screen = main;
    if (!screen) return {0, 0, double(ClipboardPanel::panelWidth), double(ClipboardPanel::panelHeight)};
    const platform::Rect& v = screen->visibleFrame;
    const platform::Point mid = v.center();
    // y grows downwards, so subtracting raises the panel: on a visible frame from 0 to 1000 its
    // middle lies at 500 - 100 = 400.
    return {mid.x - ClipboardPanel::panelWidth / 2.0, mid.y - ClipboardPanel::panelHeight / 2.0 - 0.1 * v.height,
            double(ClipboardPanel::panelWidth), double(ClipboardPanel::panelHeight)};
}

void ClipboardCenter::toggle() {
    // Closing does not ask the switch, so a panel left open can still be closed after the feature
    // is turned off.
    if (panel_ && panel_->isShown()) {
        close();
        return;
    }
    if (s_.switches.active(Feature::clipboard)) show();
    else beep();
}

void ClipboardCenter::show() {
    close();
    state_ = std::make_unique<ClipboardState>(s_.history);
    panel_ = std::make_unique<ClipboardPanel>(s_.windows);
    Scheduler* scheduler = &s_.scheduler;
    view_ = new ClipboardListView(
        *state_, s_.history, guard_.wrap([this](const ClipItem& item) { pick(item); }),
        guard_.wrap([this] { close(); }), [scheduler] { return scheduler->now(); });
    panel_->setContent(view_);
    panel_->onKey = [this, token = guard_.token()](const platform::Event& e) { return token && copyKey(e); };
    panel_->keyToContent = [view = view_](const platform::Event& e) { view->handleKey(e); };
    panel_->clickToContent = [view = view_](QPoint at, bool twice) { view->clickAt(at, twice); };
    panel_->onClose = guard_.wrap([this] { close(); });
    const std::vector<platform::Display> displays = s_.screens ? s_.screens->displays() : std::vector<platform::Display>{};
    const auto main = s_.screens ? s_.screens->mainDisplay() : std::nullopt;
    const platform::Point pointer = s_.pointer ? s_.pointer->pointerLocation() : platform::Point{};
    panel_->place(placement(displays, main, pointer));
    panel_->orderFront();
}

void ClipboardCenter::close() {
    if (!panel_) return;
    view_ = nullptr;
    // Cleared before the panel is hidden, so hiding it cannot lead back into close().
    panel_->onClose = nullptr;
    panel_->orderOut();
    // The close may come from inside the panel's own handlers: it goes once they have returned.
    closing_.push_back({std::move(state_), std::move(panel_)});
    s_.scheduler.post(guard_.wrap([this] { closing_.clear(); }));
}

bool ClipboardCenter::copyKey(const platform::Event& e) {
    if (!state_) return false;
    namespace F = platform::EventFlags;
    // The mask leaves shift out: ⇧⌘C still copies, while ⌃⌘C and ⌥⌘C are passed on.
    if (e.type != platform::EventType::keyDown || (e.flags & (F::control | F::option | F::command)) != F::command ||
        e.keyCode != KeyCode::c)
        return false;
    // With no current entry, or when put fails, the key is still taken: it beeps and the panel
    // stays open.
    const std::optional<ClipItem> item = state_->current();
    if (item && s_.history.put(*item)) {
        close();
        if (Toast* toast = s_.toast ? s_.toast() : nullptr) toast->show(item->title(), L("コピーしました"));
        return true;
    }
    beep();
    return true;
}

void ClipboardCenter::pick(const ClipItem& item) {
    if (!s_.pasteWithKeys) {
        // The desktop's clipboard takes it while the panel still has the focus.
        const bool put = s_.history.put(item);
        close();
        if (!put) beep();
        else if (Toast* toast = s_.toast ? s_.toast() : nullptr) toast->show(item.title(), L("コピーしました"));
        return;
    }
    close();
    // The item is captured by value, because the caller's reference need not last until the delay
    // ends.
    s_.scheduler.after(pasteDelay, guard_.wrap([this, item] {
        if (!s_.history.put(item)) {
            beep();
            return;
        }
        // Where ⌘V would not paste (a terminal), the desktop pastes the text by its own means.
        if (item.kind == ClipItem::Kind::text && s_.pointer && s_.pointer->pasteText(item.text)) return;
        if (s_.press) s_.press(paste);
    }));
}

void ClipboardCenter::beep() {
    if (s_.sound) s_.sound->beep();
}

} // namespace varnok
