// Abbreviations typed on the simulated keyboard into the listen-only tap, the buffer rules, and the
// clash checks of the editor.

#include "TriggerFixture.h"

#include "keyboard/KeyTap.h"
#include "platform/KeyCodes.h"

namespace varnok::testing {
namespace {

using On = MacroTrigger::Kind;

// Arms two macros whose abbreviations overlap: ;a is the end of x;a, so typing x;a completes both
// at once. The shorter one is put first in the list, so a win of the longer cannot come from its
// place there.
class AbbrTest : public TriggerTest {
public:
    AbbrTest() {
        desktop.addEditor();
        longer = macro("長い", {trigger(On::abbr, [](auto& t) { t.abbr = "x;a"; })});
        shorter = macro("短い", {trigger(On::abbr, [](auto& t) { t.abbr = ";a"; })});
        arm({shorter, longer});
    }
    // One key: "x", ";", "a", "y", "b", "ret", "bs", "click", "left".
    void type(const std::string& keys) {
        // Takes the words between single spaces one by one. A click is no key and goes to the
        // desktop as a press and release of the left button; other words are pressed and released
        // as keys.
        for (std::size_t at = 0; at < keys.size();) {
            const std::size_t space = keys.find(' ', at);
            const std::string k = keys.substr(at, space == std::string::npos ? std::string::npos : space - at);
            at = space == std::string::npos ? keys.size() : space + 1;
            if (k == "click") {
                desktop.mouseDown(platform::MouseButton::left);
                desktop.mouseUp(platform::MouseButton::left);
                continue;
            }
            const std::int64_t code = k == "x" ? KeyCode::x : k == ";" ? KeyCode::semicolon : k == "a" ? KeyCode::a
                                    : k == "y" ? KeyCode::y : k == "b" ? KeyCode::b : k == "ret" ? KeyCode::returnKey
                                    : k == "bs" ? KeyCode::deleteKey : k == "left" ? 123 : -1;
            // A word without a code here gives -1 and ends this call. The assertion leaves only
            // type(), so the test that called it still continues.
            ASSERT_GE(code, 0) << k;
            desktop.press(code);
            desktop.release(code);
        }
    }
    // The marked keys the watcher posted, as "bs" and "esc" words.
    std::string erased() const {
        std::string out;
        for (const auto& [e, where] : desktop.posted) {
            // Key releases are passed over, so each posted key counts once. Every key press must
            // carry the mark that tells the program's own keys from typed ones.
            if (e.type != platform::EventType::keyDown) continue;
            EXPECT_EQ(e.sourceUserData, KeyTap::mark);
            out += out.empty() ? "" : " ";
            out += e.keyCode == KeyCode::deleteKey ? "bs" : e.keyCode == KeyCode::escape ? "esc" : "?";
        }
        return out;
    }
    Macro longer, shorter;
};

TEST_F(AbbrTest, TheLongerAbbreviationWinsAndIsErasedBeforeTheRun) {
    type("x ; a");
    // Erasing and running are two delayed steps. Nothing is posted after 0.04 s, the three
    // backspaces for the three characters of x;a are there by 0.06 s, and the macro has run only
    // by the check at 0.16 s.
    clock.advance(0.04);
    EXPECT_EQ(erased(), "");
    clock.advance(0.02);
    EXPECT_EQ(erased(), "bs bs bs");
    EXPECT_TRUE(gate.byId.empty());
    clock.advance(0.1);
    EXPECT_EQ(gate.byId, (std::vector<std::string>{"長い:略語 x;a"}));

    // erased() reads the whole list of posted events, so the first round is removed before the
    // second is typed. After y only ;a matches, and two backspaces are enough.
    desktop.posted.clear();
    type("y ; a");
    clock.advance(0.2);
    EXPECT_EQ(erased(), "bs bs");
    EXPECT_EQ(gate.byId.back(), "短い:略語 ;a");
}

TEST_F(AbbrTest, ABackspaceMendsTheBufferInASCIIInput) {
    // The buffer goes from ; to ;b, back to ; and then to ;a, which matches as if the wrong letter
    // had never been typed.
    type("; b bs a");
    clock.advance(0.2);
    EXPECT_EQ(gate.byId, (std::vector<std::string>{"短い:略語 ;a"}));
}

TEST_F(AbbrTest, AClickOrAnArrowBetweenTheHalvesPreventsIt) {
    // Both the click and the arrow empty the buffer, so the a that follows stands alone. The a
    // after the click does not help the next round either, since the arrow comes after the second
    // semicolon.
    type("; click a ; left a");
    clock.advance(1);
    EXPECT_TRUE(gate.byId.empty());
    EXPECT_EQ(erased(), "");
}

TEST_F(AbbrTest, InAnInputModeOnlyAWholeAbbreviationCountsAndOneEscapeErasesIt) {
    services.keyboardLayout.ascii = false;
    type("y ; a");   // after other text
    // With an input mode on, the backspace leaves a \x01 in the buffer in place of the text, so ;a
    // becomes \x01;a and is no longer a whole abbreviation. Return then empties the buffer, and
    // the next ;a is accepted.
    type("; bs ; a");   // after a backspace
    clock.advance(1);
    EXPECT_TRUE(gate.byId.empty());
    type("ret ; a");
    clock.advance(0.2);
    EXPECT_EQ(erased(), "esc");
    EXPECT_EQ(gate.byId, (std::vector<std::string>{"短い:略語 ;a"}));
}

TEST_F(AbbrTest, WhilePausedNothingIsErasedOrRun) {
    center->pause.paused = true;
    type("x ; a");
    clock.advance(1);
    center->pause.paused = false;
    type("b");   // the buffer was emptied: ";ab" is no hit either
    clock.advance(1);
    EXPECT_EQ(erased(), "");
    EXPECT_TRUE(gate.byId.empty());
}

TEST_F(AbbrTest, TheTapFollowsTheList) {
    EXPECT_TRUE(center->abbr().tapping());
    // A time trigger needs no typing, so the watcher gives up its tap when no abbreviation is left
    // in the list.
    arm({macro("時刻", {trigger(On::time)})});
    EXPECT_FALSE(center->abbr().tapping());
    // Without the permission nothing is made; the repair makes it once it is given.
    desktop.permissions.set(platform::Permission::accessibility, false);
    arm({shorter});
    EXPECT_FALSE(center->abbr().tapping());
    desktop.permissions.set(platform::Permission::accessibility, true);
    // Nothing is armed anew after the permission returns; letting the repair interval pass on the
    // test clock is enough to bring the tap back.
    clock.advance(MacroTriggerCenter::healSeconds);
    EXPECT_TRUE(center->abbr().tapping());
}

// Tests feed() by itself, as a function from the old buffer and one key to the new buffer and the
// abbreviation hit, if there is one. A hit empties the buffer, so its characters cannot count
// towards a second one.
TEST(AbbrFeed, BufferRules) {
    const AbbrWatch::Abbrs abbrs{{"x;a", Uuid::random()}, {";a", Uuid::random()}};
    using Fed = AbbrWatch::Fed;
    struct Case {
        const char* name;
        std::string buffer;
        std::int64_t code;
        bool command;
        std::string chars;
        bool ascii;
        Fed expected;
    } cases[] = {
        {"a chord clears", "ab", KeyCode::a, true, "a", true, {"", {}}},
        {"backspace drops a character", "a日", KeyCode::deleteKey, false, "\x7f", true, {"a", {}}},
        {"backspace in an input mode dirties", "ab", KeyCode::deleteKey, false, "", false, {"\x01", {}}},
        {"space is a character in ASCII", "a", KeyCode::space, false, " ", true, {"a ", {}}},
        {"space clears in an input mode", "a", KeyCode::space, false, " ", false, {"", {}}},
        {"return clears", "ab", KeyCode::returnKey, false, "\r", true, {"", {}}},
        {"an arrow clears", "ab", 126, false, "", true, {"", {}}},
        {"no characters clear", "ab", 200, false, "", true, {"", {}}},
        {"a control character clears", "ab", 1, false, "\x02", true, {"", {}}},
        {"the suffix hits in ASCII", "zzx;", KeyCode::a, false, "a", true, {"", "x;a"}},
        {"the shorter hits after other text", "y;", KeyCode::a, false, "a", true, {"", ";a"}},
        {"a whole abbreviation in an input mode", ";", KeyCode::a, false, "a", false, {"", ";a"}},
        {"a suffix is not enough in an input mode", "y;", KeyCode::a, false, "a", false, {"y;a", {}}},
        {"dirty never matches", "\x01;", KeyCode::a, false, "a", false, {"\x01;a", {}}},
        {"forty characters are kept", std::string(40, 'z'), KeyCode::b, false, "b", true,
         {std::string(39, 'z') + "b", {}}},
        {"characters, not bytes", std::string(39, 'z') + "日", KeyCode::b, false, "本", true,
         {std::string(38, 'z') + "日本", {}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AbbrWatch::feed(c.buffer, c.code, c.command, c.chars, c.ascii, abbrs), c.expected) << c.name;
}

TEST(AbbrChecks, NoticesAndDuplicates) {
    // Makes an abbreviation trigger; the optional function can change it further, as the case for
    // another Mac does below.
    const auto abbr = [](std::string text, std::function<void(MacroTrigger&)> f = {}) {
        MacroTrigger t = MacroTrigger::make(On::abbr, "");
        t.abbr = std::move(text);
        if (f) f(t);
        return t;
    };
    Macro a = Macro::make("A"), b = Macro::make("B"), unnamed = Macro::make(""), off = Macro::make("止めた");
    a.triggers = {abbr(";a")};
    b.triggers = {abbr(";a")};
    unnamed.triggers = {abbr(";a")};
    off.triggers = {abbr(";a")};
    // Switched off on the Mac that the checks ask about, so its ;a clashes with nobody there.
    off.offMacs = {"TEST-MAC"};
    // The list contains A itself, which is not reported as its own clash. B and the unnamed macro
    // are, the latter under the words for no name, while the one switched off is left out.
    const auto notice = MacroTriggerCenter::abbrNotice(a.triggers[0], a.triggers, {a, b, unnamed, off}, "TEST-MAC");
    EXPECT_EQ(notice, "この略語は、ほかのマクロ「B」「名前なし」にも付いています。どれが動くかは決まらないので、略語を変えてください。");
    EXPECT_FALSE(MacroTriggerCenter::abbrNotice(a.triggers[0], a.triggers, {a, off}, "TEST-MAC"));

    Macro twice = Macro::make("D");
    // Three triggers with the same text, the third meant for another Mac. The first two clash with
    // each other on TEST-MAC; the third does not take part, so asking about it gives no notice.
    twice.triggers = {abbr(";c"), abbr(";c"), abbr(";c", [](auto& t) { t.mac = "OTHER-MAC"; })};
    EXPECT_EQ(MacroTriggerCenter::abbrNotice(twice.triggers[1], twice.triggers, {}, "TEST-MAC"),
              "この略語は、このマクロのほかの動かし方にも付いています。1つで足ります。");
    EXPECT_FALSE(MacroTriggerCenter::abbrNotice(twice.triggers[2], twice.triggers, {}, "TEST-MAC"));
    // A macro is listed once for each trigger that counts, so D appears twice for its own pair,
    // while the switched-off macro and the trigger of the other Mac are missing.
    EXPECT_EQ(MacroTriggerCenter::duplicateAbbrs({a, b, off, twice}, "TEST-MAC"),
              (std::map<std::string, std::vector<std::string>>{{";a", {"A", "B"}}, {";c", {"D", "D"}}}));
}

} // namespace
} // namespace varnok::testing

#include "macro/TriggerFixTests.h"

namespace varnok::testing {
namespace {

TEST(TriggerFixTests, FourteenPassingChecksThatRepeat) {
    const auto results = TriggerFixTests::selfTestResults();
    // Stops the test if the number differs, since the checks below pick results by their place in
    // the list.
    ASSERT_EQ(results.size(), 14u);
    for (const auto& r : results) EXPECT_TRUE(r.ok) << r.title << ": " << r.detail;
    EXPECT_EQ(results[0].detail, "[\";a\": [\"A\", \"B\"]]");
    EXPECT_EQ(results[6].detail, "5件 OK");
    EXPECT_EQ(results[9].detail, "動いた 3 回 / 止めた [\"/x/Downloads/out4.txt\"]");
    EXPECT_EQ(results[11].detail, "止めた [0, 0, 0, 0] / ほかの Mac [1, 1, 1, 1]");
    auto again = TriggerFixTests::selfTestResults();
    // The notices name no ids, so the second run reads the same.
    EXPECT_EQ(again, results);
}

} // namespace
} // namespace varnok::testing
