/*
 * Queues a notification on the scheduler together with a snapshot of the observers its name has at
 * that moment; a name without observers is dropped and nothing is queued.
 */
#include "base/NotificationCenter.h"

namespace varnok {

NotificationCenter::NotificationCenter(Scheduler& scheduler) : scheduler_(scheduler) {}

void NotificationCenter::post(std::string name, UserInfo info) {
    auto it = lists_->find(name);
    if (it == lists_->end() || it->second.empty()) return;
    scheduler_.post([calls = it->second.snapshot(), info = std::move(info)] { calls(info); });
}

Subscription NotificationCenter::addObserver(std::string name, std::function<void(const UserInfo&)> fn) {
    return (*lists_)[std::move(name)].add(std::move(fn));
}

} // namespace varnok
