/*
 * Plays HTTP requests against the routes table using scheduler timers instead of a network. get
 * and download record the request, build a VirtualCall and pass it to step, which looks up the
 * route and arms one timer for the hop. When that timer fires, the hop fails, follows a redirect
 * by entering step again, or goes on to deliver. These outcomes end in VirtualCall::answer, which
 * hands over the completion at most once, while cancel ends the call without one. The call object
 * carries the elapsed time and the hop count from one hop to the next.
 */
#include "platform/virtual/VirtualHttp.h"

#include "base/Scheduler.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <vector>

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
        // An ended call is left alone, so cancelling after a finished download does not delete its
        // file.
        if (cancelled || ended) return;
        cancelled = true;
        timer.cancel();
        for (const Timer& t : parts) t.cancel();
        release();
        if (file) {
            std::error_code error;
            std::filesystem::remove(*file, error);
        }
    }
    // What the caller handed in goes once the call has ended, so nothing it holds outlives the call.
    void release() {
        done = nullptr;
        progress = nullptr;
        request.allowRedirect = nullptr;
    }
    void answer(const HttpResponse& response) {
        if (!done) return;
        // Moved to a local because release() clears the member. The function runs last, so a
        // cancel made from inside it finds the call already ended.
        auto fn = std::move(done);
        ended = true;
        if (file && response.failed()) {
            std::error_code error;
            std::filesystem::remove(*file, error);
        }
        release();
        fn(response);
    }
    bool cancelled = false;
    bool ended = false;
    Timer timer;
    std::vector<Timer> parts;
    HttpRequest request;
    HttpCompletion done;
    HttpProgress progress;
    std::optional<std::filesystem::path> file;
    double elapsed = 0;
    int hops = 0;
};

// False when the file could not be made (it was there) or written; made is whether it is ours.
bool writeFile(const std::filesystem::path& file, const std::string& bytes, bool& made) {
    // O_EXCL makes open fail when the path exists, so a file that was there is never overwritten.
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    made = fd >= 0;
    if (fd < 0) return false;
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    // close comes first in the condition so the descriptor is closed even when the loop stopped
    // short; the byte count then turns a partial write into false.
    return ::close(fd) == 0 && done == bytes.size();
}

HttpResponse failure(HttpResponse::Failure kind, std::string error) {
    HttpResponse response;
    response.failure = kind;
    response.error = std::move(error);
    return response;
}

} // namespace

std::shared_ptr<HttpCall> VirtualHttp::get(const HttpRequest& request, HttpCompletion done) {
    // Recorded before the route is looked up, so requests to unknown addresses are listed too.
    // Redirect hops are not, since step adds nothing here.
    requests.push_back(request);
    auto call = std::make_shared<VirtualCall>();
    call->request = request;
    call->done = std::move(done);
    step(call, request.url);
    return call;
}

std::shared_ptr<HttpCall> VirtualHttp::download(const HttpRequest& request, const std::filesystem::path& file,
                                                HttpProgress progress, HttpCompletion done) {
    requests.push_back(request);
    auto call = std::make_shared<VirtualCall>();
    call->request = request;
    call->done = std::move(done);
    call->progress = std::move(progress);
    call->file = file;
    step(call, request.url);
    return call;
}

// Each hop waits for its route's delay; the time-out counts from the request.
void VirtualHttp::step(const std::shared_ptr<HttpCall>& asked, const std::string& url) {
    auto call = std::static_pointer_cast<VirtualCall>(asked);
    const auto it = routes.find(url);
    // The route is copied and the timer keeps that copy, so changing the table does not affect a
    // hop already waiting.
    const Route route = it != routes.end() ? it->second : unreachableRoute();
    // With a time-out of 10 and hops of 4 and 7 seconds, the first hop leaves 6; 7 is more than 6,
    // so the second waits only those 6 and times out at 10 in total. A delay equal to what is left
    // still counts as in time.
    const double left = call->request.timeout - call->elapsed;
    const bool late = route.never || route.delay > left;
    const double wait = late ? left : route.delay;
    call->elapsed += wait;
    if (!late && call->file && route.redirectTo.empty() && !route.unreachable && route.parts > 1) {
        // The parts before the last arrive on the way; the last one comes with the answer.
        const std::size_t size = std::min(route.body.size(), call->request.maxBytes + 1);
        for (int k = 1; k < route.parts; ++k) {
            // A body of 1000 bytes in 4 parts over 2 seconds, within maxBytes, reports 250, 500
            // and 750 at 0.5, 1 and 1.5 seconds; deliver reports the full 1000.
            const auto received = static_cast<std::int64_t>(size * static_cast<std::size_t>(k) /
                                                            static_cast<std::size_t>(route.parts));
            const auto expected = route.sizeUnknown ? 0 : static_cast<std::int64_t>(route.body.size());
            call->parts.push_back(scheduler_.after(wait * k / route.parts, [call, received, expected] {
                if (call->progress && !call->cancelled) call->progress(received, expected);
            }));
        }
    }
    call->timer = scheduler_.after(wait, [this, call, route, url, late] {
        if (call->cancelled) return;
        using F = HttpResponse::Failure;
        // Tested before the route's other settings, so a route that never answers times out even
        // if it is also unreachable or a redirect.
        if (late) return call->answer(failure(F::timedOut, "The request timed out."));
        if (route.unreachable) return call->answer(failure(F::transport, "Could not connect to the server."));
        if (!route.redirectTo.empty()) {
            // Twenty redirects are followed and the twenty-first fails, which also ends a loop of
            // routes pointing at each other.
            if (++call->hops > 20) return call->answer(failure(F::transport, "Too many redirects."));
            if (!isWebAddress(route.redirectTo) ||
                (call->request.allowRedirect && !call->request.allowRedirect(route.redirectTo)))
                return call->answer(failure(F::redirectRefused, "The redirect was refused."));
            return step(call, route.redirectTo);
        }
        deliver(call, route, url);
    });
}

void VirtualHttp::deliver(const std::shared_ptr<HttpCall>& asked, const Route& route, const std::string& url) {
    auto call = std::static_pointer_cast<VirtualCall>(asked);
    using F = HttpResponse::Failure;
    // Checked before the file is opened, so an oversized body is never written.
    if (route.body.size() > call->request.maxBytes) return call->answer(failure(F::tooLarge, "The answer is too large."));
    HttpResponse response;
    response.status = route.status;
    response.contentType = route.contentType;
    response.finalURL = url;
    if (call->file) {
        bool made = false;
        if (!writeFile(*call->file, route.body, made)) {
            // A file this call did not create is not its to delete, so the path is dropped before
            // answer(), which removes the file of a failed download.
            if (!made) call->file.reset();
            return call->answer(failure(F::transport, "The file could not be written."));
        }
        const auto size = static_cast<std::int64_t>(route.body.size());
        // Sent once the file is written and before the completion, also for a route with a single
        // part.
        if (call->progress) call->progress(size, route.sizeUnknown ? 0 : size);
    } else {
        response.body = route.body;
    }
    call->answer(response);
}

} // namespace varnok::platform
