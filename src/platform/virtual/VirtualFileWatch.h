#pragma once
// Folder watches of the simulated desktop over real (temporary) folders: a folder that exists can be
// watched, and the test says when its entries changed or it went. Changes reach the listeners on a
// later turn of the scheduler, as from the system's queue.

#include "base/Scheduler.h"
#include "platform/FileWatch.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace varnok::platform {

class VirtualFileWatch final : public FileWatch {
public:
    explicit VirtualFileWatch(Scheduler& scheduler) : scheduler_(scheduler), state_(std::make_shared<State>()) {}

    std::unique_ptr<FolderWatchHandle> watchFolder(const std::filesystem::path& folder,
                                                   std::function<void(FolderChange)> onChange) override {
        std::error_code ec;
        if (refuse || !std::filesystem::is_directory(folder, ec)) return nullptr;
        auto handle = std::make_unique<Handle>();
        handle->state = state_;
        handle->id = ++state_->next;
        state_->watches[handle->id] = {folder.lexically_normal().string(), std::move(onChange)};
        return handle;
    }

    // Tells every watch of the folder, on the scheduler's next turn; "gone" ends them.
    void send(const std::filesystem::path& folder, FolderChange change) {
        const std::string key = folder.lexically_normal().string();
        scheduler_.post([state = state_, key, change] {
            std::vector<std::uint64_t> ids;
            for (const auto& [id, w] : state->watches)
                if (w.folder == key) ids.push_back(id);
            for (std::uint64_t id : ids) {
                auto it = state->watches.find(id);
                if (it == state->watches.end()) continue;
                auto fn = it->second.onChange;
                if (change == FolderChange::gone) state->watches.erase(it);
                if (fn) fn(change);
            }
        });
    }
    // The folders watched now, once per watch.
    std::vector<std::string> watched() const {
        std::vector<std::string> out;
        for (const auto& [id, w] : state_->watches) out.push_back(w.folder);
        return out;
    }
    // Refuse new watches (no room for another).
    bool refuse = false;

private:
    struct Watch {
        std::string folder;
        std::function<void(FolderChange)> onChange;
    };
    struct State {
        std::map<std::uint64_t, Watch> watches;
        std::uint64_t next = 0;
    };
    struct Handle final : FolderWatchHandle {
        std::weak_ptr<State> state;
        std::uint64_t id = 0;
        ~Handle() override {
            if (auto s = state.lock()) s->watches.erase(id);
        }
    };
    Scheduler& scheduler_;
    std::shared_ptr<State> state_;
};

} // namespace varnok::platform
