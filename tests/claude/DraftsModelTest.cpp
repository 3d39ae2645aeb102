// The model's drafts: listing and announcing them as their folders change, adopting and
// discarding, opening a setting draft for review, and the refusals that keep settings safe.

#include "support/AppModelFixture.h"
#include "claude/SettingDrafts.h"
#include "macro/MacroCheck.h"
#include "macro/MacrosFile.h"

namespace varnok::testing {
namespace {

// Neither draft carries an id, so adopting the rule draft makes the list of rules one longer
// instead of replacing a rule. Tests that need a replacement spell out an id of their own.
constexpr const char* greetingRuleDraft = R"({"rules":[{"key":"f6","do":{"kind":"text","text":"こんにちは"}}]})";
constexpr const char* greetingPaletteDraft = R"({"palettes":[{"name":"挨拶","items":[{"title":"朝","text":"おはよう"}]}]})";

// Draft files are written before the model loads, or changed and then noticed when the virtual
// clock passes a poll interval; the tests read back the model's lists, selections and notice as
// well as the folders. Setting drafts and macro drafts live in separate folders below the same
// local folder.
class DraftModelTest : public ModelFixture {
public:
    fs::path settingDrafts() const { return SettingDrafts::folder(localFolder()); }
    fs::path macroDrafts() const { return MacroDrafts::folder(localFolder()); }
    std::string noticeText() const { return model->notice.get() ? model->notice.get()->text : ""; }
    // False also when there is no notice at all, so a false result alone does not show that an
    // adoption was announced.
    bool noticeFailed() const { return model->notice.get() && model->notice.get()->failed; }
    // A folder that does not exist gives an empty list instead of an exception, because the
    // iterator takes the error code. The names are sorted since a directory is read in no fixed
    // order.
    std::vector<std::string> archived(const fs::path& folder) const {
        std::vector<std::string> out;
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(folder, ec)) out.push_back(e.path().filename().string());
        std::sort(out.begin(), out.end());
        return out;
    }
    // Refers into the model's present list, which changes when a draft is adopted or discarded. A
    // test that needs the draft afterwards copies it first. An index past the end throws.
    const SettingDraft& settingDraft(std::size_t i = 0) const { return model->settingDrafts.get().at(i); }
    // Moves the file's time half a minute on, so that a rewrite straight after the first write
    // still differs in time, however coarse the file system's clock is.
    void touch(const fs::path& file) { fs::last_write_time(file, fs::last_write_time(file) + std::chrono::seconds(30)); }
};

// A draft counts as new by its path. Changed contents under a known path are read again without a
// notice, while the same contents under a new path are announced.
TEST_F(DraftModelTest, NewDraftsAreAnnouncedOnceAndChangedOnesCheckedAgain) {
    write(macroDrafts() / "b.json", R"({"name":"待つだけ","steps":[{"kind":"wait","seconds":1}]})");
    write(macroDrafts() / "a.json", "{ broken");
    write(macroDrafts() / "c.md", "not listed");
    loaded();
    // The broken file is listed too, and only the .md file is left out. With no macro to take a
    // name from, a.json is announced by its file name, and b.json by the name inside it.
    ASSERT_EQ(model->macroDrafts.get().size(), 2u);
    EXPECT_EQ(noticeText(), "Claude Code からマクロの下書きが届きました（a.json、待つだけ）");

    model->notice.set(std::nullopt);
    clock.advance(AppModel::pollInterval);
    EXPECT_EQ(model->notice.get(), std::nullopt);
    write(macroDrafts() / "b.json", R"({"name":"変わった","steps":[]})");
    touch(macroDrafts() / "b.json");
    clock.advance(AppModel::pollInterval);
    EXPECT_EQ(model->macroDrafts.get().at(1).macro->name, "変わった");
    EXPECT_EQ(model->notice.get(), std::nullopt);
    // Now d.json is a path not seen before, so it is announced, and alone: a.json was announced at
    // load and is not named again.
    fs::rename(macroDrafts() / "b.json", macroDrafts() / "d.json");
    clock.advance(AppModel::pollInterval);
    EXPECT_EQ(noticeText(), "Claude Code からマクロの下書きが届きました（変わった）");

    // The selected draft's file goes: so does the selection.
    model->draftSelection.set(macroDrafts() / "d.json");
    fs::remove(macroDrafts() / "d.json");
    clock.advance(AppModel::pollInterval);
    EXPECT_EQ(model->draftSelection.get(), std::nullopt);
}

TEST_F(DraftModelTest, AdoptingASettingDraftArchivesItThenMergesOnce) {
    write(settingDrafts() / "挨拶.json", greetingRuleDraft);
    loaded();
    ASSERT_EQ(model->settingDrafts.get().size(), 1u);
    EXPECT_EQ(noticeText(), "Claude Code から設定の下書きが届きました（" + settingDraft().summary() + "）");
    // A copy, because adoption empties the list and the same draft is offered a second time below.
    const SettingDraft draft = settingDraft();
    ASSERT_TRUE(draft.canAdopt());
    const std::size_t before = model->rules.get().size();
    // The review is opened first so that its closing by the adoption can be seen.
    model->reviewingDraft.set(draft);
    model->adoptSettingDraft(draft);
    EXPECT_EQ(model->rules.get().size(), before + 1);
    // The merged rule has to be in the file on disk as well as in the model's list.
    EXPECT_EQ(rulesIn(localFolder()).size(), before + 1);
    EXPECT_EQ(model->reviewingDraft.get(), std::nullopt);
    EXPECT_TRUE(model->settingDrafts.get().empty());
    EXPECT_EQ(noticeText(), "下書きを入れました（" + draft.summary() + "）");
    const auto kept = archived(settingDrafts() / "入れた");
    ASSERT_EQ(kept.size(), 1u);
    // The archived name is the old one behind 15 characters and a dash, so only the part from
    // position 15 is compared.
    EXPECT_EQ(kept[0].substr(15), "-挨拶.json");
    EXPECT_FALSE(model->undoManager().canUndo());   // only the entries register an undo step

    // The same draft again: its file is gone, so nothing is merged a second time.
    model->adoptSettingDraft(draft);
    EXPECT_EQ(model->rules.get().size(), before + 1);
    EXPECT_TRUE(noticeFailed());
    // Only the beginning is compared; what follows the opening bracket is left unchecked.
    EXPECT_EQ(noticeText().rfind("下書きのファイルを「入れた」へ移せませんでした（", 0), 0u);
}

// The file is moved before anything is merged, so when the move fails the palettes, the open
// review and the draft file all stay as they were and the user can try again.
TEST_F(DraftModelTest, AFailedMoveChangesNothing) {
    write(settingDrafts() / "p.json", greetingPaletteDraft);
    // A plain file under the archive folder's name keeps that folder from being made, which makes
    // the move fail.
    write(settingDrafts() / "入れた", "a file where the folder should be");
    loaded();
    const SettingDraft draft = settingDraft();
    const auto palettes = model->palettes.get();
    model->reviewingDraft.set(draft);
    model->adoptSettingDraft(draft);
    EXPECT_TRUE(noticeFailed());
    EXPECT_EQ(model->palettes.get(), palettes);
    EXPECT_TRUE(model->reviewingDraft.get());
    EXPECT_TRUE(fs::exists(settingDrafts() / "p.json"));
}

// Merging palettes would end in writing palettes.json, and a file that could not be read would
// lose what it holds. The adoption is therefore refused before the draft is moved or the file is
// touched.
TEST_F(DraftModelTest, ADraftIsNotAdoptedOverAFileThatDidNotRead) {
    write(localFolder() / "palettes.json", "{ not palettes");
    write(settingDrafts() / "p.json", greetingPaletteDraft);
    write(settingDrafts() / "r.json", greetingRuleDraft);
    loaded();
    ASSERT_FALSE(model->palettesFileReady());
    model->adoptSettingDraft(settingDraft(0));
    EXPECT_EQ(model->notice.get(), (Notice{"設定のファイル「palettes.json」を読めていないので、下書きを入れられません", true}));
    EXPECT_TRUE(fs::exists(settingDrafts() / "p.json"));
    EXPECT_EQ(read(localFolder() / "palettes.json"), "{ not palettes");
    // A draft that changes only rules is not held up by the palettes.
    model->adoptSettingDraft(settingDraft(1));
    // The refused p.json is still listed first, which is why r.json was found at index 1.
    EXPECT_FALSE(noticeFailed());
    EXPECT_FALSE(fs::exists(settingDrafts() / "r.json"));
}

TEST_F(DraftModelTest, AdoptedPalettesAreSelectedAndEntriesAreOneUndoStep) {
    write(settingDrafts() / "p.json", greetingPaletteDraft);
    write(settingDrafts() / "q.json", R"({"entries":[{"app":"com.example.editor","key":"ctrl+e"}]})");
    // The entry in q.json names this app by its identifier, so it is installed before the draft is
    // checked.
    installApp("com.example.editor", "Editor");
    loaded();
    model->adoptSettingDraft(settingDraft(0));
    ASSERT_FALSE(model->palettes.get().empty());
    // The new palette went to the end of the list, so the last one is the one to be selected.
    EXPECT_EQ(model->paletteSelection.get(), model->palettes.get().back().id);
    EXPECT_EQ(model->settingDrafts.get().size(), 1u);
    // With p.json adopted and gone, q.json has moved up to index 0. Should the check refuse it,
    // the first problem is printed.
    ASSERT_TRUE(settingDraft().canAdopt()) << (settingDraft().problems.empty() ? "" : settingDraft().problems[0]);
    model->adoptSettingDraft(settingDraft());
    EXPECT_EQ(model->entries.get().size(), 1u);
    EXPECT_EQ(model->undoManager().undoActionName(), "設定の読み込み");
}

TEST_F(DraftModelTest, ShowingADraftSwitchesToAPageItTouches) {
    write(settingDrafts() / "a.json", greetingPaletteDraft);
    write(settingDrafts() / "b.json", greetingRuleDraft);
    make();
    // Start on a page neither draft touches, before loading, so that the later switch to another
    // page can only come from showing the draft.
    model->feature.set(Feature::macro);
    model->load();
    // The detour through a folder that this test never makes must still lead to the listed b.json,
    // so a plain comparison of the path's text would not do.
    model->showSettingDraft(settingDrafts() / "x" / ".." / "b.json");
    ASSERT_TRUE(model->reviewingDraft.get());
    EXPECT_EQ(model->reviewingDraft.get()->url.filename(), "b.json");
    EXPECT_EQ(model->feature.get(), Feature::remap);
    model->reviewingDraft.set(std::nullopt);
    // A path that matches no listed draft leaves the review closed.
    model->showSettingDraft(settingDrafts() / "none.json");
    EXPECT_EQ(model->reviewingDraft.get(), std::nullopt);
    model->feature.set(Feature::remap);
    model->handle("varnok-app://setting-drafts");   // the first, a palette draft
    EXPECT_EQ(model->reviewingDraft.get()->url.filename(), "a.json");
    EXPECT_EQ(model->feature.get(), Feature::palette);

    // The reviewed file goes away: the review closes.
    fs::remove(settingDrafts() / "a.json");
    clock.advance(AppModel::pollInterval);
    EXPECT_EQ(model->reviewingDraft.get(), std::nullopt);
}

// The first discard is blocked by a plain file where the archive folder belongs, and the review
// stays open. Once that file is removed, the same draft can be discarded.
TEST_F(DraftModelTest, DiscardingArchivesAndAFailedDiscardKeepsTheReview) {
    write(settingDrafts() / "a.json", greetingRuleDraft);
    loaded();
    const SettingDraft draft = settingDraft();
    model->reviewingDraft.set(draft);
    write(settingDrafts() / "捨てた", "in the way");
    model->discardSettingDraft(draft);
    EXPECT_TRUE(noticeFailed());
    EXPECT_TRUE(model->reviewingDraft.get());
    fs::remove(settingDrafts() / "捨てた");
    model->discardSettingDraft(draft);
    EXPECT_EQ(model->reviewingDraft.get(), std::nullopt);
    EXPECT_EQ(archived(settingDrafts() / "捨てた").size(), 1u);
    EXPECT_TRUE(model->settingDrafts.get().empty());
}

TEST_F(DraftModelTest, AdoptingAMacroDraftReplacesItsMacroInPlace) {
    Macro first = Macro::make("一つ目"), second = Macro::make("二つ目");
    // Saved before the model loads, so that it starts with both macros.
    saveMacros(*store, {first, second}, localFolder() / "macros.json");
    // The first macro's id is spliced into the draft, and this id, not the name, decides which
    // macro is replaced.
    write(macroDrafts() / "fix.json", R"({"id":")" + first.id.string() + R"(","name":"直した","steps":[]})");
    loaded();
    ASSERT_EQ(model->macroDrafts.get().size(), 1u);
    const MacroDraft draft = model->macroDrafts.get()[0];
    ASSERT_TRUE(draft.macro);
    EXPECT_EQ(model->draftReplaces(draft)->name, "一つ目");
    model->draftSelection.set(draft.url);
    model->adoptDraft(draft);
    ASSERT_EQ(model->macros.get().size(), 2u);
    // The replacement keeps position 0 and its id, so the list stays at two and the selection can
    // be checked against the old id.
    EXPECT_EQ(model->macros.get()[0].name, "直した");
    EXPECT_EQ(model->macroSelection.get(), first.id);
    EXPECT_EQ(model->draftSelection.get(), std::nullopt);
    EXPECT_EQ(noticeText(), "「直した」をマクロに入れました");
    model->adoptDraft(draft);   // once only
    EXPECT_EQ(model->macros.get().size(), 2u);
    EXPECT_TRUE(noticeFailed());
}

} // namespace
} // namespace varnok::testing
