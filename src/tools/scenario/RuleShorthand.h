#pragma once
// A remap rule in one line, for scenario tables and scripts:
//
//   KEY[+SIDE…]: TRIGGER TARGET [/ OPTION]…
//
//   KEY      a key name or #N; SIDE: lctrl rctrl lshift rshift lopt ropt lcmd rcmd fn eisu kana
//   TRIGGER  press alone hold tapHold double simultaneous longPress
//   TARGET   KEY[+MOD…]            a key (MOD: ctrl opt shift cmd fn hyper)
//            mods MOD[,MOD…]       modifiers held while the key is
//            seq COMBO COMBO…      keys one after another
//            text "…"              typed text (\n, \" and \\ inside the quotes)
//            steps STEP…           key:COMBO, text:"…", wait:SECONDS
//            click BUTTON | scroll DIR N | move DIR N | heading N | none
//            system ACTION | window ACTION | present TOOL | menu "A>B"
//            palette UUID | macro UUID | macroFinder | clipboard
//   OPTION   hold TARGET | second KEY | long SECONDS | only ID[,ID…] | except ID[,ID…]
//            kb N | anyside | off
//
// Example: "caps: tapHold esc / hold mods ctrl".

#include "remap/RemapRule.h"

#include <stdexcept>
#include <string_view>

namespace varnok::scenario {

struct RuleError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

RemapRule parseRule(std::string_view text);

} // namespace varnok::scenario
