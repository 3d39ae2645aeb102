#pragma once
// What a setting page holds of the drafts: the Claude Code reply over the page while the request
// of the page's area has answered, and the review sheet while the model holds a draft under
// review. It takes no room in the page's column; only the page that is shown presents the sheet.

#include "base/Subscription.h"
#include "claude/SettingDraft.h"
#include "look/ModelSheet.h"
#include "settings/DraftArea.h"

#include <QPointer>
#include <QWidget>

#include <memory>

namespace varnok {

class DraftsModel;
class ClaudeReply;
class SettingDraftSheet;
namespace platform { class FileInfo; }

class SettingDraftHost : public QWidget {
public:
    static constexpr int replyTop = 64;
    static constexpr int replySide = 20;

    // The reply lies over the pane, the host's parent.
    SettingDraftHost(DraftsModel& model, platform::FileInfo* files, DraftArea area, QWidget* pane);
    ~SettingDraftHost() override;

    DraftArea area() const { return area_; }
    ClaudeReply* reply() const { return reply_; }
    bool replyShown() const;
    SettingDraftSheet* sheet() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void place();

    DraftsModel& model_;
    platform::FileInfo* files_;
    DraftArea area_;
    QWidget* pane_;
    ClaudeReply* reply_;
    std::unique_ptr<ModelSheet<SettingDraft>> sheet_;
    Subscription area__, phase_, text_, reviewing_, popover_;
};

} // namespace varnok
