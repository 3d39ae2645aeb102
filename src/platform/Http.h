#pragma once
// One web request at a time per call: a GET with a time-out, a cap on the body's size and a check
// of every redirect, through no cache and with no cookies. The answer comes once, on the main
// thread, after the call has returned; a cancelled request never answers.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace varnok::platform {

struct HttpRequest {
    std::string url;
    // Seconds without any answer from the server before the request fails.
    double timeout = 20;
    // A body longer than this fails the request.
    std::size_t maxBytes = 8 * 1024 * 1024;
    // Asked before each redirect is followed, with the address it leads to; false stops the request
    // there (failure redirectRefused). None: every redirect to the web is followed. A redirect off
    // http and https (a file of this machine, data …) is refused whatever this says.
    std::function<bool(const std::string& to)> allowRedirect;
};

// Whether an address is of http or https, the only schemes a redirect may lead to.
inline bool isWebAddress(std::string_view url) {
    const auto colon = url.find(':');
    if (colon == std::string_view::npos) return false;
    std::string scheme(url.substr(0, colon));
    for (char& c : scheme) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return scheme == "http" || scheme == "https";
}

struct HttpResponse {
    enum class Failure { none, transport, timedOut, tooLarge, redirectRefused };
    Failure failure = Failure::none;
    // The failure in the system's words; empty when the server answered.
    std::string error;
    // The server's answer, whatever its status.
    int status = 0;
    std::string body;
    std::string contentType;
    // After the redirects that were followed.
    std::string finalURL;

    bool failed() const { return failure != Failure::none; }
};

using HttpCompletion = std::function<void(const HttpResponse&)>;
// The bytes of the body so far and the size the server announced (0 when it gave none); on the
// main thread, never after the completion or a cancel.
using HttpProgress = std::function<void(std::int64_t received, std::int64_t expected)>;

// The request in flight; dropping it does not cancel it.
class HttpCall {
public:
    virtual ~HttpCall() = default;
    // The completion will not run. Nothing happens once it has run.
    virtual void cancel() = 0;
};

class Http {
public:
    virtual ~Http() = default;
    virtual std::shared_ptr<HttpCall> get(const HttpRequest& request, HttpCompletion done) = 0;
    // The body goes to file (made anew, 0600) instead of the response, whatever the status; maxBytes
    // caps what is written. On a failure or a cancel the file is removed.
    virtual std::shared_ptr<HttpCall> download(const HttpRequest& request, const std::filesystem::path& file,
                                               HttpProgress progress, HttpCompletion done) = 0;
};

} // namespace varnok::platform
