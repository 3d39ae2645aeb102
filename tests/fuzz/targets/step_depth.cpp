// Step trees from outside (a macros file, a draft, the steps' clipboard form) nested to any depth:
// a reading fails with the reader's error or gives a tree no deeper than the limit, and every walk
// over what it gave returns. An input that begins with a digit 1 to 9 is nested that many thousand
// branches deeper, so that a short input reaches the depths where a recursive reader overflows.

#include "RoundTrip.h"
#include "macro/Macro.h"
#include "macro/MacrosFile.h"

#include <algorithm>

namespace {

int stepTreeDepth(const std::vector<varnok::MacroStep>& list) {
    int most = 0;
    for (const varnok::MacroStep& s : list) most = std::max(most, 1 + std::max(stepTreeDepth(s.then), stepTreeDepth(s.otherwise)));
    return most;
}

void walkStepTree(const std::vector<varnok::MacroStep>& steps) {
    FUZZ_CHECK(stepTreeDepth(steps) <= varnok::maxStepDepth);
    for (const auto& top : steps)
        for (const varnok::MacroStep* s : top.all()) {
            (void)s->summary();
            (void)s->isValid();
        }
}

} // namespace

VARNOK_FUZZ_TARGET(step_depth) {
    using namespace varnok;
    std::string text(input);
    if (!input.empty() && input[0] >= '1' && input[0] <= '9') {
        const int levels = (input[0] - '0') * 1000;
        const std::string_view inner = input.substr(1);
        text = "[";
        for (int i = 0; i < levels; ++i) text += R"({"kind":"ifThen","otherwise":[)";
        text += inner.empty() ? std::string_view("{}") : inner;
        for (int i = 0; i < levels; ++i) text += "]}";
        text += "]";
    }
    if (auto steps = fuzz::readAndRoundTrip<std::vector<MacroStep>>(
            text, [](std::string_view t) { return decodeJson<std::vector<MacroStep>>(t); }))
        walkStepTree(*steps);
    if (auto macros = fuzz::readAndRoundTrip<std::vector<Macro>>(text, [](std::string_view t) { return decodeMacros(t); }))
        for (const Macro& m : *macros) walkStepTree(m.steps);
    if (auto draft = fuzz::readAndRoundTrip<Macro>(text, [](std::string_view t) { return decodeJson<Macro>(t); }))
        walkStepTree(draft->steps);
}
