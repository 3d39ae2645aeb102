// Date placeholders in the text a feature types ("time zone\0text"), at a time taken from the input.

#include "FuzzTarget.h"
#include "Parts.h"
#include "settings/AfterStep.h"

#include <cmath>
#include <cstring>

VARNOK_FUZZ_TARGET(date_placeholders) {
    using namespace varnok;
    double now = 1.7e9;
    if (input.size() >= sizeof now) {
        std::memcpy(&now, input.data(), sizeof now);
        input.remove_prefix(sizeof now);
        if (!std::isfinite(now)) now = 0;
    }
    const auto p = fuzz::parts(input, 2);
    const std::string zone = p.size() > 1 ? p[0] : std::string("Asia/Tokyo");
    const std::string expanded = AfterStep::expand(p.back(), now, zone);
    // Text without a placeholder's opening brace is left exactly as it is.
    if (p.back().find('{') == std::string::npos) FUZZ_CHECK(expanded == p.back());
}
