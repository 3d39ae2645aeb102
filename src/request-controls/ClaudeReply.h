#pragma once
// The floating card with Claude Code's last answer, or why a request failed. It shows itself from
// the helper's state alone: hidden while a request runs and while the reply is empty; its close
// button empties the one shared reply, which closes it in every host.

#include "base/Subscription.h"
#include "claude/ReplyMarkdown.h"

#include <QWidget>

#include <string>

class QLabel;
class QScrollArea;

namespace varnok {

class ClaudeHelper;
class ThemeLabel;

class ClaudeReply : public QWidget {
public:
    static constexpr int maxTextHeight = 220;
    static constexpr int inset = 12;
    static constexpr int outerSide = 20;   // the room a host leaves at each side
    static constexpr int narrowest = 240;  // beside a popover, at least this wide
    static constexpr int popoverGap = 12;

    explicit ClaudeReply(ClaudeHelper& helper, QWidget* parent = nullptr);

    // Rich text for the reply: the inline Markdown styled, every space and line break kept.
    static QString markdown(const std::string& text);
    // Fits the text to a card of that width and gives the card's height.
    int layoutFor(int width);
    // Whether the helper's state asks for the card now.
    bool wanted() const;
    // Places the card at the rectangle (in its parent's coordinates), narrowed to end left of a
    // popover on screen that would cover it, or moved below it where too little width is left
    // there: the two never overlap.
    void placeClear(QRect wanted);
    QLabel* text() const { return text_; }
    QWidget* closeButton() const { return close_; }
    QScrollArea* scroller() const { return scroll_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();
    ClaudeHelper& helper_;
    ThemeLabel* title_;
    QWidget* close_;
    QScrollArea* scroll_;
    QLabel* text_;
    Subscription phase_, reply_, themed_;
};

// The faces of the request and stop buttons of both add popovers: "send" "頼む", "stop_circle" "止める".
struct ClaudeFaces {
    static constexpr const char* requestIcon = "send";
    static constexpr const char* stopIcon = "stop_circle";
    static std::string request();
    static std::string stop();
};

} // namespace varnok
