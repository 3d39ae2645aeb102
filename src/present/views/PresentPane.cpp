/*
 * Shows and edits the presentation settings, one tool's section at a time. Choosing a tab stores
 * its id and calls rebuild(), which replaces the section; an observed change of the settings calls
 * only refresh(), which updates the controls already there. Edits run the other way: a control or
 * a preset method hands a change to write(), which sets the changed copy on the model. The
 * constructor must create the strip and the scroll area before the first rebuild(), which uses
 * both unchecked.
 */
#include "present/views/PresentPane.h"

#include "base/L10n.h"
#include "base/Text.h"
#include "key-controls/KeysInactiveNote.h"
#include "look/DiscardLater.h"
#include "look/PlainScroll.h"
#include "look/ThemeCheckBox.h"
#include "look/ThemeLabel.h"
#include "look/UIType.h"
#include "platform/Sound.h"
#include "platform/UserDefaults.h"
#include "present/views/DrawColors.h"
#include "present/views/PresentKeyField.h"
#include "present/views/PresentPaneParts.h"

#include <QHBoxLayout>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace varnok {

using present_parts::Panel;

namespace {

// Returns a reference into s, so one function serves both reading and writing. There is no default
// label, so a compiler can warn about an action added later; until it gets a case, it would use
// the drawing's switch.
bool& enabledOf(PresentSettings& s, PresentAction a) {
    switch (a) {
    case PresentAction::whiteboard: return s.whiteboard.enabled;
    case PresentAction::cursor: return s.cursor.enabled;
    case PresentAction::timer: return s.timer.enabled;
    case PresentAction::draw: break;
    }
    return s.draw.enabled;
}

} // namespace

// The last field asks for the badge, hence the negation. The ids are stored and later read back by
// shownAction() through caseNamed(), so they must match the names of the PresentAction cases.
std::vector<PaneTab> PresentPane::tabs(const PresentSettings& s) {
    const std::string off = L("オフ");
    return {
        {"draw", L("描く"), off, !s.draw.enabled},
        {"whiteboard", L("ホワイトボード"), off, !s.whiteboard.enabled},
        {"cursor", L("カーソル"), off, !s.cursor.enabled},
        {"timer", L("タイマー"), off, !s.timer.enabled},
    };
}

std::uint32_t PresentPane::hex(const QColor& color) {
    if (!color.isValid()) return 0xFFFFFF;
    const QColor rgb = color.toRgb();
    if (!rgb.isValid()) return 0xFFFFFF;
    // The clamp keeps a channel outside 0 to 1 from spilling into its neighbour when shifted. 0.5
    // gives 127.5, rounded up to 128; 1.2 gives 306, held at 255.
    auto channel = [](float v) { return std::uint32_t(std::clamp(std::floor(double(v) * 255 + 0.5), 0.0, 255.0)); };
    // Shifts bind tighter than the or, so each channel lands in its own byte: red 1, green 0.5 and
    // blue 0 give 0xFF8000.
    return channel(rgb.redF()) << 16 | channel(rgb.greenF()) << 8 | channel(rgb.blueF());
}

// Bits above the lower 24 are ignored: 0x12345678 is read as 0x345678.
QColor PresentPane::color(std::uint32_t hex) { return DrawColors::rgb(hex & 0xFFFFFF, 1); }

