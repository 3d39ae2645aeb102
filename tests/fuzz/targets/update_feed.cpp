// An update feed from the web: any bytes give no feed or one whose addresses are all https.

#include "FuzzTarget.h"
#include "update/Feed.h"

VARNOK_FUZZ_TARGET(update_feed) {
    const auto base = *varnok::Url::parse("https://example.com/apps/varnok/version.json");
    const auto feed = varnok::UpdatePrompt::decode(input, base, varnok::UpdatePrompt::FeedOrigin::web);
    if (!feed) return;
    for (const auto* url : {&feed->page, &feed->zip, &feed->notes}) {
        if (*url) FUZZ_CHECK((*url)->scheme == "https" && (*url)->host && !(*url)->host->empty());
    }
}
