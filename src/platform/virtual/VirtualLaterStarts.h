#pragma once
// Later starts on the simulated desktop: the claim answers what a test set, and start() plays a
// later start of the program with its links, through the same filter a real hand-over uses.

#include "platform/LaterStarts.h"

#include <vector>

namespace varnok::platform {

class VirtualLaterStarts final : public LaterStarts {
public:
    explicit VirtualLaterStarts(LinkFilter filter = {}) : filter_(std::move(filter)) {}

    Claim claim(const std::vector<std::string>& urls) override {
        claims.push_back(urls);
        return answer;
    }

    // A later start with these links (none: a reopen), as the running program hears it.
    void start(const std::vector<std::string>& urls) {
        std::vector<std::string> passed;
        for (const std::string& url : urls)
            if ((!filter_.accept || filter_.accept(url)) && passed.size() < filter_.maxURLs) passed.push_back(url);
        if (urls.empty()) {
            if (onReopen) onReopen();
        } else if (onURLs) {
            onURLs(passed);
        }
    }

    Claim answer = Claim::first;
    std::vector<std::vector<std::string>> claims;

private:
    LinkFilter filter_;
};

} // namespace varnok::platform