PresentPane::PresentPane(Services services, QWidget* parent) : QWidget(parent), s_(std::move(services)) {
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);

    auto* header = new QWidget(this);
    auto* hh = new QHBoxLayout(header);
    hh->setContentsMargins(24, 16, 24, 16);
    hh->setSpacing(24);
    hh->addWidget(new ThemeLabel(L("プレゼン"), UIType::heading(), Theme::ink, header));
    tabs_ = new PaneTabs(tabs(presentSettings().get()),
                         {[this] { return storedTab(); },
                          [this](const std::string& id) {
                              // Stored first, because rebuild() reads the chosen tool back from
                              // the defaults.
                              s_.defaults.set(tabKey, id);
                              rebuild();
                          }},
                         header);
    hh->addWidget(tabs_);
    hh->addStretch(1);
    v->addWidget(header);
    if (ThemeLabel* inactive = keysInactiveNote(s_.keysAct, this, true)) {
        inactive->setContentsMargins(24, 0, 24, 12);
        v->addWidget(inactive);
    }
    auto* line = new Panel(Theme::line, 0, this);
    line->setFixedHeight(1);
    v->addWidget(line);

    // The page's ground shows through, whatever the application palette says.
    scroll_ = plainScrollArea(this, Qt::ScrollBarAsNeeded, Qt::ScrollBarAsNeeded);
    v->addWidget(scroll_, 1);

    watches_.push_back(presentSettings().observe([this] { refresh(); }));
    rebuild();
}

// Ends the observation while the members still exist, so a change of the settings during teardown
// cannot call refresh() on a half-destroyed pane.
PresentPane::~PresentPane() { watches_.clear(); }

std::string PresentPane::storedTab() const { return s_.defaults.string(tabKey).value_or("draw"); }

PresentAction PresentPane::shownAction() const {
    return caseNamed<PresentAction>(storedTab()).value_or(PresentAction::draw);
}

// However many fields the change touches, the model receives them in a single set().
void PresentPane::write(const std::function<void(PresentSettings&)>& change) {
    PresentSettings copy = presentSettings().get();
    change(copy);
    presentSettings().set(copy);
}

void PresentPane::rebuild() {
    tabs_->refresh();
    // The old refreshers belong to controls that are about to go, and the new section adds its own
    // below.
    refreshers_.clear();
    // Read before the page is taken out, since the bar's range shrinks without it; put back once
    // the new page is in.
    const int keep = scroll_->verticalScrollBar()->value();
    if (content_) {
        // Out of the shown tree at once, so that nothing finds the old controls; gone after the event.
        scroll_->takeWidget();
        discardLater(content_, this);
    }
    const PresentAction action = shownAction();
    // Both functions capture the action rather than ask for the shown tab, so a switch waiting to
    // be discarded still means its own tool. The getter copies the settings because enabledOf()
    // needs a non-const object.
    on_ = {[this, action] {
               PresentSettings s = presentSettings().get();
               return enabledOf(s, action);
           },
           [this, action](const bool& on) { write([&](PresentSettings& s) { enabledOf(s, action) = on; }); }};
    QWidget* body = nullptr;
    switch (action) {
    case PresentAction::draw: body = drawSection(); break;
    case PresentAction::whiteboard: body = whiteboardSection(); break;
    case PresentAction::cursor: body = cursorSection(); break;
    case PresentAction::timer: body = timerSection(); break;
    }
    auto* holder = new QWidget;
    holder->setObjectName(QString::fromStdString(std::string(caseName(action))));
    auto* hh = new QHBoxLayout(holder);
    hh->setContentsMargins(24, 24, 24, 24);
    hh->setSpacing(0);
    section_ = makeSection(action, on_, body);
    section_->setParent(holder);
    // As wide as the page allows up to its maximum, leading.
    hh->addWidget(section_, 1, Qt::AlignTop);
    hh->addStretch(0);
    content_ = holder;
    // The scroll area takes ownership of the holder, which was made without a parent.
    scroll_->setWidget(holder);
    holder->setAutoFillBackground(false);   // the scroll area turns it on
    scroll_->verticalScrollBar()->setValue(keep);
    // The new switch and dimming have no state of their own yet; this reads them from the model.
    refresh();
}

