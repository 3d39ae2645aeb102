/*
 * Lets the Qt event loop drive the inotify watches: a readable descriptor triggers a pump, and
 * without a descriptor no notifier is made.
 */
#include "platform/linux/DesktopFileWatch.h"

namespace varnok::platform {

DesktopFileWatch::DesktopFileWatch() {
    if (inotify_.fd() < 0) return;
    notifier_ = std::make_unique<QSocketNotifier>(inotify_.fd(), QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, notifier_.get(), [this] { inotify_.pump(); });
}

} // namespace varnok::platform
