#pragma once
// A library of `count` macros in `groups` groups, each of 10 steps alternating typed text and
// opened pages, so that a search and the page's sections have text and addresses to match.

#include "macro/Macro.h"

#include <string>
#include <vector>

namespace varnok::bench {

inline std::vector<Macro> macroLibrary(int count, int groups) {
    std::vector<Macro> list;
    for (int i = 0; i < count; ++i) {
        Macro m = Macro::make("マクロ " + std::to_string(i));
        m.group = "まとまり " + std::to_string(i % groups);
        for (int j = 0; j < 10; ++j) {
            MacroStep s = MacroStep::make(j % 2 ? MacroStep::Kind::text : MacroStep::Kind::openPages);
            s.text = "手順の文字 " + std::to_string(j);
            s.urls = {"https://example.com/page/" + std::to_string(i)};
            m.steps.push_back(std::move(s));
        }
        list.push_back(std::move(m));
    }
    return list;
}

} // namespace varnok::bench
