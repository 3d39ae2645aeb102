// The command line the desktop starts the program with ("arg\0arg…"): the draft check, the
// login-item marker and the URLs it hands over.

#include "FuzzTarget.h"
#include "Parts.h"
#include "app/shell/ProcessArgs.h"
#include "platform/linux/SingleInstance.h"

VARNOK_FUZZ_TARGET(program_urls) {
    using namespace varnok;
    using platform::SingleInstance;
    const platform::LinkFilter links{[](std::string_view url) { return ProcessArgs::acceptURL(url); }, ProcessArgs::maxURLs};
    std::vector<std::string> args{"/usr/bin/varnok"};
    for (std::string& a : fuzz::parts(input, 80)) args.push_back(std::move(a));
    const ProcessArgs scanned = ProcessArgs::scan(args);
    FUZZ_CHECK(scanned.urls.size() <= ProcessArgs::maxURLs);
    for (const std::string& url : scanned.urls) {
        FUZZ_CHECK(ProcessArgs::acceptURL(url));
        FUZZ_CHECK(url.size() <= ProcessArgs::maxURLBytes);
    }
    if (scanned.check) return;
    FUZZ_CHECK(SingleInstance::decode(SingleInstance::encode(scanned.urls, links), links) == scanned.urls);
}
