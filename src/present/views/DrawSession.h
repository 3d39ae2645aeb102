#pragma once
// One drawing: the overlay over every screen or the whiteboard on the screen under the pointer.
// It owns its page of strokes with their history, one panel and canvas per screen it covers, the
// toolbar and its state, the text being typed, the board's pages and the auto-clear timer. Its
// settings are the owner's live value: tool, colours, width and letters are taken once at
// creation, everything else at the moment of use. Main thread only.

#include "base/Scheduler.h"
#include "platform/Screens.h"
#include "present/DrawDocument.h"
#include "present/DrawToolbarState.h"
#include "present/WhiteboardStore.h"
#include "present/views/DrawCanvasView.h"

#include <QPointer>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace varnok {

namespace platform {
class OwnWindows;
class ProcessMemory;
class Sound;
class SystemLog;
struct Event;
} // namespace platform

class DrawPanel;
class DrawTextField;
class DrawToolbarPanel;
class PresentDraw;

// What the drawing uses of the rest of the program.
struct DrawServices {
    Scheduler* scheduler = nullptr;
    const PresentSettings* settings = nullptr;        // the owner's live settings
    const platform::Screens* screens = nullptr;
    // Where the pointer is, global top-left points; none puts it at (0, 0).
    std::function<platform::Point()> pointer;
    platform::OwnWindows* windows = nullptr;          // may be null
    platform::Sound* sound = nullptr;                 // may be null
    platform::SystemLog* log = nullptr;               // may be null
    platform::ProcessMemory* memory = nullptr;        // may be null: no figures
    WhiteboardStore* boards = nullptr;
    // The one small notice (text, title); may be empty.
    std::function<void(const std::string& text, const std::string& title)> notice;
    // Where a picture goes when no folder is given: the desktop folder.
    std::function<std::filesystem::path()> desktopFolder;
};

class DrawSession : public std::enable_shared_from_this<DrawSession> {
public:
    enum class Kind { overlay, board };

    // Capital letter → the ANSI key that carries it.
    static const std::map<std::string, std::int64_t>& letterCodes();

    // Builds the panels and canvases, not interactive yet. The owner outlives the session.
    static std::shared_ptr<DrawSession> make(Kind kind, const DrawServices& services, PresentDraw* owner,
                                             std::vector<DrawStroke> strokes,
                                             std::optional<std::vector<DrawPage>> pages, std::int64_t page);
    ~DrawSession();
    DrawSession(const DrawSession&) = delete;
    DrawSession& operator=(const DrawSession&) = delete;

    Kind kind() const { return kind_; }
    bool isBoard() const { return kind_ == Kind::board; }
    const DrawDocument& doc() const { return doc_; }
    DrawTool tool() const { return tool_; }
    std::int64_t colorIndex() const { return colorIndex_; }
    const std::vector<std::uint32_t>& colors() const { return colors_; }
    double baseWidth() const { return baseWidth_; }
    const std::map<DrawTool, std::string>& toolKeys() const { return toolKeys_; }
    bool interactive() const { return interactive_; }
    const std::vector<DrawPanel*>& panels() const { return panels_; }
    const std::vector<DrawCanvasView*>& canvases() const { return canvases_; }
    DrawToolbarPanel* toolbar() const { return toolbar_; }
    DrawToolbarState& toolbarState() { return toolbarState_; }
    const std::optional<DrawStroke>& current() const { return current_; }
    DrawTextField* textField() const { return textField_; }
    std::int64_t pageIndex() const { return pageIndex_; }
    std::int64_t pageCount() const { return static_cast<std::int64_t>(pages_.size()); }
    std::vector<DrawPage> allPages() const;
    int visiblePanelCount() const;
    bool expiryRunning() const { return expiry_.active(); }
    // False when an unreadable board file could not be moved away: saves then leave it alone.
    bool saveAllowed = true;

    void setInteractive(bool on);
    // A key press of a drawing panel; true when used.
    bool key(const platform::Event& event);
    void commitText();
    void setTool(DrawTool tool);
    void setColor(std::int64_t index);
    void goPage(std::int64_t step);
    void addPage();
    // Writes the first canvas as a PNG into folder (the desktop folder when none); the file, or none.
    std::optional<std::filesystem::path> exportPNG(const std::optional<std::filesystem::path>& folder);
    void close();
    void trimPages();
    // Runs change on the page after committing pending text; the after-change steps when it changed.
    void mutate(const std::function<bool(DrawDocument&)>& change);

    // The gestures, from a canvas (points in its own y-up coordinates).
    void mouseDown(const CanvasInput& input, DrawCanvasView& canvas);
    void mouseDragged(const CanvasInput& input, DrawCanvasView& canvas);
    void mouseUp(const CanvasInput& input, DrawCanvasView& canvas);

    // The auto-clear tick, as the timer calls it.
    void tickExpiry();

private:
    DrawSession(Kind kind, const DrawServices& services, PresentDraw* owner);
    void build(std::vector<DrawStroke> strokes, std::optional<std::vector<DrawPage>> pages, std::int64_t page);
    void buildPanels();
    void bindToolbar();
    void redraw();
    void syncToolbar();
    void startExpiryIfNeeded();
    void afterChange();
    void cancelText();
    void erase(DrawPoint at);
    void showLive();
    void placeText(DrawPoint viewPoint, DrawCanvasView& canvas);
    void showToolbar();
    std::optional<platform::Display> keyScreen() const;
    const PresentSettings& settings() const { return *services_.settings; }
    double primaryHeight() const;

    Kind kind_;
    DrawServices services_;
    PresentDraw* owner_;
    DrawDocument doc_;
    DrawTool tool_ = DrawTool::pen;
    std::int64_t colorIndex_ = 0;
    std::vector<std::uint32_t> colors_;
    double baseWidth_ = 4;
    std::map<DrawTool, std::string> toolKeys_;
    bool interactive_ = false;
    std::vector<DrawPanel*> panels_;
    std::vector<platform::Display> screens_;   // the screen of each panel
    std::vector<DrawCanvasView*> canvases_;
    DrawToolbarPanel* toolbar_ = nullptr;
    DrawToolbarState toolbarState_;
    std::optional<DrawStroke> current_;
    bool erasing_ = false;
    bool erasedInGesture_ = false;
    Timer expiry_;
    DrawTextField* textField_ = nullptr;
    DrawPoint textOrigin_;
    QPointer<DrawCanvasView> textCanvas_;
    std::vector<DrawPage> pages_;
    std::int64_t pageIndex_ = 0;
};

} // namespace varnok