// Also points switch_, keyField_ and body_ at the new parts, so that refresh() no longer touches
// those of the section before.
QWidget* PresentPane::makeSection(PresentAction action, Binding<bool> on, QWidget* content) {
    auto* frame = new Panel(Theme::surface, Theme::radius);
    frame->setObjectName("section");
    frame->setMaximumWidth(sectionMaxWidth);
    auto* v = new QVBoxLayout(frame);
    v->setContentsMargins(16, 16, 16, 16);
    v->setSpacing(12);

    auto* head = new QWidget(frame);
    auto* hh = new QHBoxLayout(head);
    hh->setContentsMargins(0, 0, 0, 0);
    hh->setSpacing(12);
    auto* toggle = new ThemeCheckBox(label(action), head);
    toggle->setObjectName("switch");
    toggle->setFont(UIType::bodyBold());
    // clicked comes from the user's action and not from setChecked(), so refresh() can set the box
    // without writing back to the model.
    connect(toggle, &QAbstractButton::clicked, this, [on](bool checked) { on.set(checked); });
    hh->addWidget(toggle, 0, Qt::AlignVCenter);
    keyField_ = new PresentKeyField(s_.pane, action, s_.taps, head);
    keyField_->setObjectName("keyField");
    hh->addWidget(keyField_, 1, Qt::AlignVCenter);
    v->addWidget(head);
    switch_ = toggle;

    auto* body = new present_parts::DimmedBody(Theme::surface, frame);
    body->setObjectName("body");
    auto* bv = new QVBoxLayout(body);
    bv->setContentsMargins(24, 0, 0, 0);
    bv->setSpacing(0);
    content->setParent(body);
    bv->addWidget(content);
    v->addWidget(body);
    body_ = body;
    return frame;
}

QWidget* PresentPane::row(const std::string& label, QWidget* content, bool fill) {
    auto* row = new QWidget;
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(12);
    auto* text = new ThemeLabel(label, UIType::note(), Theme::sub, row);
    text->setObjectName("rowLabel");
    text->setFixedWidth(labelWidth);
    text->setWordWrap(true);
    text->setContentsMargins(0, 7, 0, 0);
    text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    h->addWidget(text, 0, Qt::AlignTop);
    content->setParent(row);
    if (fill) {
        h->addWidget(content, 1, Qt::AlignTop);
    } else {
        // The alignment and the stretch after it keep the content at its own width beside the
        // label instead of spreading it across the row.
        h->addWidget(content, 0, Qt::AlignTop | Qt::AlignLeft);
        h->addStretch(1);
    }
    return row;
}

QWidget* PresentPane::note(const std::string& text) {
    auto* l = new ThemeLabel(text, UIType::note(), Theme::sub);
    l->setObjectName("note");
    l->setWordWrap(true);
    return l;
}

void PresentPane::refresh() {
    const PresentSettings& s = presentSettings().get();
    // Only a changed badge builds the strip again.
    const std::vector<PaneTab> now = tabs(s);
    bool same = now.size() == tabs_->buttons().size();
    // The sizes are compared first and the loop stops at the first difference, so no button is
    // read past the strip's end.
    for (std::size_t i = 0; same && i < now.size(); ++i) same = tabs_->buttons()[i]->info() == now[i];
    if (!same) tabs_->setTabs(now);
    tabs_->refresh();
    // on_ has no getter until rebuild() fills it; until then the section counts as on.
    const bool on = on_.get ? on_.get() : true;
    if (switch_) switch_->setChecked(on);
    if (body_) body_->setDimmed(!on);
    // A refresher may write nothing, but copies: the list may not change under the loop.
    const auto refreshers = refreshers_;
    for (const auto& fn : refreshers) fn();
}

// --- the timer's presets -------------------------------------------------------------------------------

bool PresentPane::canAddMessagePreset() const {
    const PresentSettings::Timer& t = presentSettings().get().timer;
    // Trimmed the same way as when it is stored, so " Break " and "Break" count as one preset. The
    // comparisons are exact, so a difference in case makes another preset.
    const std::string text = trimWhitespace(t.message);
    if (text.empty()) return false;
    const auto builtin = PresentSettings::Timer::builtinMessages();
    if (std::find(builtin.begin(), builtin.end(), text) != builtin.end()) return false;
    return std::find(t.savedMessages.begin(), t.savedMessages.end(), text) == t.savedMessages.end();
}

