#pragma once
// Web requests through Qt Network: always from the network (no cache), no cookies kept or sent, a
// transfer time-out, each redirect checked before it is followed, and the body cut off at its cap.

#include "platform/Http.h"

#include <memory>

class QNetworkAccessManager;

namespace varnok::platform {

class DesktopHttp final : public Http {
public:
    DesktopHttp();
    ~DesktopHttp() override;
    DesktopHttp(const DesktopHttp&) = delete;
    DesktopHttp& operator=(const DesktopHttp&) = delete;

    std::shared_ptr<HttpCall> get(const HttpRequest& request, HttpCompletion done) override;
    std::shared_ptr<HttpCall> download(const HttpRequest& request, const std::filesystem::path& file,
                                       HttpProgress progress, HttpCompletion done) override;

private:
    std::unique_ptr<QNetworkAccessManager> manager_;
};

} // namespace varnok::platform
