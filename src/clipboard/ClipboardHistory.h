#pragma once
// The clipboard history: watches the user's clipboard every 0.5 s while the feature is active (or
// hears of each change, where the clipboard tells of them), decides what is recorded, keeps the
// entries newest first in memory, prunes them by age and count, writes the whole list to
// "クリップボード/history.json" of this Mac's local folder after every change, keeps each picture
// once as a PNG in "images", and puts an entry back on the clipboard. The file is read once a run,
// at the first update().
//
// The folders are private (0700) and the files 0600: copied text is kept in the clear, passwords
// without a mark among it. A file that exists but does not read is set aside as
// "history.json.damaged" before the first write would replace it. In the snapshot mode nothing is
// written and no picture is deleted. Main thread only.

#include "base/Published.h"
#include "base/Scheduler.h"
#include "base/WeakGuard.h"
#include "clipboard/ClipItem.h"
#include "clipboard/ClipboardSettings.h"
#include "clipboard/ClipboardState.h"
#include "links/ModelLinks.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace varnok {

class FeatureSwitch;
namespace platform {
class Environment;
class Images;
class Pasteboard;
struct PasteboardItem;
class SystemLog;
class UserDefaults;
class Workspace;
struct Platform;
} // namespace platform

class ClipboardHistory final : public ClipboardWatch {
public:
    static constexpr double pollInterval = 0.5;
    static constexpr const char* folderName = "クリップボード";
    static constexpr const char* fileName = "history.json";
    static constexpr const char* imageFolderName = "images";

    struct Services {
        Scheduler& scheduler;
        platform::Pasteboard& clipboard;
        platform::Workspace& workspace;
        const platform::Images& images;
        platform::UserDefaults& defaults;
        platform::SystemLog& log;
        const platform::Environment& env;
        const FeatureSwitch& switches;
        // This Mac's local configuration folder, asked afresh each time.
        std::function<std::filesystem::path()> localFolder;
        // The front application is the one the copy was made in (not so for a desktop's real
        // clipboard while the program sees only the simulated applications).
        bool knowsFront = true;
    };
    // The clipboard, workspace, images, defaults, log and environment of the platform.
    static Services services(const platform::Platform& p, const FeatureSwitch& switches,
                             std::function<std::filesystem::path()> localFolder);

    explicit ClipboardHistory(Services services);
    ~ClipboardHistory() override;
    ClipboardHistory(const ClipboardHistory&) = delete;
    ClipboardHistory& operator=(const ClipboardHistory&) = delete;

    // Newest first; changed only by this object.
    Published<std::vector<ClipItem>> items{{}};
    // Every assignment saves the settings, prunes and writes the history.
    Published<ClipboardSettings> settings{{}};
    // Why the last copy was not recorded; cleared when one is.
    Published<std::optional<std::string>> lastSkip{std::nullopt};

    // Reads the file the first time, then starts or stops the poll.
    void update() override;
    int count() const override { return static_cast<int>(items->size()); }
    Subscription observeCount(std::function<void()> fn) override { return items.observe(std::move(fn)); }
    bool polling() const { return timer_.active(); }
    // Hearing of each change from the clipboard itself, so that no poll runs.
    bool listening() const { return changes_.has_value(); }
    // Looks at the clipboard's content now and records it or notes why not.
    void capture();

    // By value: the caller's entry may live in the list this replaces.
    void deleteItem(ClipItem item);
    void clearAll();
    // Absent when the entry names no picture, or a name that is not one plain file name of the
    // images folder (nothing outside it is ever read, put or deleted).
    std::optional<std::filesystem::path> imageURL(const ClipItem& item) const;
    // Puts the entry back on the clipboard; false when its picture is gone or the write refused.
    bool put(const ClipItem& item);
    // The entries' folded texts, kept from one picker to the next.
    ClipSearchTexts& searchTexts() const { return searchTexts_; }

    std::filesystem::path folder() const;
    std::filesystem::path file() const { return folder() / fileName; }
    std::filesystem::path imageFolder() const { return folder() / imageFolderName; }

    // The rules, without state.
    // The bytes of every picture type offered, in the order they are tried: PNG first, then the
    // others as offered.
    static std::vector<const std::string*> pictureCandidates(const std::vector<platform::PasteboardItem>& items);
    static std::optional<std::string> skipReason(const std::vector<std::string>& types,
                                                 const std::optional<std::string>& front,
                                                 const std::vector<std::string>& ignored);
    struct Added {
        std::vector<ClipItem> list;
        std::vector<ClipItem> dropped;
    };
    static Added adding(const ClipItem& item, const std::vector<ClipItem>& list);
    struct Pruned {
        std::vector<ClipItem> kept;
        std::vector<ClipItem> removed;
    };
    static Pruned pruned(const std::vector<ClipItem>& list, TimePoint now, std::int64_t days, std::int64_t maxCount);

private:
    void loadOnce();
    void tick();
    bool snapshotMode() const;
    void record(ClipItem item, const std::optional<std::string>& written);
    void prune();
    void save();
    void removeImages(const std::vector<ClipItem>& items);
    void ensureFolder(const std::filesystem::path& path) const;
    void setAsideDamaged();

    Services s_;
    Timer timer_;
    std::optional<Subscription> changes_;
    std::int64_t lastChange_ = 0;
    bool loaded_ = false;
    bool damaged_ = false;
    WeakGuard guard_;
    mutable ClipSearchTexts searchTexts_;
};

} // namespace varnok
