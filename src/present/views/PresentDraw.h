#pragma once
// The drawing tools' owner: at most one overlay and one whiteboard, started and ended from the
// presentation keys, and the answers other features ask (whether the drawing takes the keys, and
// so whether window drags stay off). Main thread only.

#include "platform/Events.h"
#include "checks/SelfTest.h"
#include "present/views/DrawSession.h"

#include <cstdint>
#include <memory>

namespace varnok {

class PresentDraw {
public:
    explicit PresentDraw(DrawServices services);
    ~PresentDraw();
    PresentDraw(const PresentDraw&) = delete;
    PresentDraw& operator=(const PresentDraw&) = delete;

    void keyDown();
    void keyUp();
    void begin();
    void end();
    void toggle();
    void toggleWhiteboard();
    void clearAll();
    void undo();
    void redo();
    void closeAll();

    // The overlay takes input, or a board is open.
    bool active() const;
    bool suppressWindowDrag() const { return active(); }
    bool whiteboardActive() const { return board_ != nullptr; }
    std::int64_t strokeCount() const;

    DrawSession* overlay() const { return overlay_.get(); }
    DrawSession* board() const { return board_.get(); }
    const DrawServices& services() const { return services_; }

    // The built-in checks: the geometry, document, board file and settings, then the real overlay
    // and board driven by marked events, with test settings written into live and put back.
    SelfTest::Results selfTests() const;
    Task<SelfTest::Results> liveTests(PresentSettings* live, platform::EventPost* post, std::int64_t marker);

    // Called by the sessions.
    void saveBoard(DrawSession& board);
    void closeBoard();
    // The lingering overlay emptied itself.
    void overlayEmptied(DrawSession& session);

private:
    DrawSession* target() const { return board_ ? board_.get() : overlay_.get(); }

    DrawServices services_;
    std::shared_ptr<DrawSession> overlay_;
    std::shared_ptr<DrawSession> board_;
};

} // namespace varnok
