// varnok-sim --record: a script played into the recorder, its steps one a line.

#include "tools/scenario/RecordScenario.h"
#include "tools/scenario/Script.h"

#include <gtest/gtest.h>

#include <sstream>

namespace varnok::scenario {
namespace {

// Returns only the recorded steps; the exit status and the error text go out through the pointers,
// which may be null when a test does not need them.
std::string recorded(const std::string& script, bool refuse = false, int* status = nullptr, std::string* error = nullptr) {
    RecordScenario r;
    r.script = script;
    r.refuseTap = refuse;
    std::ostringstream out, err;
    const int rc = r.run(out, err);
    if (status) *status = rc;
    if (error) *error = err.str();
    return out.str();
}

TEST(RecordScenario, TypingThenCommandSWithItsWait) {
    // Gaps of 200 ms keep the letters in one text step. The 1500 ms pause becomes wait 1, with the
    // half second dropped, and the time before the first key is not recorded.
    EXPECT_EQ(recorded("t:1000 p:a t:200 p:b t:200 p:c t:1500 d:lcmd p:s u:lcmd"), "text \"abc\"\nwait 1\nkey cmd+s\n");
}

TEST(RecordScenario, SwitchesPasswordsAndMarks) {
    // The a and b typed between sec:on and sec:off leave no trace, not even a placeholder.
    EXPECT_EQ(recorded("t:1000 front:com.example.Mail t:2500 p:x sec:on p:a p:b sec:off p:return"),
              "openApp com.example.Mail\nwait 2\ntext \"x\"\nkey return\n");
    EXPECT_EQ(RecordScenario::comboText(KeyCombo{1, KeyCombo::command | KeyCombo::shift}), "cmd+shift+s");
    EXPECT_EQ(KeyCombo::parse(RecordScenario::comboText(KeyCombo{123, KeyCombo::option})), (KeyCombo{123, KeyCombo::option}));
}

TEST(RecordScenario, ARefusedTapFails) {
    int status = 0;
    std::string error;
    EXPECT_EQ(recorded("p:a", true, &status, &error), "");
    EXPECT_EQ(status, 1);
    // rfind from position 0 can match only at the start, so this asks whether the message begins
    // with these words.
    EXPECT_EQ(error.rfind("キーを見張れなかったため", 0), 0u);
}

TEST(Script, ReadsSecureInput) {
    const auto steps = parseScript("sec:on sec:off");
    ASSERT_EQ(steps.size(), 2u);
    EXPECT_EQ(steps[0].kind, Step::Kind::secureOn);
    EXPECT_EQ(steps[1].kind, Step::Kind::secureOff);
}

} // namespace
} // namespace varnok::scenario
