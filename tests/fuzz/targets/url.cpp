// Addresses as the help window and the update checks take them apart: what parses rebuilds into
// text that parses as the same value, and resolving against it gives an address that does too.

#include "FuzzTarget.h"
#include "base/Url.h"

VARNOK_FUZZ_TARGET(url) {
    using namespace varnok;
    const auto split = input.find('\n');
    const auto url = Url::parse(input.substr(0, split));
    if (!url) return;
    const auto again = Url::parse(url->text());
    FUZZ_CHECK(again && *again == *url);
    FUZZ_CHECK(again->text() == url->text());
    if (split == std::string_view::npos || url->scheme.empty()) return;
    if (const auto reference = Url::parse(input.substr(split + 1))) {
        const Url target = url->resolved(*reference);
        const auto read = Url::parse(target.text());
        FUZZ_CHECK(read && read->text() == target.text());
    }
}