void PresentPane::addMessagePreset() {
    // Checked here too, so a direct call cannot add a blank or repeated message.
    if (!canAddMessagePreset()) return;
    write([](PresentSettings& s) { s.timer.savedMessages.push_back(trimWhitespace(s.timer.message)); });
}

void PresentPane::selectMessagePreset(const std::string& text) {
    write([&](PresentSettings& s) { s.timer.message = text; });
}

void PresentPane::deleteMessagePreset(const std::string& text) {
    // Removes every equal entry and leaves the current message as it is. A text that is not in the
    // saved list, such as a built-in one, changes nothing.
    write([&](PresentSettings& s) { std::erase(s.timer.savedMessages, text); });
}

void PresentPane::chooseSound(const std::string& name) {
    write([&](PresentSettings& s) { s.timer.soundName = name; });
    if (s_.sound) s_.sound->play(name);
}

// --- the drawing's candidates ----------------------------------------------------------------------------

namespace {

// One candidate replaced, the list kept sorted without repeats and the selection following it.
void changeCandidate(PresentSettings::Draw& d, std::vector<double> PresentSettings::Draw::*list,
                     double PresentSettings::Draw::*selected, std::int64_t index, double value) {
    // The old list and selection go in together and both results come back in c, so neither is
    // overwritten while it is still needed.
    auto c = PresentSettings::Draw::changing(d.*list, index, value, d.*selected);
    d.*list = std::move(c.list);
    d.*selected = c.selected;
}

// The defaults again; a selection they lack becomes the fallback.
void resetCandidates(PresentSettings::Draw& d, std::vector<double> PresentSettings::Draw::*list,
                     double PresentSettings::Draw::*selected, std::vector<double> defaults, double fallback) {
    // Must come before the move below, which would leave nothing to search. The match is exact: if
    // the defaults lack 5, a selected width of 5 becomes the fallback 4.
    if (std::find(defaults.begin(), defaults.end(), d.*selected) == defaults.end()) d.*selected = fallback;
    d.*list = std::move(defaults);
}

} // namespace

void PresentPane::changeWidth(std::int64_t index, double value) {
    write([&](PresentSettings& s) { changeCandidate(s.draw, &PresentSettings::Draw::widths, &PresentSettings::Draw::width, index, value); });
}

void PresentPane::resetWidths() {
    write([](PresentSettings& s) {
        resetCandidates(s.draw, &PresentSettings::Draw::widths, &PresentSettings::Draw::width, PresentSettings::Draw{}.widths, 4);
    });
}

void PresentPane::changeTextSize(std::int64_t index, double value) {
    write([&](PresentSettings& s) {
        changeCandidate(s.draw, &PresentSettings::Draw::textSizeChoices, &PresentSettings::Draw::textSize, index, value);
    });
}

void PresentPane::resetTextSizes() {
    const auto& sizes = PresentSettings::Draw::textSizes;
    write([&](PresentSettings& s) {
        resetCandidates(s.draw, &PresentSettings::Draw::textSizeChoices, &PresentSettings::Draw::textSize,
                        std::vector<double>(sizes.begin(), sizes.end()), 24);
    });
}

// The fraction is cut before formatting, so 12.9 shows as 12 and not as 13.
std::string PresentPane::candidateLabel(double value) {
    // Digits of the double itself: no conversion to an integer type that a large value would overflow.
    return formatNumber(std::trunc(value), 0);
}

std::string PresentPane::drawKeyHelp() const {
    const PresentSettings::Draw& d = presentSettings().get().draw;
    std::string letters;
    // The letters come from the settings in the order of the enum's cases, with the dot only
    // between them: P and L would give "P・L".
    for (const auto& [tool, name] : EnumCases<DrawTool>::cases) letters += (letters.empty() ? "" : "・") + d.key(tool);
    return L("描いているあいだは、%@ で道具、1〜5 で色、⌘Z で元に戻す、⇧⌘Z でやり直す、delete で全部消す、esc で終えます。⇧ を押しながらだと、直線は 45度ずつ、四角と楕円は正方形と正円になります。",
             letters);
}

} // namespace varnok
