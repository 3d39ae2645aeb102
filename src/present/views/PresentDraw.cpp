/*
 * Carries out the drawing commands on two possible sessions, the overlay and the board. Opening
 * the board ends an overlay that takes input, and begin() refuses while a board is open, so the
 * two do not take input together. An overlay can outlive its drawing: end() may leave its strokes
 * on screen without input, and the next begin() resumes that same session. Undo, redo and clear go
 * to the board if there is one, otherwise to the overlay, lingering or not.
 */
#include "present/views/PresentDraw.h"

#include "base/L10n.h"
#include "platform/SystemLog.h"

namespace varnok {

PresentDraw::PresentDraw(DrawServices services) : services_(std::move(services)) {}

PresentDraw::~PresentDraw() {
    // Sessions leave the screen with their owner; a board keeps its pages.
    closeAll();
}

// A lingering overlay does not count, so window drags work again while its strokes are still
// visible.
bool PresentDraw::active() const { return (overlay_ && overlay_->interactive()) || board_; }

std::int64_t PresentDraw::strokeCount() const {
    if (auto* s = target()) return static_cast<std::int64_t>(s->doc().strokes.size());
    return 0;
}

void PresentDraw::keyDown() {
    if (services_.settings->draw.keyMode == DrawKeyMode::hold)
        begin();
    else
        toggle();
}

void PresentDraw::keyUp() {
    if (services_.settings->draw.keyMode == DrawKeyMode::hold) end();
}

void PresentDraw::begin() {
    if (!services_.settings->draw.enabled || board_) return;
    if (!overlay_) overlay_ = DrawSession::make(DrawSession::Kind::overlay, services_, this, {}, std::nullopt, 0);
    overlay_->setInteractive(true);
}

// Pending text is committed before the strokes are counted. With automatic clearing at the end, or
// with no strokes, the overlay closes; otherwise it only stops taking input.
void PresentDraw::end() {
    if (!overlay_ || !overlay_->interactive()) return;
    auto keep = overlay_;
    keep->commitText();
    if (services_.settings->draw.autoClear != DrawAutoClear::onEnd && !keep->doc().strokes.empty()) {
        keep->setInteractive(false);
        return;
    }
    keep->close();
    overlay_.reset();
}

void PresentDraw::toggle() {
    if (board_) {
        closeBoard();
        return;
    }
    if (overlay_ && overlay_->interactive())
        end();
    else
        begin();
}

// The order matters: text is committed and pages are trimmed before saving, so the file receives
// the finished pages, and the session closes last. The local pointer keeps the session alive
// throughout.
void PresentDraw::closeBoard() {
    if (!board_) return;
    auto keep = board_;
    keep->commitText();
    keep->trimPages();
    saveBoard(*keep);
    keep->close();
    board_.reset();
}

void PresentDraw::toggleWhiteboard() {
    if (board_) {
        closeBoard();
        return;
    }
    if (!services_.settings->whiteboard.enabled || !services_.boards) return;
    if (overlay_ && overlay_->interactive()) end();
    auto opened = services_.boards->open();
    board_ = DrawSession::make(DrawSession::Kind::board, services_, this, {}, opened.board.pages,
                               opened.board.current);
    // A store opened without write access still gives a usable board, but saveBoard() then skips
    // it.
    board_->saveAllowed = opened.writable;
    board_->setInteractive(true);
}

void PresentDraw::clearAll() {
    if (auto* s = target()) s->mutate([](DrawDocument& d) { return d.clear(); });
}

void PresentDraw::undo() {
    if (auto* s = target()) s->mutate([](DrawDocument& d) { return d.undo(); });
}

void PresentDraw::redo() {
    if (auto* s = target()) s->mutate([](DrawDocument& d) { return d.redo(); });
}

void PresentDraw::closeAll() {
    closeBoard();
    if (overlay_) {
        // Moving the pointer out empties overlay_ before close() runs, so a call back into this
        // object finds no overlay.
        auto keep = std::move(overlay_);
        keep->close();
    }
}

void PresentDraw::saveBoard(DrawSession& board) {
    if (!services_.boards || !board.saveAllowed) return;
    try {
        WhiteboardStore::saveBoard(board.allPages(), board.pageIndex(), services_.boards->file());
    } catch (const std::exception& e) {
        // The board keeps its pages; the next change tries again.
        if (services_.log) services_.log->write("Varnok: " + L("ホワイトボードを保存できませんでした: %@", e.what()));
    }
}

void PresentDraw::overlayEmptied(DrawSession& session) {
    // A call from any session other than the current overlay is ignored.
    if (overlay_.get() != &session) return;
    auto keep = std::move(overlay_);
    keep->close();
}

} // namespace varnok
