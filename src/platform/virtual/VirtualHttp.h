#pragma once
// A web that answers from a table after virtual delays (or never), and records every request. A
// download writes the route's body to its file in parts, reporting each.

#include "platform/Http.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace varnok {
class Scheduler;
}

namespace varnok::platform {

class VirtualHttp final : public Http {
public:
    struct Route {
        int status = 200;
        std::string body;
        std::string contentType = "text/html; charset=utf-8";
        // Seconds until the answer.
        double delay = 0.05;
        bool never = false;
        // Answers with this failure (transport) instead of a page.
        bool unreachable = false;
        // A redirect to this address, followed after the check.
        std::string redirectTo;
        // A download's body arrives in this many equal parts over the delay, each reported.
        int parts = 2;
        // The server announces no size: progress reports 0 as expected.
        bool sizeUnknown = false;
    };

    explicit VirtualHttp(Scheduler& scheduler) : scheduler_(scheduler) {}

    std::shared_ptr<HttpCall> get(const HttpRequest& request, HttpCompletion done) override;
    std::shared_ptr<HttpCall> download(const HttpRequest& request, const std::filesystem::path& file,
                                       HttpProgress progress, HttpCompletion done) override;

    // Addresses without a route fail as unreachable.
    std::map<std::string, Route> routes;
    std::vector<HttpRequest> requests;

private:
    void step(const std::shared_ptr<HttpCall>& call, const std::string& url);
    void deliver(const std::shared_ptr<HttpCall>& call, const Route& route, const std::string& url);

    Scheduler& scheduler_;
};

} // namespace varnok::platform
