/*
 * Holds the usage text of varnok-sim as one constant string: the ways to call it, the desktop
 * document, the script steps, the compact rules and the output tokens. The compiler cannot check
 * this prose against the code, so the two have to be changed together. The compact-rule section
 * describes the grammar that parseRule reads, the --macros section what MacroScenario::run prints,
 * and the --record section the lines RecordScenario builds. A new option, target or output word
 * there needs its entry here.
 */
#include "tools/scenario/ScenarioRunner.h"

namespace varnok::scenario {

// Returns a pointer to a string literal, which lives as long as the program: the caller neither
// frees nor changes it, and calls share no mutable state. The examples in the text are meant to
// hold literally. "caps: tapHold esc / hold mods ctrl", for instance, gives parseRule the source
// key caps, the trigger tapHold, the target esc and a hold target with the control modifier. The
// trigger named under --macros is likewise the exact string MacroScenario::run passes to the macro
// center, so renaming it in one place makes the other untrue.
const char* ScenarioRunner::help() {
    return R"(usage: varnok-sim RULES [--launcher ENTRIES] [--front BUNDLE-ID] [--tap-interval SECONDS]
                  [--no-permission] [--drawing] [--compact] [--times] [--pasteboard] [--editor]
                  [--desktop DESKTOP] [--window-settings SETTINGS]
                  (--script 'SCRIPT' | --script-file FILE | -)
       varnok-sim --macros MACROS --run NAME [--answer BUTTON[:TEXT]]... [--desktop DESKTOP]
                  [--picture PNG]
       varnok-sim --record 'SCRIPT' [--refuse-tap]
       varnok-sim --builtin-checks
       varnok-sim --clipboard-sample DIR COUNT
       varnok-sim --trash FILE
       varnok-sim --backup FILE

Loads the rules (a remap-rules.json document, or with --compact one rule a line in the compact form),
sets up the simulated desktop with the simulated editor in front, plays the script on the virtual
clock and prints what came out, one line. --launcher adds launcher entries (an entries.json
document): their fn keys go to the key tap, the others become system hot keys. --times follows each
token with @MS, its time in milliseconds from the start of the script. --pasteboard and --editor end
the line with the pasteboard's plain text and the simulated editor's text. --front starts with another
application in front (app.varnok.Varnok is the program itself). --desktop starts with the screens
and windows of a DESKTOP document:
  {"screens": [{"frame": [X, Y, W, H], "visible": [X, Y, W, H], "scale": 2}],
   "apps": [{"app": ID, "name": NAME, "running": true}],
   "windows": [{"app": ID, "name": NAME, "title": TITLE, "frame": [X, Y, W, H], "minSize": [W, H],
                "fixed": false, "fullScreen": false}],
   "menus": {ID: [{"title": "ファイル", "items": ["新規", "", {"title": T, "enabled": false, "items": […]}]}]},
   "tabs": [[{"url": URL, "title": TITLE}, …], …],
   "patches": [{"at": [X, Y], "size": [W, H], "seed": N}],
   "files": [{"path": "~/…", "text": TEXT}, {"path": "~/…", "patch": N}], "front": ID}
(top-left rectangles; every key optional but a window's app and frame; the first window in front).
An app that is not running shows its windows once a macro opens it; menus follow the menu every
application shares; tabs are Google Chrome's windows, front first; a patch is a picture of gray
noise blocks made from its seed, shown pixel for pixel at a global point; a file below the home
folder holds a text or the PNG of a patch.
--window-settings runs the window drag with a window-settings.json document: mouse steps with its
modifiers held move and resize the windows. The exit status is 0, 1 for bad input, 2 for bad usage.

--macros with --run runs the macro named NAME (its id, or its whole name, case aside) of a
macros.json document on the simulated desktop and the virtual clock, through the run gate with the
trigger "名前で選ぶ"; shell steps run for real in a temporary home folder. Each --answer answers the
next question of the run: the button from 0 (0 is OK or 続ける), and for a text question the text
after the colon. It prints the outcome (ok, missing, cancelled, failed, refused), its message (an
empty line for none), the run-log line, then what the desktop steps did: "frame TITLE X,Y,W,H" for
each window a step moved, "press APP: MENU > ITEM" for each menu item pressed, "click X,Y" (and
"×2" for a double click). --desktop starts the run on a DESKTOP document, its files in the
temporary home folder; --picture writes the main display's picture with a red cross at each click.
The exit status is 0 for ok, else 1.

SCRIPT: steps separated by white space, played in order. Time moves only with t:.
  d:KEY  u:KEY      press, release a key (KEY: a, 1, caps, esc, return, space, tab, delete, fdel,
                    lshift rshift lctrl rctrl lopt ropt lcmd rcmd fn, left right up down, home end
                    pgup pgdn, f1…f20, kp0…kp9 kp. kp* kp+ kp- kp/ kp= kpenter kpclear, eisu kana,
                    - = [ ] \ ; ' , . / `, or #N for a raw key code)
  p:KEY             press and release at once       r:KEY   one auto-repeat of a held key
  t:MS              let MS milliseconds pass         k:N     keyboard type of the following keys
  c:BUTTON          click (left right middle back forward); cd:BUTTON cu:BUTTON down and up
  m:X,Y             move the pointer                 w:N  wh:N   scroll N lines (up/left positive)
  front:BUNDLE-ID   bring an application to the front (it is started when needed)
  rule:N=[RULE]     replace rule N (from 1)          rule:+[RULE]   add a rule   rm:N  remove rule N
  pause:all  pause:launcher  resume                  the global pause and its scope
  rec:on  rec:off   a key being recorded (no rules, no hot keys)
  perm:off  perm:on withdraw or give back the Accessibility permission
  tap:refuse  tap:allow   the system refuses new event taps or allows them again
  sec:on  sec:off   secure input, as a password field turns it on: no session tap sees keys
  tap:disable  tap:disable-user   the system switches the taps off (by timeout, by user input)
  ed:[TEXT]         the simulated editor holds TEXT, the cursor at its end
  sel:FROM,TO       select the editor's characters FROM to TO (counted from 0)
  pb:[TEXT]         the pasteboard holds TEXT as plain text
--builtin-checks prints the built-in check lists of the macro history, the macro library and the
trigger fixes, each under its heading, then one "OK NAME" or "NG NAME" line a check; it exits 0
only when every check passed.
--clipboard-sample writes a sample clipboard history of COUNT entries into the folder DIR, for the
clipboard's screen snapshots.
--trash prints each entry of a macro trash file as read (NAME<TAB>DELETED-AT<TAB>MAC<TAB>RULES<TAB>ITEMS)
and then "kept aside: N", the entries that do not read.
--backup prints a settings backup's summary, its madeAt and Mac, or why it is refused (exit status 1).
--record starts the macro recorder, plays the script, stops it and prints one line a step:
text "…", key COMBO (as "cmd+s"), wait N, openApp BUNDLE-ID; with --refuse-tap it prints why the
recording could not start and exits 1.
A script ends when every physical key and mouse button is up (held keys are released in reverse
order) and every pending timer has run.

RULE (compact form): KEY[+SIDE…]: TRIGGER TARGET [/ OPTION]…
  SIDE     lctrl rctrl lshift rshift lopt ropt lcmd rcmd fn eisu kana
  TRIGGER  press alone hold tapHold double simultaneous longPress
  TARGET   KEY[+MOD…] (MOD: ctrl opt shift cmd fn hyper) | mods MOD,… | seq COMBO… | text "…"
           | steps key:COMBO text:"…" wait:S … | click BUTTON | scroll DIR N | move DIR N
           | heading N | system ACTION | window ACTION | present TOOL | menu "A>B"
           | palette UUID | macro UUID | macroFinder | clipboard | none
  OPTION   hold TARGET | second KEY | long SECONDS | only ID,… | except ID,… | kb N | anyside | off
  e.g.     caps: tapHold esc / hold mods ctrl

OUTPUT: tokens separated by one space, in the order they happened.
  dn:KEY+MOD…*      a key down reached the front application (MOD: ctrl opt shift cmd fn caps; fn is
                    left out on keys that always carry it); * marks the program's own events
  up:KEY…  rp:KEY…  a key up; an auto-repeated key down
  dn:lshift up:lshift   a modifier key went down or up (flags changed)
  tx:TEXT*          a key event that types text (the key up is not shown)
  cd:B cu:B         mouse button down, up          mv:X,Y  dr:X,Y   pointer moved, dragged
  sc:N sch:N        scrolled N lines               @BUNDLE-ID   what follows reached this application
  media:NAME        a media key (soundUp soundDown mute play next previous brightnessUp …)
  launch:COMBO      the key tap handed a launcher key over   hotkey:COMBO   a system hot key fired
  ho:CALL           a hand-off: palette:ID macro:ID:キー finder clipboard window:ACTION
                    present.down:TOOL present.up:TOOL menu:A>B toast:TEXT
  fl:KEY…           another flags change (a key that is no modifier)
  front:ID open:ID launched:ID launchFailed:ID openFailed:PATH activateRefused:ID quit:ID
  dock:NAME url:URL
  tool:PATH,ARG,…   a system tool was run          sound:NAME   a sound was played
  tap:refused tap:disabledByTimeout tap:disabledByUserInput tap:notCreated
  failed:COMBO      a hot key the system refused   note:NAME   a notification was posted
  dropped:postingTooDeep   events posted from inside a tap callback nested too deep
  pb:TEXT ed:TEXT   at the end with --pasteboard, --editor
  raise:TITLE press:TITLE close:TITLE   the accessibility interface raised or pressed in a window
  with --window-settings, after each step that changed them:
  frame:TITLE=X,Y,W,H   a window's new frame    preview:X,Y,W,H  preview:none   the snap preview
                        (bottom-left, as the panel gets it)
  result:TEXT refused:TEXT   the drag's new last result
At the end, what an application was left believing (B: left-button, right-button …):
  !down:KEY  !down:B   the program pressed a key or button and never released it
  !held:KEY  !held:B   a down of the user's reached the application and its up never did
  !up:KEY    !up:B     an up reached the application without its down
A value with spaces, quotes or backslashes is written TAG:"…" with \" \\ \n escapes.
)";
}

} // namespace varnok::scenario
