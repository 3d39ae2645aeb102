/*
 * Offers three snapshot modes, each of which draws one piece of the Claude screens into a picture.
 * A mode's draw function reads its choices from the mode string, builds the widget on the stack,
 * lets drawn show and grab it, and passes the resulting code to finish. The functions hold a
 * reference to the core and use its live drafts model, so the core must outlive them.
 */
#include "claude/views/ClaudeFeature.h"

#include "app/Core.h"
#include "claude/DraftsModel.h"
#include "base/L10n.h"
#include "request-controls/AddSettingPopover.h"
#include "request-controls/ClaudeReply.h"
#include "request-controls/SettingDraftSheet.h"
#include "look/SnapshotPicture.h"
#include "look/Theme.h"

#include <QApplication>
#include <QPainter>
#include <QVBoxLayout>

#include <memory>
#include <sstream>
#include <vector>

namespace varnok::ClaudeFeature {

namespace {

// Splits at colons and drops empty pieces: "addsetting::claude" gives "addsetting" and "claude".
// The second word then names no area, so the popover keeps the default one.
std::vector<std::string> parts(const std::string& mode) {
    std::vector<std::string> out;
    std::stringstream s(mode);
    std::string part;
    while (std::getline(s, part, ':'))
        if (!part.empty()) out.push_back(part);
    return out;
}

// The screen's ground around a card, so that its shadow shows.
class Ground : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), Theme::ground.now()); }
};

// Pending events run between showing and grabbing, so that layout is settled when the picture is
// taken.
int drawn(Core& core, QWidget& widget) {
    widget.show();
    QApplication::processEvents();
    return writeSnapshotPicture(widget.grab().toImage(), core.platform().env);
}

SnapshotMode sheetMode(Core& core) {
    SnapshotMode m;
    m.name = "settingdraft:";
    m.draw = [&core](const std::string& mode, std::function<void(int)> finish) {
        DraftsModel& model = core.paneServices().draftsModel();
        // A path that does not read still gives a sheet: the check words the fault.
        const SettingDraft draft = SettingCheck::load(mode.substr(std::string("settingdraft:").size()), model.settingContext());
        SettingDraftSheet sheet(model, draft, nullptr);
        sheet.setWindowModality(Qt::NonModal);
        finish(drawn(core, sheet));
    };
    return m;
}

SnapshotMode popoverMode(Core& core) {
    SnapshotMode m;
    m.name = "addsetting:";
    m.draw = [&core](const std::string& mode, std::function<void(int)> finish) {
        const std::vector<std::string> words = parts(mode);
        DraftArea area = DraftArea::remap;
        if (words.size() > 1)
            if (auto named = caseNamed<DraftArea>(words[1])) area = *named;
        // The last word decides the page, so "addsetting:claude" and "addsetting:remap:claude"
        // both show the Claude one.
        const AddSettingMode shown = words.back() == "claude" ? AddSettingMode::claude : AddSettingMode::manual;
        // The binding gives a fixed value and ignores writes, so the popover stays on the chosen
        // page.
        AddSettingPopover popover(core.paneServices().draftsModel().claude, area, Binding<AddSettingMode>{[shown] { return shown; }, [](const AddSettingMode&) {}},
                                  [] {}, [] {});
        finish(drawn(core, popover));
    };
    return m;
}

SnapshotMode replyMode(Core& core) {
    SnapshotMode m;
    m.name = "claudereply:";
    m.draw = [&core](const std::string& mode, std::function<void(int)> finish) {
        ClaudeHelper& helper = core.paneServices().draftsModel().claude;
        // Phase and reply are set by hand, so the card can be drawn without running Claude Code.
        // Any ending other than "failed" gives the finished reply.
        if (mode == "claudereply:failed") {
            helper.phase.set(ClaudeHelper::Phase::failed);
            helper.reply.set(L("Claude Code が途中で止まりました（終了コード %@）。%@", "1",
                               "\nError: the model is not available right now. Try again later."));
        } else {
            helper.phase.set(ClaudeHelper::Phase::done);
            helper.reply.set("**F6** で「いつもお世話になっております。」を打つ割り当ての下書きを作りました。\n"
                             "- 入れると `remap-rules.json` に1件増えます\n"
                             "- メールのアプリだけで効くようにしてあります");
        }
        Ground ground;
        // The layout and the card are children of the ground, which deletes them when it leaves
        // the scope.
        auto* column = new QVBoxLayout(&ground);
        column->setContentsMargins(ClaudeReply::outerSide, 4, ClaudeReply::outerSide, 16);
        auto* card = new ClaudeReply(helper, &ground);
        constexpr int width = 640;
        // The height follows from how the reply wraps, so the width is settled first; the ground
        // is then wider by the layout's two side margins.
        card->setFixedSize(width, card->layoutFor(width));
        column->addWidget(card);
        ground.setFixedWidth(width + 2 * ClaudeReply::outerSide);
        finish(drawn(core, ground));
    };
    return m;
}

} // namespace

FeatureMaker maker() {
    FeatureMaker f;
    f.name = "claude";
    f.make = [](Core& core) {
        FeaturePlug plug;
        plug.snapshotModes.push_back(sheetMode(core));
        plug.snapshotModes.push_back(popoverMode(core));
        plug.snapshotModes.push_back(replyMode(core));
        return plug;
    };
    return f;
}

} // namespace varnok::ClaudeFeature
