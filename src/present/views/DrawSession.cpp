/*
 * Runs one drawing, either an overlay over the displays or a whiteboard on one of them, from its
 * windows and input to its pages and export. Mouse gestures build a live stroke that joins the
 * document on release; keys and toolbar buttons end in the same methods. Changes to the document
 * pass through afterChange, which repaints, refreshes the toolbar, saves a board and starts the
 * auto-clear timer. The current page lives in the document while the page list holds the others,
 * so the two are merged before the page changes. Callbacks hold the session weakly, and close
 * takes the windows down.
 */
#include "present/views/DrawSession.h"

#include "base/Files.h"
#include "base/L10n.h"
#include "look/DiscardLater.h"
#include "platform/Events.h"
#include "platform/KeyCodes.h"
#include "platform/OwnWindows.h"
#include "platform/Sound.h"
#include "present/BoardColors.h"
#include "present/DrawGeometry.h"
#include "present/views/DrawColors.h"
#include "present/views/DrawPanel.h"
#include "present/views/DrawTextField.h"
#include "present/views/DrawToolbarView.h"
#include "present/views/PresentDraw.h"

#include <QFontMetricsF>

#include <algorithm>
#include <cmath>
#include <ctime>

namespace varnok {

namespace {

// The position in this list is the colour's index: the key 1 picks colour 0 and the key 5 picks
// colour 4.
constexpr std::int64_t kDigits[] = {KeyCode::digit1, KeyCode::digit2, KeyCode::digit3, KeyCode::digit4,
                                    KeyCode::digit5};

// Local time to the whole second, in a form that sorts by time and holds no character a file name
// can't have.
std::string dateStamp(TimePoint t) {
    const auto secs = static_cast<std::time_t>(std::floor(t));
    std::tm tm{};
    localtime_r(&secs, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &tm);
    return buf;
}

} // namespace

// Keys are single upper-case letters, so a tool key written any other way finds no code and never
// matches a key press.
const std::map<std::string, std::int64_t>& DrawSession::letterCodes() {
    namespace K = KeyCode;
    static const std::map<std::string, std::int64_t> table{
        {"A", K::a}, {"B", K::b}, {"C", K::c}, {"D", K::d}, {"E", K::e}, {"F", K::f}, {"G", K::g},
        {"H", K::h}, {"I", K::i}, {"J", K::j}, {"K", K::k}, {"L", K::l}, {"M", K::m}, {"N", K::n},
        {"O", K::o}, {"P", K::p}, {"Q", K::q}, {"R", K::r}, {"S", K::s}, {"T", K::t}, {"U", K::u},
        {"V", K::v}, {"W", K::w}, {"X", K::x}, {"Y", K::y}, {"Z", K::z},
    };
    return table;
}

DrawSession::DrawSession(Kind kind, const DrawServices& services, PresentDraw* owner)
    : kind_(kind), services_(services), owner_(owner) {}

DrawSession::~DrawSession() { close(); }

// Building waits until the shared pointer exists: the panels' and toolbar's callbacks take
// weak_from_this, which would still be empty inside the constructor.
std::shared_ptr<DrawSession> DrawSession::make(Kind kind, const DrawServices& services, PresentDraw* owner,
                                               std::vector<DrawStroke> strokes,
                                               std::optional<std::vector<DrawPage>> pages, std::int64_t page) {
    std::shared_ptr<DrawSession> s(new DrawSession(kind, services, owner));
    s->build(std::move(strokes), std::move(pages), page);
    return s;
}

void DrawSession::build(std::vector<DrawStroke> strokes, std::optional<std::vector<DrawPage>> pages,
                        std::int64_t page) {
    // There is at least one page from here on, even if it is blank, which the clamp and the
    // indexing below depend on. Given pages win over the loose strokes.
    if (pages && !pages->empty())
        pages_ = std::move(*pages);
    else
        pages_ = {std::move(strokes)};
    pageIndex_ = std::clamp<std::int64_t>(page, 0, pageCount() - 1);
    doc_ = DrawDocument(pages_[static_cast<std::size_t>(pageIndex_)]);

    const auto& draw = settings().draw;
    tool_ = draw.tool;
    // The palette must not be empty, as colorIndex_ is clamped into it and later used to index it
    // unchecked.
    colors_ = draw.colors.empty() ? std::vector<std::uint32_t>{0xE53935} : draw.colors;
    if (isBoard()) colors_ = BoardColors::adapt(colors_, settings().whiteboard.dark);
    colorIndex_ = std::clamp<std::int64_t>(draw.colorIndex, 0, static_cast<std::int64_t>(colors_.size()) - 1);
    baseWidth_ = draw.width;
    toolKeys_ = draw.keyMap();

    buildPanels();
    redraw();
    bindToolbar();
    syncToolbar();
}

// The first display's height is what turns top-left y into the document's upward y, and back. With
// a height of 1080, a display at y 200 that is 800 high has its bottom edge at 1080 - (200 + 800)
// = 80. Without displays it is 0.
double DrawSession::primaryHeight() const {
    if (!services_.screens) return 0;
    auto list = services_.screens->displays();
    return list.empty() ? 0 : list.front().frame.height;
}

// An overlay gets a panel on each display; a board gets just one, on the display under the pointer
// or else on the main one. With no display found there are no panels, so later code must cope with
// empty lists.
void DrawSession::buildPanels() {
    std::vector<platform::Display> screens;
    if (services_.screens) {
        auto all = services_.screens->displays();
        if (isBoard()) {
            const platform::Point at = services_.pointer ? services_.pointer() : platform::Point{};
            auto it = std::find_if(all.begin(), all.end(), [&](const auto& d) { return d.frame.contains(at); });
            if (it != all.end())
                screens.push_back(*it);
            else if (auto main = services_.screens->mainDisplay())
                screens.push_back(*main);
        } else {
            screens = all;
        }
    }
    const double h = primaryHeight();
    const auto weak = weak_from_this();
    for (const auto& d : screens) {
        auto* panel = new DrawPanel(d.frame, isBoard(), services_.windows);
        const QSize size(static_cast<int>(d.frame.width), static_cast<int>(d.frame.height));
        // The overlay's document is the desktop in y-up global points; the board's is its canvas.
        const DrawPoint origin = isBoard() ? DrawPoint{0, 0} : DrawPoint{d.frame.x, h - (d.frame.y + d.frame.height)};
        auto* canvas = new DrawCanvasView(size, origin, d.scale);
        // A weak link, so that a canvas waiting for its deferred delete doesn't keep the session
        // alive.
        canvas->session = weak;
        if (isBoard()) {
            const bool dark = settings().whiteboard.dark;
            canvas->setGround(DrawGround{dark ? QColor(Qt::black) : QColor(Qt::white), std::nullopt, dark});
            canvas->setPattern(settings().whiteboard.pattern, dark);
        }
        panel->setCanvas(canvas);
        panel->onKey = [weak](const platform::Event& e) {
            auto s = weak.lock();
            return s ? s->key(e) : false;
        };
        // The toolbar is looked up at each event, not captured, because it is made later than the
        // panels and can be hidden or gone by then.
        panel->handsOn = [weak](const QMouseEvent& e) {
            auto s = weak.lock();
            return s && s->toolbar_ && s->toolbar_->isShown() && s->toolbar_->take(e);
        };
        // The three lists grow together and share an index: keyScreen finds a display by its
        // panel's position.
        panels_.push_back(panel);
        screens_.push_back(d);
        canvases_.push_back(canvas);
    }
}

// Fills the toolbar's state with what stays fixed for the session, while syncToolbar sets what
// changes as one draws. The state is a member of the session, so a strong pointer in its callbacks
// would be a cycle that keeps both alive.
void DrawSession::bindToolbar() {
    toolbarState_.setColors(colors_);
    toolbarState_.setKeys(toolKeys_);
    toolbarState_.setIsBoard(isBoard());
    toolbarState_.setVertical(vertical(settings().draw.toolbarPosition));
    const std::weak_ptr<DrawSession> weak = weak_from_this();
    PresentDraw* owner = owner_;
    // Wraps an action so that it runs only while the session lives. The locked pointer also holds
    // the session until the action returns, even if the owner drops it on the way, as finishing
    // may do.
    auto with = [weak](auto fn) {
        return [weak, fn] {
            if (auto s = weak.lock()) fn(*s);
        };
    };
    toolbarState_.pickTool = [weak](DrawTool t) {
        if (auto s = weak.lock()) s->setTool(t);
    };
    toolbarState_.pickColor = [weak](std::int64_t i) {
        if (auto s = weak.lock()) s->setColor(i);
    };
    toolbarState_.undo = with([](DrawSession& s) { s.mutate([](DrawDocument& d) { return d.undo(); }); });
    toolbarState_.clear = with([](DrawSession& s) { s.mutate([](DrawDocument& d) { return d.clear(); }); });
    toolbarState_.finish = with([owner](DrawSession& s) {
        if (!owner) return;
        if (s.isBoard())
            owner->closeBoard();
        else
            owner->end();
    });
    toolbarState_.prevPage = with([](DrawSession& s) { s.goPage(-1); });
    toolbarState_.nextPage = with([](DrawSession& s) { s.goPage(+1); });
    toolbarState_.addPage = with([](DrawSession& s) { s.addPage(); });
    toolbarState_.exportPage = with([](DrawSession& s) { s.exportPNG(std::nullopt); });
}

void DrawSession::syncToolbar() {
    toolbarState_.setTool(tool_);
    toolbarState_.setColorIndex(colorIndex_);
    toolbarState_.setCanUndo(doc_.canUndo());
    toolbarState_.setHasStrokes(!doc_.strokes.empty());
    toolbarState_.setFinishLabel(isBoard() ? L("ホワイトボードを閉じる（esc）") : L("描くのを終える（esc）"));
    // Pages count from 0 inside and from 1 on the bar: index 0 of three pages reads 1／3.
    toolbarState_.setPageText(std::to_string(pageIndex_ + 1) + "／" + std::to_string(pageCount()));
    toolbarState_.setCanPrev(pageIndex_ > 0);
    toolbarState_.setCanNext(pageIndex_ < pageCount() - 1);
}

void DrawSession::redraw() {
    for (auto* c : canvases_) c->render(doc_.strokes);
}

void DrawSession::showLive() {
    for (auto* c : canvases_) c->renderLive(current_);
}

// The entry of the current page in pages_ goes stale as soon as one draws, since changes go to
// doc_ alone. This copy puts the live strokes in their place and leaves the session as it was.
std::vector<DrawPage> DrawSession::allPages() const {
    auto out = pages_;
    out[static_cast<std::size_t>(pageIndex_)] = doc_.strokes;
    return out;
}

int DrawSession::visiblePanelCount() const {
    return static_cast<int>(std::count_if(panels_.begin(), panels_.end(), [](DrawPanel* p) { return p->isShown(); }));
}

std::optional<platform::Display> DrawSession::keyScreen() const {
    for (std::size_t i = 0; i < panels_.size(); ++i)
        if (panels_[i]->isKey()) return screens_[i];
    if (services_.screens) return services_.screens->mainDisplay();
    return std::nullopt;
}

// Also hides the bar when the setting is off or there is no display to put it on. The bar is made
// at the first need and then reused.
void DrawSession::showToolbar() {
    auto screen = keyScreen();
    if (!settings().draw.showToolbar || !screen) {
        if (toolbar_) toolbar_->orderOut();
        return;
    }
    if (!toolbar_) toolbar_ = new DrawToolbarPanel(toolbarState_, services_.windows);
    // The size must be settled before it is read below, as the placement depends on it.
    toolbar_->adjustSize();
    const double h = primaryHeight();
    const platform::Rect& v = screen->visibleFrame;
    const DrawSize size{static_cast<double>(toolbar_->width()), static_cast<double>(toolbar_->height())};
    // Placed in y-up global points like the document, then back into the window server's top-left ones.
    const DrawPoint o = DrawGeometry::toolbarOrigin(settings().draw.toolbarPosition, size,
                                                    DrawRect{v.x, h - (v.y + v.height), v.width, v.height});
    // For a primary height of 1080, a bar 50 high with its bottom at 20 gets its top at 1080 - (20
    // + 50) = 1010.
    toolbar_->place(QPoint(static_cast<int>(o.x), static_cast<int>(h - (o.y + size.height))));
    toolbar_->orderFront();
}

// Switches between drawing and lingering, where the strokes stay visible but the mouse goes
// through. Either way the panels end up in front.
void DrawSession::setInteractive(bool on) {
    interactive_ = on;
    for (auto* p : panels_) {
        if (!on && p->isKey()) p->orderOut();   // so that it gives up the keys
        p->setIgnoresMouse(!on);
        p->orderFront();
    }
    if (on) {
        // The panel under the pointer takes the keys; the first one does if the pointer is on
        // none. This comes before the toolbar, which is placed on the key panel's display.
        DrawPanel* key = panels_.empty() ? nullptr : panels_.front();
        const platform::Point at = services_.pointer ? services_.pointer() : platform::Point{};
        for (auto* p : panels_)
            if (p->frame().contains(at)) {
                key = p;
                break;
            }
        if (key) key->makeKey();
        showToolbar();
    } else {
        // Text still being typed is kept as a stroke, so it lingers with the others instead of
        // vanishing.
        commitText();
        if (toolbar_) toolbar_->orderOut();
    }
    startExpiryIfNeeded();
}

// Returns true when the key was used, even if it changed nothing, such as an undo with nothing to
// undo. Only the four modifiers below count; other flags are masked out so that they can't spoil
// the exact comparisons.
bool DrawSession::key(const platform::Event& e) {
    if (!interactive_) return false;
    namespace F = platform::EventFlags;
    const std::uint64_t mods = e.flags & (F::shift | F::control | F::option | F::command);
    const auto keep = shared_from_this();   // Escape may drop this session
    const std::int64_t code = e.keyCode;
    if (code == KeyCode::s && mods == F::command && isBoard()) {
        exportPNG(std::nullopt);
        return true;
    }
    if (code == KeyCode::z && mods == F::command) {
        mutate([](DrawDocument& d) { return d.undo(); });
        return true;
    }
    if (code == KeyCode::z && mods == (F::shift | F::command)) {
        mutate([](DrawDocument& d) { return d.redo(); });
        return true;
    }
    if ((code == KeyCode::deleteKey || code == KeyCode::forwardDelete) && mods == 0) {
        mutate([](DrawDocument& d) { return d.clear(); });
        return true;
    }
    if (code == KeyCode::escape) {
        if (owner_) {
            if (isBoard())
                owner_->closeBoard();
            else
                owner_->end();
        }
        return true;
    }
    if (code == KeyCode::leftArrow && mods == 0 && isBoard()) {
        goPage(-1);
        return true;
    }
    if (code == KeyCode::rightArrow && mods == 0 && isBoard()) {
        goPage(+1);
        return true;
    }
    // The shortcuts with modifiers are all handled above, so other combinations are left to
    // someone else. Shift alone passes: a shifted letter or digit works like the plain one.
    if (mods & (F::control | F::option | F::command)) return false;
    // A digit beyond the palette is still used up: with three colours, the key 5 changes nothing
    // but returns true.
    for (std::int64_t i = 0; i < 5; ++i)
        if (code == kDigits[i]) {
            setColor(i);
            return true;
        }
    // A tool without an entry in the settings uses its built-in letter. If two tools share a
    // letter, the first in allCases order wins.
    for (DrawTool t : allCases<DrawTool>()) {
        auto it = toolKeys_.find(t);
        const std::string letter = it != toolKeys_.end() ? it->second : std::string(varnok::key(t));
        auto c = letterCodes().find(letter);
        if (c != letterCodes().end() && c->second == code) {
            setTool(t);
            return true;
        }
    }
    return false;
}

// Text in progress is committed first, so changing tools doesn't lose it.
void DrawSession::setTool(DrawTool t) {
    commitText();
    tool_ = t;
    syncToolbar();
}

void DrawSession::setColor(std::int64_t index) {
    if (index < 0 || index >= static_cast<std::int64_t>(colors_.size())) return;
    colorIndex_ = index;
    // An open field is recoloured at once, and commitText later takes the stroke's colour from the
    // field.
    if (textField_) textField_->setTextColor(DrawColors::rgb(colors_[static_cast<std::size_t>(index)]));
    syncToolbar();
}

// Typed text becomes a stroke before the change runs, so that undo or clear acts on it too. A
// change that returns false skips the redraw and the save.
void DrawSession::mutate(const std::function<bool(DrawDocument&)>& change) {
    commitText();
    if (change(doc_)) afterChange();
}

void DrawSession::afterChange() {
    redraw();
    syncToolbar();
    if (isBoard() && owner_) owner_->saveBoard(*this);
    startExpiryIfNeeded();
}

// Moves by step pages and stays put at either end, though open text is committed even then. The
// fresh document starts from the target page's strokes, so undo doesn't reach back into the page
// just left.
void DrawSession::goPage(std::int64_t step) {
    if (!isBoard()) return;
    commitText();
    const std::int64_t next = pageIndex_ + step;
    if (next < 0 || next >= pageCount()) return;
    pages_ = allPages();
    pageIndex_ = next;
    doc_ = DrawDocument(pages_[static_cast<std::size_t>(pageIndex_)]);
    afterChange();
}

void DrawSession::addPage() {
    if (!isBoard()) return;
    commitText();
    // The current strokes must go back into the list before doc_ is replaced, or they would be
    // lost. The blank page goes right after the current one: adding at page 2 of 3 makes it page 3
    // of 4.
    pages_ = allPages();
    pages_.insert(pages_.begin() + pageIndex_ + 1, DrawPage{});
    ++pageIndex_;
    doc_ = DrawDocument();
    afterChange();
}

// Trimming may move the current page, so the index and the document are both taken from its
// result. Nothing is redrawn or saved here.
void DrawSession::trimPages() {
    auto t = WhiteboardStore::trimmed(allPages(), pageIndex_);
    pages_ = std::move(t.pages);
    pageIndex_ = t.current;
    doc_ = DrawDocument(pages_[static_cast<std::size_t>(pageIndex_)]);
}

// --- auto-clear ----------------------------------------------------------------------------------

void DrawSession::startExpiryIfNeeded() {
    // Safe to call after any change: a running timer is left alone, so there is at most one.
    // Boards never expire, and an empty overlay needs no timer.
    if (isBoard() || !seconds(settings().draw.autoClear) || doc_.strokes.empty() || expiry_.active()) return;
    if (!services_.scheduler) return;
    const std::weak_ptr<DrawSession> weak = weak_from_this();
    expiry_ = services_.scheduler->every(0.25, [weak] {
        if (auto s = weak.lock()) s->tickExpiry();
    });
}

// The setting is read anew at each tick, so a change to it applies to strokes already drawn. The
// session is held because telling the owner at the end may drop its last pointer.
void DrawSession::tickExpiry() {
    const auto keep = shared_from_this();
    const DrawClearPlan plan = isBoard() ? DrawClearPlan::keep() : DrawGeometry::clearPlan(settings().draw.autoClear);
    if (doc_.expire(services_.scheduler->now(), plan) > 0) {
        redraw();
        syncToolbar();
    }
    // The timer lives as long as there are strokes and is started again by the next change. A
    // lingering overlay has no more use once empty, so its owner is told; an interactive one stays
    // open.
    if (!doc_.strokes.empty()) return;
    expiry_.cancel();
    expiry_ = {};
    if (!interactive_ && !isBoard() && owner_) owner_->overlayEmptied(*this);
}

// --- text ----------------------------------------------------------------------------------------

void DrawSession::placeText(DrawPoint at, DrawCanvasView& canvas) {
    // The point is in the canvas's own coordinates, not the document's, and is kept that way until
    // commitText converts it. The field is 1.4 times the text size high, rounded up: 24 gives
    // 33.6, so 34.
    const double size = settings().draw.textSize;
    const int h = static_cast<int>(std::ceil(1.4 * size));
    auto* field = new DrawTextField(size, DrawColors::rgb(colors_[static_cast<std::size_t>(colorIndex_)]), &canvas);
    // Its top-left corner at the click: the field hangs down from it.
    const QPointF top = canvas.toWidget(at);
    field->setGeometry(static_cast<int>(top.x()), static_cast<int>(top.y()), 320, h);
    const std::weak_ptr<DrawSession> weak = weak_from_this();
    field->onReturn = [weak] {
        if (auto s = weak.lock()) s->commitText();
    };
    field->onEscape = [weak] {
        if (auto s = weak.lock()) s->cancelText();
    };
    field->show();
    field->setFocus(Qt::OtherFocusReason);
    textField_ = field;
    textOrigin_ = at;
    textCanvas_ = &canvas;
}

void DrawSession::cancelText() {
    if (!textField_) return;
    // The member is cleared before anything else, so a call that comes back here or to commitText
    // during the removal finds no field and returns.
    DrawTextField* field = std::exchange(textField_, nullptr);
    field->onReturn = nullptr;
    field->onEscape = nullptr;
    // Off the canvas at once; deleted later, as it may be in the middle of its own key handling.
    discardLater(field, textCanvas_);
    // The canvas gets the focus back, so that the next keys are shortcuts again.
    if (textCanvas_) textCanvas_->setFocus(Qt::OtherFocusReason);
}

// Turns the field into a text stroke. Its text, font and colour are read first because cancelText
// then removes the field; blank text adds nothing.
void DrawSession::commitText() {
    if (!textField_) return;
    // Without its canvas the click can't be mapped to the document, so the text is dropped.
    if (!textCanvas_) {
        cancelText();
        return;
    }
    const QString text = textField_->text().trimmed();
    const QFont font = textField_->font();
    const auto color = DrawColors::rgbValue(textField_->textColor());
    DrawCanvasView& canvas = *textCanvas_;
    cancelText();
    if (text.isEmpty()) return;
    const QSizeF size = QFontMetricsF(font).size(Qt::TextSingleLine, text);
    const DrawPoint o = canvas.toDoc(textOrigin_);
    DrawStroke s;
    s.tool = DrawTool::text;
    s.color = color.value_or(colors_[static_cast<std::size_t>(colorIndex_)]);
    s.width = baseWidth_;
    // The box hangs down from the click, and down is smaller y in the document. A click at (100,
    // 500) with text measuring 80.2 by 28.5 gives the corners (100, 500) and (181, 471).
    s.points = {o, {o.x + std::ceil(size.width()), o.y - std::ceil(size.height())}};
    s.text = text.toStdString();
    // Qt gives a pixel size of -1 for a font that was set in points, hence the fallback.
    s.fontSize = font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF();
    s.created = services_.scheduler ? services_.scheduler->now() : 0;
    doc_.add(std::move(s));
    afterChange();
}

// --- gestures ------------------------------------------------------------------------------------

void DrawSession::erase(DrawPoint at) {
    // At least 8, so that a thin pen doesn't make a tiny eraser: a width of 3 erases within 8, a
    // width of 10 within 20.
    const double radius = std::max(2 * baseWidth_, 8.0);
    // The flag tells the document whether this drag has already erased something. It turns true at
    // the first hit and is reset at the next press.
    if (doc_.erase(at, radius, erasedInGesture_) > 0) {
        erasedInGesture_ = true;
        afterChange();
    }
}

void DrawSession::mouseDown(const CanvasInput& in, DrawCanvasView& canvas) {
    if (!interactive_) return;
    // A click while typing only finishes the text; it starts no stroke and no second field.
    if (textField_) {
        commitText();
        return;
    }
    const DrawPoint doc = canvas.toDoc(in.point);
    if (tool_ == DrawTool::eraser) {
        erasing_ = true;
        erasedInGesture_ = false;
        erase(doc);
        return;
    }
    if (tool_ == DrawTool::text) {
        placeText(in.point, canvas);
        return;
    }
    // Pressure applies to the base width first, and the highlighter's width is worked out from
    // that result.
    double w = DrawGeometry::width(baseWidth_, in.pressure, settings().draw.pressure);
    if (tool_ == DrawTool::highlighter) w = DrawGeometry::highlighterWidth(w);
    DrawStroke s;
    s.tool = tool_;
    s.color = colors_[static_cast<std::size_t>(colorIndex_)];
    s.width = w;
    // A live stroke has a point from the start, which lets the drag and release code use front and
    // back unchecked.
    s.points = {doc};
    s.created = services_.scheduler ? services_.scheduler->now() : 0;
    current_ = std::move(s);
    showLive();
}

void DrawSession::mouseDragged(const CanvasInput& in, DrawCanvasView& canvas) {
    if (!interactive_) return;
    const DrawPoint doc = canvas.toDoc(in.point);
    if (erasing_) {
        erase(doc);
        return;
    }
    if (!current_) return;
    auto& pts = current_->points;
    if (freehand(current_->tool)) {
        // The distance is taken from the last point kept, so slow movement adds up: a step of 0.3
        // is skipped, and another 0.3 the same way is kept at 0.6.
        if (std::hypot(doc.x - pts.back().x, doc.y - pts.back().y) < 0.5) return;
        pts.push_back(doc);
    } else {
        // A shape is rebuilt from its fixed first point at each move, so it has two points and
        // follows Shift being pressed or let go. The copy is needed because pts is overwritten.
        const DrawPoint first = pts.front();
        pts = {first, DrawGeometry::shapeEnd(current_->tool, first, doc, in.shift)};
    }
    showLive();
}

void DrawSession::mouseUp(const CanvasInput& in, DrawCanvasView& canvas) {
    if (erasing_) {
        erasing_ = false;
        return;
    }
    if (!current_) return;
    DrawStroke s = std::move(*current_);
    // The live stroke is taken off the canvases first, so it doesn't show twice once the document
    // has it, nor linger when the release is dropped below.
    current_.reset();
    showLive();
    const DrawPoint doc = canvas.toDoc(in.point);
    if (freehand(s.tool)) {
        if (!(s.points.back() == doc)) s.points.push_back(doc);
    } else {
        const DrawPoint first = s.points.front();
        const DrawPoint end = DrawGeometry::shapeEnd(s.tool, first, doc, in.shift);
        if (std::hypot(end.x - first.x, end.y - first.y) < 2) return;   // a click draws no shape
        s.points = {first, end};
    }
    // Stamped again at release, so the time spent on a long drag doesn't count towards the
    // stroke's age.
    s.created = services_.scheduler ? services_.scheduler->now() : 0;
    doc_.add(std::move(s));
    afterChange();
}

// --- export and closing --------------------------------------------------------------------------

std::optional<std::filesystem::path> DrawSession::exportPNG(const std::optional<std::filesystem::path>& folder) {
    // Committed first, so that text still in its field is in the picture too.
    commitText();
    std::optional<QByteArray> png;
    // A board has at most one canvas, so the first one is the whole page.
    if (!canvases_.empty()) png = canvases_.front()->pngData();
    if (!png) {
        if (services_.sound) services_.sound->beep();
        return std::nullopt;
    }
    const std::filesystem::path dir =
        folder ? *folder : (services_.desktopFolder ? services_.desktopFolder() : std::filesystem::path());
    const std::string stamp = dateStamp(services_.scheduler ? services_.scheduler->now() : 0);
    const std::string name = pageCount() < 2 ? L("ホワイトボード %@.png", stamp)
                                             : L("ホワイトボード %@ %@ページ.png", stamp, std::to_string(pageIndex_ + 1));
    const std::filesystem::path file = dir / name;
    try {
        writeFileAtomically(file, std::string_view(png->constData(), static_cast<std::size_t>(png->size())));
    } catch (const std::exception& e) {
        // A failed write is reported to the user and returned as no path; the exception goes no
        // further.
        if (services_.notice) services_.notice(e.what(), L("書き出せませんでした"));
        return std::nullopt;
    }
    // Only the default folder brings a success notice; a caller that named its own folder gets
    // just the path.
    if (!folder && services_.notice) services_.notice(name, L("デスクトップに書き出しました"));
    return file;
}

// Can run twice, as the destructor calls it too: the second time the lists are empty and the
// pointers null. Nothing here may use shared_from_this, which throws during destruction. Text
// still being typed is dropped, so a caller that wants it must commit it before.
void DrawSession::close() {
    expiry_.cancel();
    expiry_ = {};
    cancelText();
    if (toolbar_) {
        toolbar_->orderOut();
        toolbar_->release();
        // The toolbar may be inside one of its own buttons' clicks.
        toolbar_->deleteLater();
        toolbar_ = nullptr;
    }
    for (auto* p : panels_) {
        // The panels outlive this call until the event loop deletes them, so their callbacks and
        // the canvas's link are cut now and late events find no session.
        p->orderOut();
        p->onKey = nullptr;
        p->handsOn = nullptr;
        if (p->canvas()) p->canvas()->session.reset();
        p->release();
        p->deleteLater();
    }
    panels_.clear();
    canvases_.clear();
    screens_.clear();
    interactive_ = false;
}

} // namespace varnok
