#pragma once
// The compact text of what came out of a scenario, one token per happening, separated by spaces:
//
//   dn:KEY[+MOD…][*]   a key down reached the application (MOD: ctrl opt shift cmd fn caps; fn is left
//                      out on keys that always carry it); * when it carries the program's marker
//   up:KEY…  rp:KEY…   a key up; an auto-repeated key down
//   dn:lshift  up:lshift  a modifier key's flags change (its own modifier is not repeated)
//   tx:TEXT[*]         a key down that types text (its key up is not shown)
//   cd:BUTTON  cu:BUTTON  mouse button down and up;  mv:X,Y  dr:X,Y  pointer moves and drags
//   sc:N  sch:N        scroll N lines vertically (positive up) or horizontally (positive left)
//   @BUNDLE-ID         what follows reached this application (shown when the receiver changes)
//   media:NAME         a media key press (soundUp, mute, play …)
//   launch:COMBO       the key tap handed a launcher key over;  hotkey:COMBO  a system hot key fired
//   ho:CALL            a hand-off to another feature (palette:ID, macro:ID:キー, window:leftHalf …)
//   front:ID  open:ID  launched:ID  dock:NAME  url:URL  tool:PATH,ARG…  sound:NAME  tap:…  note:…
//   !down: !held: !up:  at the end: what an application was left believing (ScenarioRunner::help)
//
// A token whose text holds white space, a quote or a backslash is written TAG:"…" with \" \\ \n.

#include "platform/virtual/VirtualDesktop.h"

#include <string>
#include <vector>

namespace varnok::scenario {

// A KeyCombo as a token part: "f+fn", "k+cmd+shift".
std::string comboToken(std::uint32_t keyCode, std::uint32_t modifiers);
// The token of one event as it reached an application; empty for one that shows nothing.
std::string eventToken(const platform::Event& event, bool marked);
// left, right, middle, back, forward, or "#N".
std::string buttonName(std::int64_t button);
// TAG:VALUE, quoting VALUE when it needs it.
std::string token(const std::string& tag, const std::string& value);

class Transcript {
public:
    explicit Transcript(std::string receiver) : receiver_(std::move(receiver)) {}
    // Appends the tokens of one happening (none for those that show nothing).
    void add(const platform::Happening& happening, std::vector<std::string>& out);

private:
    std::string receiver_;
};

} // namespace varnok::scenario
