#pragma once
// In-process notifications by name. Delivery is always on a later turn of the main queue, never
// inside post(), so a poster's state is settled before any observer runs.

#include "base/Scheduler.h"
#include "base/Subscription.h"

#include <map>
#include <memory>
#include <string>

namespace varnok {

namespace Notifications {
inline constexpr char togglePause[] = "VarnokTogglePause";
inline constexpr char featureSwitchChanged[] = "VarnokFeatureSwitchChanged";
inline constexpr char launcherFailed[] = "launcherFailed";
} // namespace Notifications

class NotificationCenter {
public:
    using UserInfo = std::map<std::string, std::string>;

    explicit NotificationCenter(Scheduler& scheduler);
    NotificationCenter(const NotificationCenter&) = delete;
    NotificationCenter& operator=(const NotificationCenter&) = delete;

    // Reaches the observers registered now that are still registered at delivery.
    void post(std::string name, UserInfo info = {});
    Subscription addObserver(std::string name, std::function<void(const UserInfo&)> fn);

private:
    using List = ObserverList<const UserInfo&>;
    Scheduler& scheduler_;
    // Shared with pending deliveries so that one outliving the center finds nothing to call.
    std::shared_ptr<std::map<std::string, List>> lists_ = std::make_shared<std::map<std::string, List>>();
};

} // namespace varnok
