/*
 * Saves and loads remap rules through a store that lives in a temporary folder, and checks the
 * result for a round trip, an older JSON form, unreadable content and a zero-length file. The
 * tests write raw text straight to store.rulesFile() when they need content that saveRules would
 * not produce.
 */
#include "remap/RulesFile.h"

#include "base/Files.h"
#include "base/L10n.h"
#include "support/TempFolder.h"
#include "platform/virtual/VirtualServices.h"

#include <gtest/gtest.h>

namespace varnok {
namespace {

namespace fs = std::filesystem;

class RulesFileTest : public ::testing::Test {
protected:
    // Declaration order matters: v is built from the path of tmp, p from v, and store from p.
    testing::TempFolder tmp;
    platform::VirtualServices v{tmp.path()};
    platform::Platform p = v.platform();
    Store store{p};
    void SetUp() override { v.env.set("VARNOK_CONFIG_DIR", (tmp / "cfg").string()); }
};

TEST_F(RulesFileTest, savedRulesLoadBackTheSame) {
    std::vector<RemapRule> rules = {RemapRule::make(true, 57, 0, RemapTrigger::press),
                                    RemapRule::make(false, 0, 0, RemapTrigger::double_)};
    EXPECT_TRUE(loadRules(store).isNone());
    saveRules(store, rules);
    EXPECT_EQ(store.rulesFile(), tmp / "cfg/remap-rules.json");
    EXPECT_EQ(loadRules(store), RulesLoad::loaded(rules));
}

TEST_F(RulesFileTest, olderFlatFormStillReads) {
    writeFileAtomically(store.rulesFile(), R"([{"fromCode": 0, "toKey": {"keyCode": 11, "modifiers": 256}}])");
    auto r = loadRules(store);
    ASSERT_TRUE(r.isLoaded()) << r.message;
    ASSERT_EQ(r.value.size(), 1u);
    EXPECT_EQ(r.value[0].fromCode, 0u);
}

TEST_F(RulesFileTest, badAndMissingFilesGiveTheRulesMessages) {
    writeFileAtomically(store.rulesFile(), R"([{"trigger": "press"}])");
    auto bad = loadRules(store);
    ASSERT_TRUE(bad.isFailed());
    EXPECT_EQ(bad.message.rfind("キーの割り当てのファイルを読めませんでした（", 0), 0u) << bad.message;

    writeFileAtomically(store.rulesFile(), "");
    EXPECT_EQ(loadRules(store).message, Store::notHereMessage(L("キーの割り当て")));
    // Saving is refused over a zero-length file, and the size check below shows that the throw
    // left the file as it was.
    EXPECT_THROW(saveRules(store, {}), StoreError);
    EXPECT_EQ(fs::file_size(store.rulesFile()), 0u);
}

} // namespace
} // namespace varnok
