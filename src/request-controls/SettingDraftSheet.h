#pragma once
// The review sheet of one checked setting draft: what it would add or replace, what keeps it from
// being adopted and what to look at, with "捨てる", "Finder で表示", "あとで" and "入れる". It writes
// nothing itself: adopting and discarding are the model's.

#include "claude/SettingDraft.h"

#include <QDialog>

#include <string>
#include <vector>

class QVBoxLayout;

namespace varnok {

class ActionButton;
class DraftsModel;
class ThemeLabel;
namespace platform { class FileInfo; }

class SettingDraftSheet : public QDialog {
public:
    static constexpr int sheetWidth = 640;
    static constexpr int bodyHeight = 340;

    SettingDraftSheet(DraftsModel& model, SettingDraft draft, platform::FileInfo* files, QWidget* parent = nullptr);

    // The same file checked again, or another draft: shown in place.
    void setDraft(SettingDraft draft);
    const SettingDraft& draft() const { return draft_; }

    std::string title() const;
    // Every text of the body, in order, "置き換え" and counts included.
    std::vector<std::string> bodyTexts() const;
    ActionButton* adoptButton() const { return adopt_; }
    ActionButton* discardButton() const { return discard_; }
    ActionButton* laterButton() const { return later_; }
    ActionButton* finderButton() const { return finder_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void build();
    struct Row {
        std::string text;
        bool replaces = false;
    };
    void group(const std::string& title, const std::vector<Row>& rows);
    void paletteBlock(const SettingDraft::PaletteChange& change);
    void mark(QVBoxLayout* into, const std::string& text, bool warn);

    DraftsModel& model_;
    SettingDraft draft_;
    platform::FileInfo* files_;
    QWidget* header_ = nullptr;
    QWidget* body_ = nullptr;
    QVBoxLayout* bodyColumn_ = nullptr;
    ThemeLabel* title_ = nullptr;
    ActionButton* adopt_;
    ActionButton* discard_;
    ActionButton* later_;
    ActionButton* finder_;
};

} // namespace varnok
