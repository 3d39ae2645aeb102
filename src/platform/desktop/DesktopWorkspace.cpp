#include "platform/desktop/DesktopWorkspace.h"

#include <QDesktopServices>
#include <QUrl>

namespace varnok::platform {

bool DesktopWorkspace::openURL(const std::string& url) {
    const QUrl parsed = QUrl(QString::fromStdString(url), QUrl::StrictMode);
    if (!parsed.isValid() || parsed.scheme().isEmpty()) return false;
    return QDesktopServices::openUrl(parsed);
}

} // namespace varnok::platform
