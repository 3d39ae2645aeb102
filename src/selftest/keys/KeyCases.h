#pragma once
// The 46 live key cases, one table: what each one types (in the scenario script's words), what the
// test window must then receive, and how long to wait for it. The scenario tests play the same rows
// on the simulated desktop, so the two cannot drift.

#include <string>
#include <vector>

namespace varnok::SelfTest {

struct KeyCase {
    // Where the body puts the pointer first.
    enum class Pointer {
        stays,
        // In the window's middle; nothing is typed when it cannot be there.
        insideOrNothing,
        // In the window's middle, wherever it lands.
        centered,
    };
    const char* name;
    const char* title;
    // p:KEY a press, d:KEY and u:KEY half of one (a modifier as a modifier change), t:MS a pause,
    // k:N the keyboard type of the keys after it, m:X,Y the pointer's start (the live run starts
    // it in the window instead).
    const char* script;
    std::vector<std::string> expect;
    double wait;
    // What an application in front receives, in the scenario transcript's words.
    const char* scenario;
    Pointer pointer = Pointer::stays;
    // What the window receives instead where posted events arrive in their plainer form (text as
    // a paste and typed keys, a scroll line by line: X11); empty when it is `expect` there too.
    std::vector<std::string> plainExpect = {};
    // There, whether what the paste key would put in is written down after it (KeyInput::pastedText).
    bool notesPaste = false;
};

const std::vector<KeyCase>& keyCases();

} // namespace varnok::SelfTest
