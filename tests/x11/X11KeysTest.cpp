// The keys on a real X server: hot keys, the key tap with its grabs, posting and the front application.

#include "platform/KeyCodes.h"
#include "platform/qt/QtKeyEvents.h"
#include "tools/scenario/ScenarioRunner.h"
#include "tools/scenario/Script.h"
#include "platform/linux/X11QtKeymapNotices.h"
#include "x11/X11Fixture.h"

#include <xcb/xinput.h>
// The header names a member "explicit".
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit

#include <array>
#include <functional>
#include <fstream>
#include <map>
#include <random>
#include <sstream>

namespace varnok::x11test {
namespace {

namespace K = KeyCode;
using platform::X11Session;

[[maybe_unused]] auto* const xserver = ::testing::AddGlobalTestEnvironment(new XServer);

// Xvfb's own devices: its keyboard beside XTEST's, the core keyboard and the core pointer.
struct ServerDevices {
    std::uint8_t keyboard = 0, core = 0, pointer = 0;
};

ServerDevices serverDevices(xcb_connection_t* c) {
    ServerDevices d;
    if (auto* r = xcb_input_xi_query_device_reply(c, xcb_input_xi_query_device(c, XCB_INPUT_DEVICE_ALL), nullptr)) {
        for (auto it = xcb_input_xi_query_device_infos_iterator(r); it.rem; xcb_input_xi_device_info_next(&it)) {
            const std::string name(xcb_input_xi_device_info_name(it.data), it.data->name_len);
            if (it.data->type == XCB_INPUT_DEVICE_TYPE_MASTER_KEYBOARD) d.core = std::uint8_t(it.data->deviceid);
            if (it.data->type == XCB_INPUT_DEVICE_TYPE_MASTER_POINTER) d.pointer = std::uint8_t(it.data->deviceid);
            if (it.data->type == XCB_INPUT_DEVICE_TYPE_SLAVE_KEYBOARD && name.find("XTEST") == std::string::npos)
                d.keyboard = std::uint8_t(it.data->deviceid);
        }
        std::free(r);
    }
    return d;
}

// A tap on that keyboard, as a real keyboard types it: XInput 1's device key events, which follow
// its valuator event (press, then release), each waited for.
void tapOnKeyboard(xcb_connection_t* c, std::uint8_t keyboard, std::int64_t code, const std::function<void()>& settle) {
    const xcb_query_extension_reply_t* xi = xcb_get_extension_data(c, &xcb_input_id);
    for (const bool down : {true, false}) {
        xcb_test_fake_input(c, std::uint8_t(xi->first_event + (down ? 1 : 2)), X11Session::placeOf(code), XCB_CURRENT_TIME,
                            XCB_NONE, 0, 0, keyboard);
        roundTrip(c);
        settle();
    }
}

// ---- the key tap -------------------------------------------------------------------------------

struct Case {
    const char* name;
    const char* rules;
    const char* script;
};

// The user's keys come through the XTEST keyboard the program posts through (Xvfb has no other
// keyboard a client can type on), the hardest case: remote desktops and xdotool type that way.
const Case kScenarios[] = {
    {"remap", "a: press b", "p:a"},
    {"remapWithModifierTarget", "a: press b+cmd", "p:a"},
    {"unnamedKeyPasses", "a: press b", "p:x"},
    {"tapGivesTheTapTarget", "kp4: tapHold c / hold d", "d:kp4 t:100 u:kp4"},
    {"holdAfterTheTime", "kp4: tapHold c / hold d", "d:kp4 t:300 u:kp4"},
    {"chord", "j: simultaneous esc / second k", "d:j d:k u:k u:j"},
    {"keyOfAnotherModifierPasses", "a+lcmd: press b", "p:a"},
    {"capsTap", "caps: tapHold esc / hold mods hyper", "d:caps t:100 u:caps"},
    // The program posts a key the user holds through the same XTEST keyboard.
    {"capsHeldGivesControl", "caps: tapHold esc / hold mods ctrl", "d:caps p:x u:caps"},
    {"heldModifierRuleChangesTheNextKey", "ropt: hold mods ctrl", "d:ropt p:x u:ropt"},
    {"chordKeyTypedLate", "j: simultaneous esc / second k", "d:j t:200 p:k u:j"},
    {"tapHoldHeldWhileAnotherKey", "kp4: tapHold c / hold lshift", "d:kp4 t:300 p:x u:kp4"},
    // A modifier that passes with its hold adding modifiers: only the modifier is grabbed, yet the
    // keys under it change.
    {"modifierHoldChangesTheKeysUnderIt", "rshift: tapHold p / hold mods ctrl,opt", "d:rshift t:50 p:l t:50 u:rshift"},
    {"modifierHoldHeldLongOverSeveralKeys", "rshift: tapHold p / hold mods ctrl,opt", "d:rshift t:300 p:l p:x u:rshift p:l"},
    // A key typed right behind a modifier whose decision waits, before the keyboard is held.
    {"keyRightBehindAWaitingModifier", "ropt: double k\ng+lopt: press r / anyside", "d:ropt p:g u:ropt t:400"},
    // The rule's modifier, which the application saw go down, is not on the key the rule sends.
    {"ruleSendsItsTargetWithoutItsModifier", "kpenter+lshift: press o", "d:lshift p:kpenter u:lshift"},
    {"anySideRuleSendsItsTargetWithoutTheModifier", "g+lopt: press r / anyside", "d:ropt p:g u:ropt"},
};

class Scenarios : public X11Keys, public ::testing::WithParamInterface<Case> {};

TEST_P(Scenarios, GiveWhatTheSimulatedDesktopGives) {
    const Case& c = GetParam();
    rig_->configure(scenario::ScenarioRunner::compactRules(c.rules));
    play(c.script);
    EXPECT_EQ(received(*probe_), keysOf(scenario::ScenarioRunner::play(c.rules, c.script)));
}

INSTANTIATE_TEST_SUITE_P(X11, Scenarios, ::testing::ValuesIn(kScenarios),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(X11Keys, PostedKeysDoNotComeBackAsTheUsers) {
    rig_->configure(scenario::ScenarioRunner::compactRules("a: press b\nb: press c"));
    play("p:a p:b");
    EXPECT_EQ(received(*probe_), "dn:b up:b dn:c up:c");
    // Each rule's key is the other's target.
    rig_->configure(scenario::ScenarioRunner::compactRules("a: press b\nb: press a"));
    play("p:a p:b p:a d:b d:a u:b u:a");
    EXPECT_EQ(received(*probe_), "dn:b up:b dn:a up:a dn:b up:b dn:a up:a dn:b up:b");
}

// Keys posted as the hardware's (the self-test's hands) type as a keyboard would, however soon
// after each other: a key whose flags name a modifier posted just before it, whose echo has not
// come back yet, presses that modifier no second time (nor lets it go after the key).
TEST_F(X11Keys, KeysPostedAsTheHardwaresPressTheirModifiersOnce) {
    namespace F = platform::EventFlags;
    rig_->configure(scenario::ScenarioRunner::compactRules("a: press b"));
    auto hardware = [&](platform::EventType type, std::int64_t code, std::uint64_t flags) {
        platform::Event e;
        e.type = type;
        e.keyCode = code;
        e.flags = flags;
        rig_->post->post(e, platform::PostLocation::hid);
    };
    const std::uint64_t shift = F::shift | F::leftShift;
    hardware(platform::EventType::flagsChanged, K::leftShift, shift);
    hardware(platform::EventType::keyDown, K::x, shift);
    hardware(platform::EventType::keyUp, K::x, shift);
    hardware(platform::EventType::flagsChanged, K::leftShift, 0);
    rig_->settle();
    EXPECT_EQ(received(*probe_, nullptr, true), "dn:lshift+shift dn:x+shift up:x+shift up:lshift");
}

// The user types through the XTEST keyboard the program posts through, as remote desktops and
// xdotool do; whatever comes between the taps, each tap gives exactly one b.
TEST_F(X11Keys, EveryTapUnderARemapGivesOneKeyWhateverComesBetween) {
    rig_->configure(scenario::ScenarioRunner::compactRules("a: press b"));
    std::vector<std::uint32_t> hot;
    rig_->hotKeys->installPressHandler([&](platform::HotKeyID id) { hot.push_back(id.id); });
    ASSERT_TRUE(rig_->hotKeys->registerHotKey(std::uint32_t(K::t), 0x100 | 0x800, {0x56414C31, 1}));   // the launcher's
    ASSERT_TRUE(rig_->hotKeys->registerHotKey(std::uint32_t(K::p), 0x100 | 0x200, {0x56414C31, 2}));   // a palette's
    auto refusedPost = [&] {
        // The second down of a modifier the XTEST keyboard holds is refused by the server.
        platform::Event e;
        e.type = platform::EventType::flagsChanged;
        e.keyCode = K::leftControl;
        e.flags = platform::EventFlags::control;
        rig_->post->post(e, platform::PostLocation::session);
        rig_->post->post(e, platform::PostLocation::session);
        e.flags = 0;
        rig_->post->post(e, platform::PostLocation::session);
        rig_->post->post(e, platform::PostLocation::session);
        rig_->settle();
    };
    int bDowns = 0, bUps = 0, others = 0;
    for (int round = 0; round < 10; ++round) {
        if (round % 3 == 0) play("d:lcmd d:lopt p:t u:lopt u:lcmd");
        if (round % 3 == 1) play("d:lcmd d:lshift p:p u:lshift u:lcmd");
        if (round % 3 == 2) refusedPost();
        for (int tap = 0; tap < 100; ++tap) play("p:a");
        std::istringstream keys(received(*probe_));
        for (std::string token; keys >> token;) {
            if (token == "dn:b") ++bDowns;
            else if (token == "up:b") ++bUps;
            else ++others;
        }
    }
    EXPECT_EQ(bDowns, 1000);
    EXPECT_EQ(bUps, 1000);
    EXPECT_EQ(others, 0);
    EXPECT_EQ(hot, (std::vector<std::uint32_t>{1, 2, 1, 2, 1, 2, 1}));
}

// Keys the user types before the program has answered the key that froze the keyboard wait in the
// server; none of them is lost when it answers (here every key of a row reaches the server before
// the program reads the first).
TEST_F(X11Keys, KeysTypedWhileTheKeyboardIsFrozenAreNotLost) {
    struct Row {
        const char* rules;
        std::vector<std::pair<std::int64_t, bool>> keys;
        const char* expected;
    };
    const Row rows[] = {
        {"caps: tapHold esc / hold mods ctrl", {{K::capsLock, true}, {K::capsLock, false}}, "dn:esc up:esc"},
        {"a: press b", {{K::a, true}, {K::a, false}, {K::x, true}, {K::x, false}}, "dn:b up:b dn:x up:x"},
        {"a: press b", {{K::a, true}, {K::a, false}, {K::a, true}, {K::a, false}}, "dn:b up:b dn:b up:b"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.rules);
        rig_->configure(scenario::ScenarioRunner::compactRules(row.rules));
        for (int round = 0; round < 3; ++round) {
            for (const auto& [code, down] : row.keys) XServer::get().key(X11Session::placeOf(code), down);
            rig_->settle();
            EXPECT_EQ(received(*probe_), row.expected);
        }
    }
}

// Another client's window under the pointer, which has not the focus, hears of the keyboard's
// grabs: the passive grab that takes a key moves the focus to the root, an ancestor of its window.
// The program's own hold of the keyboard must not add to that, or every client under the pointer
// (the program's own toolkit among them) is woken twice more at each key.
TEST_F(X11Keys, HoldingTheKeyboardWakesNoWindowUnderThePointer) {
    rig_->configure(scenario::ScenarioRunner::compactRules("a: press b\ncaps: tapHold esc / hold mods ctrl"));
    XServer& x = XServer::get();
    xcb_connection_t* watcher = xcb_connect(x.display.c_str(), nullptr);
    ASSERT_FALSE(xcb_connection_has_error(watcher));
    const xcb_window_t window = xcb_generate_id(watcher);
    const std::uint32_t values[] = {1, XCB_EVENT_MASK_FOCUS_CHANGE};   // override-redirect: no manager, no focus
    xcb_create_window(watcher, XCB_COPY_FROM_PARENT, window, x.root, 700, 500, 60, 60, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      XCB_COPY_FROM_PARENT, XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK, values);
    xcb_map_window(watcher, window);
    roundTrip(watcher);
    auto* was = xcb_query_pointer_reply(watcher, xcb_query_pointer(watcher, x.root), nullptr);
    x.pointer(730, 530);
    auto notices = [&] {
        roundTrip(watcher);
        int n = 0;
        while (xcb_generic_event_t* ev = xcb_poll_for_event(watcher)) {
            const std::uint8_t type = ev->response_type & 0x7f;
            n += type == XCB_FOCUS_IN || type == XCB_FOCUS_OUT;
            std::free(ev);
        }
        return n;
    };
    notices();
    constexpr int kTaps = 10;
    auto taps = [](const std::string& key) {
        std::string out;
        for (int tap = 0; tap < kTaps; ++tap) out += (out.empty() ? "" : " ") + ("dn:" + key + " up:" + key);
        return out;
    };
    for (int tap = 0; tap < kTaps; ++tap) play("p:a");
    EXPECT_EQ(received(*probe_), taps("b"));
    // The marker key's taps pass through the passive grabs of nothing: only a's own grab is heard.
    EXPECT_EQ(notices(), 2 * kTaps);
    for (int tap = 0; tap < kTaps; ++tap) play("d:caps t:50 u:caps");
    EXPECT_EQ(received(*probe_), taps(K::name(K::escape)));
    EXPECT_EQ(notices(), 2 * kTaps);
    if (was) x.pointer(was->root_x, was->root_y);
    std::free(was);
    xcb_disconnect(watcher);
}

// The user's keys on a keyboard of the machine, not on XTEST's as the program's posts are: the
// server copies the keyboard's keymap to the core one at each change of keyboard (twice a remapped
// key) and tells every client of a new keyboard. The keymap is read again only once the keyboards'
// keymaps differ, as a layout set on one keyboard alone makes them.
TEST_F(X11Keys, KeysFromAnotherKeyboardThanThePostsReadTheKeymapOnlyOnceTheKeymapsDiffer) {
    XServer& x = XServer::get();
    const xcb_query_extension_reply_t* xi = xcb_get_extension_data(x.user, &xcb_input_id);
    ASSERT_TRUE(xi && xi->present);
    const std::uint8_t keyboard = serverDevices(x.user).keyboard;
    ASSERT_NE(keyboard, 0) << "Xvfb has a keyboard of its own";
    const auto onKeyboard = [&](std::int64_t code) { tapOnKeyboard(x.user, keyboard, code, [&] { rig_->settle(); }); };
    rig_->configure(scenario::ScenarioRunner::compactRules("a: press b"));
    onKeyboard(K::a);
    EXPECT_EQ(received(*probe_), "dn:b up:b");
    const std::uint64_t loads = rig_->session->keymapLoads();
    constexpr int kTaps = 5;
    for (int tap = 0; tap < kTaps; ++tap) onKeyboard(K::a);
    EXPECT_EQ(received(*probe_), "dn:b up:b dn:b up:b dn:b up:b dn:b up:b dn:b up:b");
    EXPECT_EQ(rig_->session->keymapLoads(), loads);

    const std::string setLayout = "setxkbmap -display " + x.display + " -device " + std::to_string(keyboard) + " -layout ";
    ASSERT_EQ(std::system((setLayout + "fr").c_str()), 0);
    rig_->settle();
    const std::uint64_t apart = rig_->session->keymapLoads();
    for (int tap = 0; tap < kTaps; ++tap) onKeyboard(K::a);
    const std::uint64_t differing = rig_->session->keymapLoads() - apart;
    // One layout for every keyboard again.
    ASSERT_EQ(std::system(("setxkbmap -display " + x.display + " -layout us").c_str()), 0);
    rig_->settle();
    EXPECT_EQ(received(*probe_), "dn:b up:b dn:b up:b dn:b up:b dn:b up:b dn:b up:b");
    // To the keyboard's keymap and back to XTEST's, at every key.
    EXPECT_GE(differing, 2u * kTaps);
}

// The toolkit's own connection is not told of a keymap copy that changes nothing; it is told of
// every other notice, and of the copies while one keyboard's keymap differs.
TEST_F(X11Keys, TheToolkitHearsOfNoKeymapCopyThatChangesNothing) {
    XServer& x = XServer::get();
    const std::string display = "setxkbmap -display " + x.display;
    ASSERT_EQ(std::system((display + " -layout us").c_str()), 0);
    rig_->settle();
    std::uint8_t keyboard = 0, core = 0;
    if (auto* r = xcb_input_xi_query_device_reply(x.user, xcb_input_xi_query_device(x.user, XCB_INPUT_DEVICE_ALL), nullptr)) {
        for (auto it = xcb_input_xi_query_device_infos_iterator(r); it.rem; xcb_input_xi_device_info_next(&it)) {
            const std::string name(xcb_input_xi_device_info_name(it.data), it.data->name_len);
            if (it.data->type == XCB_INPUT_DEVICE_TYPE_MASTER_KEYBOARD) core = std::uint8_t(it.data->deviceid);
            if (it.data->type == XCB_INPUT_DEVICE_TYPE_SLAVE_KEYBOARD && name.find("XTEST") == std::string::npos)
                keyboard = std::uint8_t(it.data->deviceid);
        }
        std::free(r);
    }
    ASSERT_NE(keyboard, 0);
    constexpr char kXkb[] = "XKEYBOARD";
    auto* xkb = xcb_query_extension_reply(x.user, xcb_query_extension(x.user, sizeof kXkb - 1, kXkb), nullptr);
    ASSERT_TRUE(xkb && xkb->present);
    const std::uint8_t first = xkb->first_event, opcode = xkb->major_opcode;
    std::free(xkb);

    platform::X11QtKeymapNotices notices(*rig_->session, nullptr);
    // A new keyboard's notice as the server sends it: of a copy (told as a SetMap of the core
    // keyboard's), of a keymap loaded by name (GetKbdByName).
    constexpr std::uint8_t kSetMap = 9, kByName = 23;
    const auto told = [&](std::uint8_t device, std::uint8_t request) {
        std::array<std::uint8_t, 32> ev{};
        ev[0] = first;   // the second byte, 0, is the new keyboard's notice
        ev[8] = ev[9] = device;
        ev[10] = ev[12] = 8;
        ev[11] = ev[13] = 255;
        ev[14] = opcode;
        ev[15] = request;
        ev[16] = 3;   // keycodes and geometry
        return !notices.nativeEventFilter("xcb_generic_event_t", ev.data(), nullptr);
    };
    EXPECT_FALSE(told(core, kSetMap));
    EXPECT_FALSE(told(core, kSetMap));
    EXPECT_TRUE(told(core, kByName));
    EXPECT_TRUE(told(keyboard, kByName));
    EXPECT_FALSE(told(core, kSetMap));
    // A layout set on one keyboard alone: the session's connection hears of it, and the copies
    // reach the toolkit from then on.
    ASSERT_EQ(std::system((display + " -device " + std::to_string(keyboard) + " -layout fr").c_str()), 0);
    rig_->settle();
    EXPECT_TRUE(told(core, kSetMap));
    EXPECT_TRUE(told(core, kSetMap));
    ASSERT_EQ(std::system((display + " -layout us").c_str()), 0);
    rig_->settle();
    EXPECT_FALSE(told(core, kSetMap));
    EXPECT_EQ(notices.kept(), 4u);
    // Other events pass.
    std::array<std::uint8_t, 32> other{};
    other[0] = XCB_KEY_PRESS;
    EXPECT_FALSE(notices.nativeEventFilter("xcb_generic_event_t", other.data(), nullptr));
}

// The toolkit's own connection, which selects the keyboards' notices as Qt does, hears nothing of
// the keyboard changes the user's keys and the program's posts make between them, and still of a
// layout that changes the keymap; it still hears of its pointers' changes; and it has its
// selections back once the session no longer speaks for it.
TEST_F(X11Keys, TheToolkitsConnectionHearsOfKeyboardsOnlyWhatChangesItsKeymap) {
    XServer& x = XServer::get();
    const std::string display = "setxkbmap -display " + x.display;
    ASSERT_EQ(std::system((display + " -layout us").c_str()), 0);
    rig_->settle();
    // Plain names, not a structured binding: the lambdas below capture them.
    const ServerDevices devices = serverDevices(x.user);
    const std::uint8_t keyboard = devices.keyboard, core = devices.core, pointer = devices.pointer;
    ASSERT_NE(keyboard, 0);
    constexpr char kXkb[] = "XKEYBOARD";
    auto* xkb = xcb_query_extension_reply(x.user, xcb_query_extension(x.user, sizeof kXkb - 1, kXkb), nullptr);
    ASSERT_TRUE(xkb && xkb->present);
    const std::uint8_t first = xkb->first_event;
    std::free(xkb);

    // The toolkit's connection: XKB's new keyboards (UseExtension, SelectEvents), XInput's device
    // changes on the root for every device, as Qt selects them.
    xcb_connection_t* toolkit = xcb_connect(x.display.c_str(), nullptr);
    ASSERT_FALSE(xcb_connection_has_error(toolkit));
    const xcb_query_extension_reply_t* toolkitXi = xcb_get_extension_data(toolkit, &xcb_input_id);
    std::free(xcb_input_xi_query_version_reply(toolkit, xcb_input_xi_query_version(toolkit, 2, 2), nullptr));
    std::free(xcb_xkb_use_extension_reply(toolkit, xcb_xkb_use_extension(toolkit, 1, 0), nullptr));
    const std::uint16_t newKeyboard = XCB_XKB_EVENT_TYPE_NEW_KEYBOARD_NOTIFY;
    xcb_xkb_select_events(toolkit, XCB_XKB_ID_USE_CORE_KBD, newKeyboard, 0, newKeyboard, 0, 0, nullptr);
    struct {
        xcb_input_event_mask_t head;
        std::uint32_t mask;
    } qtRoot{{XCB_INPUT_DEVICE_ALL, 1},
             XCB_INPUT_XI_EVENT_MASK_HIERARCHY | XCB_INPUT_XI_EVENT_MASK_DEVICE_CHANGED | XCB_INPUT_XI_EVENT_MASK_PROPERTY};
    xcb_input_xi_select_events(toolkit, x.root, 1, &qtRoot.head);
    roundTrip(toolkit);
    const auto heard = [&](int* newKeyboards, int* keyboardChanges) {
        roundTrip(x.user);
        rig_->settle();
        roundTrip(toolkit);
        *newKeyboards = *keyboardChanges = 0;
        while (xcb_generic_event_t* ev = xcb_poll_for_event(toolkit)) {
            const auto* bytes = reinterpret_cast<const std::uint8_t*>(ev);
            if ((ev->response_type & 0x7f) == first && bytes[1] == 0 && bytes[8] == core) ++*newKeyboards;
            if (ev->response_type == XCB_GE_GENERIC) {
                const auto* ge = reinterpret_cast<const xcb_input_device_changed_event_t*>(ev);
                if (ge->extension == toolkitXi->major_opcode && ge->event_type == XCB_INPUT_DEVICE_CHANGED && ge->deviceid == core)
                    ++*keyboardChanges;
            }
            std::free(ev);
        }
    };
    const auto onKeyboard = [&](std::int64_t code) { tapOnKeyboard(x.user, keyboard, code, [&] { rig_->settle(); }); };
    const auto pointerChanges = [&] {
        auto* r = xcb_input_xi_get_selected_events_reply(toolkit, xcb_input_xi_get_selected_events(toolkit, x.root), nullptr);
        std::map<int, std::uint32_t> out;
        if (!r) return out;
        for (auto it = xcb_input_xi_get_selected_events_masks_iterator(r); it.rem; xcb_input_event_mask_next(&it))
            if (it.data->mask_len) out[it.data->deviceid] = xcb_input_event_mask_mask(it.data)[0];
        std::free(r);
        return out;
    };
    rig_->configure(scenario::ScenarioRunner::compactRules("a: press b"));
    int newKeyboards = 0, keyboardChanges = 0;
    onKeyboard(K::a);
    heard(&newKeyboards, &keyboardChanges);
    ASSERT_GT(newKeyboards, 0) << "without the session, the toolkit hears of every change of keyboard";
    ASSERT_GT(keyboardChanges, 0);
    {
        platform::X11QtKeymapNotices notices(*rig_->session, toolkit);
        for (int tap = 0; tap < 3; ++tap) onKeyboard(K::a);
        EXPECT_EQ(received(*probe_), "dn:b up:b dn:b up:b dn:b up:b dn:b up:b");
        heard(&newKeyboards, &keyboardChanges);
        EXPECT_EQ(newKeyboards, 0);
        EXPECT_EQ(keyboardChanges, 0);
        const auto selected = pointerChanges();
        ASSERT_TRUE(selected.contains(pointer));
        EXPECT_TRUE(selected.at(pointer) & XCB_INPUT_XI_EVENT_MASK_DEVICE_CHANGED);
        EXPECT_FALSE(selected.at(XCB_INPUT_DEVICE_ALL) & XCB_INPUT_XI_EVENT_MASK_DEVICE_CHANGED);
        EXPECT_TRUE(selected.at(XCB_INPUT_DEVICE_ALL) & XCB_INPUT_XI_EVENT_MASK_HIERARCHY);
        // A layout changes the keymap: the toolkit hears of it from the session.
        ASSERT_EQ(std::system((display + " -layout fr").c_str()), 0);
        heard(&newKeyboards, &keyboardChanges);
        EXPECT_GT(newKeyboards, 0);
        ASSERT_EQ(std::system((display + " -layout us").c_str()), 0);
        heard(&newKeyboards, &keyboardChanges);
    }
    const auto selected = pointerChanges();
    EXPECT_TRUE(selected.at(XCB_INPUT_DEVICE_ALL) & XCB_INPUT_XI_EVENT_MASK_DEVICE_CHANGED);
    onKeyboard(K::a);
    heard(&newKeyboards, &keyboardChanges);
    EXPECT_GT(newKeyboards, 0);
    EXPECT_EQ(received(*probe_), "dn:b up:b");
    xcb_disconnect(toolkit);
}

// A reply fetched outside a pump (here the list of keyboards) reads the key a passive grab froze
// the keyboard on into libxcb's queue, and the descriptor no longer tells of it: the main loop's
// pumpQueued before it sleeps is what lets the keyboard go.
TEST_F(X11Keys, AKeyReadAlongWithAReplyIsHandledWithoutANewRead) {
    rig_->configure(scenario::ScenarioRunner::compactRules("a: press b"));
    XServer::get().key(X11Session::placeOf(K::a), true);
    ASSERT_TRUE(rig_->taps->attachedKeyboards());
    pollfd p{rig_->fd(), POLLIN, 0};
    ASSERT_EQ(::poll(&p, 1, 0), 0) << "the key should be in libxcb's queue, not on the connection";
    rig_->session->pumpQueued();
    // No pump from here until b is in: the probe hears it only if the key was handled.
    const auto line = probe_->lineStarting("dn");
    ASSERT_TRUE(line) << "the keyboard stayed frozen";
    const auto key = parse(*line);
    ASSERT_TRUE(key);
    EXPECT_EQ(key->code, K::b);
    XServer::get().key(X11Session::placeOf(K::a), false);
    rig_->settle();
    EXPECT_EQ(received(*probe_), "up:b");
}

// ---- random scripts ----------------------------------------------------------------------------

// Random scripts in the scenario runner's terms over tap-hold, double tap, chord, layer and hyper
// rules, played through the X server and on the simulated desktop: the probe receives the same
// keys. VARNOK_X11_SCRIPTS and VARNOK_X11_SEED give more scripts and another seed (make x11-soak);
// VARNOK_X11_SCRIPT plays one script alone, over the rules of VARNOK_X11_RULES when given.
// No combination the window manager binds (openbox's Alt+Esc lowers the window) can come out.
TEST_F(X11Keys, RandomScriptsGiveWhatTheSimulatedDesktopGives) {
    const char* rules =
        "a: press b\n"
        "d: tapHold c / hold lctrl\n"
        "g: double v\n"
        "g: press n\n"
        "j: simultaneous esc / second k\n"
        "i+rshift: press l\n"
        "caps: tapHold esc / hold mods hyper\n";
    if (const char* r = std::getenv("VARNOK_X11_RULES")) rules = r;
    const char* keys[] = {"a", "d", "g", "j", "k", "i", "x", "caps", "rshift", "lshift"};
    const char* count = std::getenv("VARNOK_X11_SCRIPTS");
    const char* seedText = std::getenv("VARNOK_X11_SEED");
    const int scripts = count ? std::atoi(count) : 200;
    const unsigned seed = seedText ? unsigned(std::strtoul(seedText, nullptr, 10)) : 20261219u;
    std::mt19937 rng(seed);
    auto pick = [&](std::size_t n) { return std::size_t(rng() % n); };
    rig_->configure(scenario::ScenarioRunner::compactRules(rules));
    int differences = 0;
    for (int n = 0; n < scripts; ++n) {
        std::vector<std::string> down;
        std::string script;
        const std::size_t steps = 4 + pick(10);
        for (std::size_t step = 0; step < steps; ++step) {
            const std::string k = keys[pick(std::size(keys))];
            const std::size_t what = pick(10);
            const auto held = std::find(down.begin(), down.end(), k);
            std::string s;
            if (what < 4) {
                s = (held != down.end() ? "u:" : "d:") + k;
                if (held != down.end()) down.erase(held);
                else down.push_back(k);
            } else if (what < 7) {
                if (held == down.end()) s = "p:" + k;
            } else {
                s = "t:" + std::to_string(10 + pick(400));
            }
            if (!s.empty()) script += (script.empty() ? "" : " ") + s;
        }
        for (const auto& k : down) script += " u:" + k;
        script += " t:1000";
        if (const char* one = std::getenv("VARNOK_X11_SCRIPT")) {
            if (n > 0) break;
            script = one;
        }
        play(script);
        const std::string x11 = received(*probe_);
        const std::string simulated = keysOf(scenario::ScenarioRunner::play(rules, script));
        if (x11 != simulated) {
            ++differences;
            ADD_FAILURE() << "script " << n << " (seed " << seed << "): " << script << "\n  X11:       " << x11
                          << "\n  simulated: " << simulated;
        }
    }
    EXPECT_EQ(differences, 0) << "of " << scripts << " scripts, seed " << seed;
}

TEST_F(X11Keys, TypingWithoutRulesArrivesUnchangedInOrder) {
    rig_->configure(scenario::ScenarioRunner::compactRules("a: press b\nkp4: tapHold c / hold d"));
    play("p:h p:e p:l p:l p:o");
    EXPECT_EQ(received(*probe_), "dn:h up:h dn:e up:e dn:l up:l dn:l up:l dn:o up:o");
    // Nothing else is held: another client can take the word's keys.
    auto* user = XServer::get().user;
    for (auto code : {K::h, K::e, K::l, K::o}) {
        const auto x = X11Session::placeOf(code);
        auto* error = xcb_request_check(user, xcb_grab_key_checked(user, 0, XServer::get().root, 0, x,
                                                                    XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
        EXPECT_EQ(error, nullptr) << K::name(code);
        std::free(error);
        xcb_ungrab_key(user, x, XServer::get().root, 0);
    }
}

TEST_F(X11Keys, ARuleForOneApplicationActsOnlyWhileItIsInFront) {
    EXPECT_EQ(rig_->workspace->frontmostBundleID(), std::optional<std::string>("varnok-probe.desktop"));
    rig_->configure(scenario::ScenarioRunner::compactRules("x: press y / only varnok-probe"));
    play("p:x");
    EXPECT_EQ(received(*probe_), "dn:y up:y");

    Probe other("OtherProbe");
    ASSERT_TRUE(ready(other));
    // The window manager names the new front window a moment after it took the focus.
    while (rig_->workspace->frontmostBundleID() != std::optional<std::string>("OtherProbe"))
        if (!XServer::waitFor(rig_->fd())) break;
        else rig_->settle();
    EXPECT_EQ(rig_->workspace->frontmostBundleID(), std::optional<std::string>("OtherProbe"));
    play("p:x");
    EXPECT_EQ(received(other), "dn:x up:x") << "the first probe had: " << received(*probe_);
}

TEST_F(X11Keys, FrontApplicationIsNamedByItsDesktopEntry) {
    const auto front = rig_->workspace->frontmostApplication();
    ASSERT_TRUE(front);
    EXPECT_EQ(front->bundleID, "varnok-probe.desktop");
    EXPECT_EQ(front->name, "Probe");
    EXPECT_EQ(front->pid, probe_->pid());
}

// ---- hot keys ----------------------------------------------------------------------------------

// A key the program took, whose rule goes with the permission before the key comes up: the
// application gets neither half of it (Caps Lock's F18, a remapped key), only the rule's target.
TEST_F(X11Keys, AKeyTakenBeforeThePermissionWentGivesTheApplicationNeitherHalf) {
    struct Taken {
        const char* rules;
        std::int64_t key;
        const char* target;
    };
    for (const Taken t : {Taken{"caps: press esc", K::capsLock, "dn:esc up:esc"}, Taken{"a: hold b", K::a, "dn:b up:b"}}) {
        const auto rules = scenario::ScenarioRunner::compactRules(t.rules);
        const auto permitted = [&](bool on) {
            rig_->virt.desktop.permissions.set(platform::Permission::accessibility, on);
            Engines& e = rig_->core->engines();
            const auto conditions = KeyConditions::from(e.switches, false, false, on, rig_->workspace->frontmostBundleID());
            carryOut(planRegistration(rules, {}, conditions), e.hotKeys, e.keyTap, &e.caps);
            rig_->settle();
        };
        permitted(true);
        user(t.key, true);
        permitted(false);
        user(t.key, false);
        // Every key line up to the marker, those of keys without a name (F18 on a spare code) too.
        user(K::f12, true);
        user(K::f12, false);
        std::string got;
        for (;;) {
            auto l = probe_->line([this] { rig_->settle(); }, rig_->fd());
            ASSERT_TRUE(l) << "the probe fell silent";
            auto e = parse(*l);
            if (!e) continue;
            if (e->code == K::f12) {
                if (!e->down) break;
                continue;
            }
            if (e->code >= 0 && (e->code == K::leftShift || e->code == K::leftControl || e->code == K::leftOption ||
                                 e->code == K::leftCommand))
                continue;
            got += std::string(got.empty() ? "" : " ") + (e->down ? "dn:" : "up:") + (e->code >= 0 ? K::name(e->code) : l->substr(3, l->find(' ', 3) - 3));
        }
        EXPECT_EQ(got, t.target) << t.rules;
    }
}

TEST_F(X11Keys, HotKeyWorksWithCapsLockOnAndOff) {
    ASSERT_TRUE(rig_->hotKeys->registerHotKey(std::uint32_t(K::k), 0x100 | 0x800, {0x56414C31, 7}));
    std::vector<std::uint32_t> ids;
    rig_->hotKeys->installPressHandler([&](platform::HotKeyID id) { ids.push_back(id.id); });
    play("d:lcmd d:lopt p:k u:lopt u:lcmd");
    play("p:caps d:lcmd d:lopt p:k u:lopt u:lcmd p:caps");
    EXPECT_EQ(ids, (std::vector<std::uint32_t>{7, 7}));
    // The hot key's presses reached nobody else.
    EXPECT_EQ(received(*probe_), "");
}

TEST_F(X11Keys, HotKeyReleaseReachesTheReleaseHandler) {
    ASSERT_TRUE(rig_->hotKeys->registerHotKey(std::uint32_t(K::k), 0x100 | 0x800, {0x56414C31, 7}));
    std::vector<std::string> journal;
    rig_->hotKeys->installPressHandler([&](platform::HotKeyID id) { journal.push_back("down " + std::to_string(id.id)); });
    rig_->hotKeys->installReleaseHandler([&](platform::HotKeyID id) { journal.push_back("up " + std::to_string(id.id)); });
    play("d:lcmd d:lopt d:k");
    EXPECT_EQ(journal, (std::vector<std::string>{"down 7"}));
    play("u:k u:lopt u:lcmd");
    EXPECT_EQ(journal, (std::vector<std::string>{"down 7", "up 7"}));
    // The release, like the press, reached nobody else.
    EXPECT_EQ(received(*probe_), "");
}

TEST_F(X11Keys, HotKeyAnotherClientHoldsIsRefused) {
    auto* user = XServer::get().user;
    const auto x = X11Session::placeOf(K::j);
    xcb_grab_key(user, 0, XServer::get().root, XCB_MOD_MASK_CONTROL, x, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
    roundTrip(user);
    EXPECT_FALSE(rig_->hotKeys->registerHotKey(std::uint32_t(K::j), 0x100, {0x56414C31, 1}));
    EXPECT_TRUE(rig_->hotKeys->registerHotKey(std::uint32_t(K::j), 0x200, {0x56414C31, 2}));
    xcb_ungrab_key(user, x, XServer::get().root, XCB_MOD_MASK_ANY);
    roundTrip(user);
}

// ---- Caps Lock and recording --------------------------------------------------------------------

// The server's Caps Lock lock as its core state shows it, as `xset q` reports it.
bool serverLock() {
    auto* user = XServer::get().user;
    auto* r = xcb_query_pointer_reply(user, xcb_query_pointer(user, XServer::get().root), nullptr);
    const bool on = r && (r->mask & XCB_MOD_MASK_LOCK);
    std::free(r);
    return on;
}

TEST_F(X11Keys, CapsLockLatchedBeforeTheMappingNeitherSticksNorIsLost) {
    play("p:caps");
    ASSERT_TRUE(serverLock());
    rig_->configure(scenario::ScenarioRunner::compactRules("caps: tapHold esc / hold mods hyper"));
    ASSERT_TRUE(rig_->session->capsMapped());
    EXPECT_FALSE(serverLock());
    std::string text;
    play("p:x p:caps");
    EXPECT_EQ(received(*probe_, &text), "dn:x up:x dn:esc up:esc");
    EXPECT_EQ(text, "x\x1b");
    EXPECT_FALSE(serverLock());
    // The mapping undone, the lock is the user's again.
    rig_.reset();
    EXPECT_TRUE(serverLock());
    XServer::get().key(X11Session::placeOf(K::capsLock), true);
    XServer::get().key(X11Session::placeOf(K::capsLock), false);
    EXPECT_FALSE(serverLock());
}

TEST_F(X11Keys, WhileAKeyFieldRecordsEveryKeyReachesItAndNoneFires) {
    std::vector<std::uint32_t> ids;
    rig_->hotKeys->installPressHandler([&](platform::HotKeyID id) { ids.push_back(id.id); });
    ASSERT_TRUE(rig_->hotKeys->registerHotKey(std::uint32_t(K::f5), 0, {0x56414C31, 5}));   // the drawing key
    rig_->configure(scenario::ScenarioRunner::compactRules("x: press y"));
    auto& claims = rig_->core->model().recordingClaims;
    const auto claim = claims.claim([] {});
    rig_->settle();
    std::string text;
    play("p:f5 p:caps p:x p:f10");
    EXPECT_EQ(received(*probe_, &text), "dn:f5 up:f5 dn:x up:x dn:f10 up:f10");
    EXPECT_EQ(text, "x");
    EXPECT_FALSE(serverLock());
    EXPECT_TRUE(ids.empty());
    // The model's own rules and hot keys come back with the end (the rig's are made again here).
    claims.release(claim);
    rig_->configure(scenario::ScenarioRunner::compactRules("x: press y"));
    rig_->hotKeys->installPressHandler([&](platform::HotKeyID id) { ids.push_back(id.id); });
    play("p:f5 p:x");
    EXPECT_EQ(ids, (std::vector<std::uint32_t>{5}));
    EXPECT_EQ(received(*probe_), "dn:y up:y");
}

// ---- posting -----------------------------------------------------------------------------------

void postText(platform::EventPost& post, const std::string& text) {
    platform::Event e;
    e.type = platform::EventType::keyDown;
    e.unicodeText = text;
    post.post(e, platform::PostLocation::session);
    e.type = platform::EventType::keyUp;
    post.post(e, platform::PostLocation::session);
}

TEST_F(X11Keys, TextTheKeymapTypesArrivesKeyByKey) {
    postText(*rig_->post, "Ab1 ?");
    std::string text;
    received(*probe_, &text);
    EXPECT_EQ(text, "Ab1 ?");
}

// The user's clipboard before: "" is none.
class ClipboardTexts : public X11Keys, public ::testing::WithParamInterface<const char*> {
protected:
    std::string pasted(const std::string& text) {
        postText(*rig_->post, text);
        auto l = probe_->lineStarting("paste", [this] { rig_->settle(); }, rig_->fd());
        return l ? l->substr(6) : "(no paste)";
    }
    std::string clipboard() {
        probe_->ask("clip\n");
        auto l = probe_->lineStarting("clip", [this] { rig_->settle(); }, rig_->fd());
        return l ? l->substr(5) : "(no answer)";
    }
};

TEST_P(ClipboardTexts, TextTheKeymapCannotTypeIsPastedAndTheClipboardComesBack) {
    const std::string before = GetParam();
    if (before.empty()) {
        auto* user = XServer::get().user;
        xcb_set_selection_owner(user, XCB_NONE, XServer::get().atom("CLIPBOARD"), XCB_CURRENT_TIME);
        roundTrip(user);
    } else {
        probe_->ask(("copy " + hexOf(before) + "\n").c_str());
        ASSERT_TRUE(probe_->lineStarting("copied"));
        ASSERT_EQ(clipboard(), hexOf(before));
    }
    // Every text gives the clipboard back, also one that follows at once.
    for (const char* text : {"日本語", "Ab日本語"}) {
        EXPECT_EQ(pasted(text), hexOf(text));
        EXPECT_EQ(clipboard(), hexOf(before)) << text;
    }
    // What is posted behind a text comes after its paste.
    postText(*rig_->post, "日本");
    postText(*rig_->post, "xy");
    ASSERT_TRUE(probe_->lineStarting("paste", [this] { rig_->settle(); }, rig_->fd()));
    EXPECT_EQ(received(*probe_), "up:v+cmd dn:x up:x dn:y up:y");
    EXPECT_EQ(clipboard(), hexOf(before));
}

INSTANTIATE_TEST_SUITE_P(X11, ClipboardTexts, ::testing::Values("前の内容", ""),
                         [](const auto& info) { return std::string(*info.param ? "withContents" : "empty"); });

// ---- quitting ----------------------------------------------------------------------------------

TEST_F(X11Keys, QuittingRestoresCapsLockAndLeavesNoGrab) {
    rig_->configure(scenario::ScenarioRunner::compactRules("caps: tapHold esc / hold mods hyper\na: press b"));
    ASSERT_TRUE(rig_->session->capsMapped());
    ASSERT_TRUE(rig_->hotKeys->registerHotKey(std::uint32_t(K::k), 0x100, {0x56414C31, 3}));
    rig_.reset();
    auto* user = XServer::get().user;
    auto* syms = xcb_get_keyboard_mapping_reply(user, xcb_get_keyboard_mapping(user, 66, 1), nullptr);
    ASSERT_TRUE(syms);
    EXPECT_EQ(xcb_get_keyboard_mapping_keysyms(syms)[0], 0xffe5u);   // Caps_Lock
    std::free(syms);
    for (auto code : {K::capsLock, K::a, K::k}) {
        const auto x = X11Session::placeOf(code);
        auto* error = xcb_request_check(user, xcb_grab_key_checked(user, 0, XServer::get().root, XCB_MOD_MASK_ANY, x,
                                                                    XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
        EXPECT_EQ(error, nullptr) << K::name(code);
        std::free(error);
        xcb_ungrab_key(user, x, XServer::get().root, XCB_MOD_MASK_ANY);
    }
    roundTrip(user);
}

} // namespace
} // namespace varnok::x11test
