#include "platform/virtual/VirtualHttp.h"

#include "base/Scheduler.h"

namespace varnok::platform {

namespace {

// An address with no route: no server answers there.
VirtualHttp::Route unreachableRoute() {
    VirtualHttp::Route route;
    route.unreachable = true;
    return route;
}

struct VirtualCall final : HttpCall {
    void cancel() override {
        cancelled = true;
        timer.cancel();
    }
    bool cancelled = false;
    Timer timer;
    HttpRequest request;
    HttpCompletion done;
    double elapsed = 0;
    int hops = 0;
};

HttpResponse failure(HttpResponse::Failure kind, std::string error) {
    HttpResponse response;
    response.failure = kind;
    response.error = std::move(error);
    return response;
}

} // namespace

std::shared_ptr<HttpCall> VirtualHttp::get(const HttpRequest& request, HttpCompletion done) {
    requests.push_back(request);
    auto call = std::make_shared<VirtualCall>();
    call->request = request;
    call->done = std::move(done);
    step(call, request.url);
    return call;
}

// Each hop waits for its route's delay; the time-out counts from the request.
void VirtualHttp::step(const std::shared_ptr<HttpCall>& asked, const std::string& url) {
    auto call = std::static_pointer_cast<VirtualCall>(asked);
    const auto it = routes.find(url);
    const Route route = it != routes.end() ? it->second : unreachableRoute();
    const double left = call->request.timeout - call->elapsed;
    const bool late = route.never || route.delay > left;
    const double wait = late ? left : route.delay;
    call->elapsed += wait;
    call->timer = scheduler_.after(wait, [this, call, route, url, late] {
        if (call->cancelled) return;
        using F = HttpResponse::Failure;
        if (late) return call->done(failure(F::timedOut, "The request timed out."));
        if (route.unreachable) return call->done(failure(F::transport, "Could not connect to the server."));
        if (!route.redirectTo.empty()) {
            if (++call->hops > 20) return call->done(failure(F::transport, "Too many redirects."));
            if (call->request.allowRedirect && !call->request.allowRedirect(route.redirectTo))
                return call->done(failure(F::redirectRefused, "The redirect was refused."));
            return step(call, route.redirectTo);
        }
        if (route.body.size() > call->request.maxBytes) return call->done(failure(F::tooLarge, "The answer is too large."));
        HttpResponse response;
        response.status = route.status;
        response.body = route.body;
        response.contentType = route.contentType;
        response.finalURL = url;
        call->done(response);
    });
}

} // namespace varnok::platform
