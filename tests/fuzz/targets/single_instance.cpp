// A hand-over message from a later start: only whole messages read, only the program's own URLs
// come through, and what one start encodes the running one decodes unchanged.

#include "FuzzTarget.h"
#include "app/shell/ProcessArgs.h"
#include "platform/linux/SingleInstance.h"

VARNOK_FUZZ_TARGET(single_instance) {
    using namespace varnok;
    using platform::SingleInstance;
    const platform::LinkFilter links{[](std::string_view url) { return ProcessArgs::acceptURL(url); }, ProcessArgs::maxURLs};
    const auto urls = SingleInstance::decode(input, links);
    if (!urls) return;
    FUZZ_CHECK(urls->size() <= ProcessArgs::maxURLs);
    for (const std::string& url : *urls) FUZZ_CHECK(ProcessArgs::acceptURL(url));
    FUZZ_CHECK(SingleInstance::decode(SingleInstance::encode(*urls, links), links) == urls);
}
