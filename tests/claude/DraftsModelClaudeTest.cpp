// A setting request of the model's own helper, run against the stand-in for the `claude` tool at
// "~/.local/bin/claude": its draft opens for review on a page it touches, and adopting it puts the
// rule into "remap-rules.json" and the file into "入れた".

#include "support/AppModelFixture.h"
#include "claude/SettingDrafts.h"

#include <chrono>
#include <cstdlib>

#ifdef VARNOK_CLAUDE_STAND_IN

namespace varnok::testing {
namespace {

// Prepares the surroundings in the constructor, before the test calls make(), so the model finds
// the tool and its folders from the start.
class ClaudeModelTest : public ModelFixture {
public:
    ClaudeModelTest() {
        const fs::path run = root / "run";
        fs::create_directories(run);
        // A runtime folder is expected to belong to its user alone, so the group and others get no
        // access.
        fs::permissions(run, fs::perms::owner_all);
        services.env.set("XDG_RUNTIME_DIR", run.string());
        const fs::path bin = platform.files->homeFolder() / ".local/bin";
        fs::create_directories(bin);
        fs::copy_file(VARNOK_CLAUDE_STAND_IN, bin / "claude");
        ::setenv("STANDIN_SCENARIO", (root / "scenario").string().c_str(), 1);
    }
    // The variable belongs to the whole process, so it would otherwise reach later tests.
    ~ClaudeModelTest() override { ::unsetenv("STANDIN_SCENARIO"); }
    // Gives up after 20 seconds without failing by itself; the check of the phase that follows
    // reports it.
    void waitForEnd() {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (model->claude.running() && std::chrono::steady_clock::now() < until) simulated.processes.waitForEnds(0.5);
    }
};

TEST_F(ClaudeModelTest, ASettingRequestEndsInTheReviewAndTheAdoptedRule) {
    make();
    // Starts on another page, so the later check for the remap page proves that the review
    // switched to it.
    model->feature.set(Feature::macro);
    model->load();
    const fs::path draft = SettingDrafts::folder(localFolder()) / "挨拶.json";
    write(root / "scenario",
          "write " + draft.string() + "\t" + R"({"rules":[{"key":"f6","do":{"kind":"text","text":"こんにちは"}}]})" + "\n" +
              R"(out {"type":"assistant","message":{"content":[{"type":"tool_use","name":"Write","input":{"file_path":")" +
              draft.string() + R"("}}]}})" + "\n" + R"(out {"type":"result","subtype":"success","is_error":false,"result":"","total_cost_usd":0.03})" +
              "\n");
    model->claude.start(ClaudeTask::setting(DraftArea::remap, "F6 で挨拶"));
    ASSERT_TRUE(model->claude.running()) << model->claude.reply.get();
    waitForEnd();
    EXPECT_EQ(model->claude.phase.get(), ClaudeHelper::Phase::done);
    // Must hold before the next lines look inside the value.
    ASSERT_TRUE(model->reviewingDraft.get());
    EXPECT_EQ(model->reviewingDraft.get()->url.filename(), "挨拶.json");
    EXPECT_EQ(model->feature.get(), Feature::remap);
    EXPECT_DOUBLE_EQ(model->claude.cost.get(), 0.03); // a sound draft: no retry

    const std::size_t before = model->rules.get().size();
    model->adoptSettingDraft(*model->reviewingDraft.get());
    // Read back from the folder, so the rule has been saved and not just added in memory.
    EXPECT_EQ(rulesIn(localFolder()).size(), before + 1);
    EXPECT_FALSE(fs::exists(draft));
    EXPECT_EQ(std::distance(fs::directory_iterator(draft.parent_path() / "入れた"), fs::directory_iterator()), 1);
    EXPECT_EQ(model->claude.phase.get(), ClaudeHelper::Phase::idle);
    EXPECT_EQ(model->claude.doneText.get(), "");
}

} // namespace
} // namespace varnok::testing

#endif
