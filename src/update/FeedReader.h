#pragma once
// Reading the newest feed entry from where the program's source says it is published: a web
// address (through Http, 15 s, capped) or a feed file on disk (on the background queue). The answer
// always comes later, on the main thread.

#include "update/Feed.h"
#include "update/UpdatePrompt.h"

#include "base/Scheduler.h"

#include <functional>
#include <filesystem>
#include <optional>
#include <string>

namespace varnok::platform {
class Http;
class SystemLog;
} // namespace varnok::platform

namespace varnok::UpdatePrompt {

// notPublished: no entry because none is there (404, 410, no file, no folder); false when a feed
// came back or the reading failed.
using FeedCompletion = std::function<void(std::optional<Feed> feed, bool notPublished)>;

struct FeedReaderServices {
    Scheduler& scheduler;
    platform::Http& http;
    platform::SystemLog& log;
    // http to 127.0.0.1 counts like https (the tests' own server).
    bool loopbackAllowed = false;
    // "UPDATE_PROMPT_TEST_FEED" as a file: read in place of any source.
    std::optional<std::filesystem::path> testFeedFile;
    // Where the Dropbox folders of the folder sources are; empty: none is found.
    std::filesystem::path home;
};

// A source of a remote kind whose value does not parse gives a failed check; a folder source whose
// folder is not found is not published.
void fetchChecked(const FeedReaderServices& services, const Source& source, FeedCompletion done);

// The feed file on disk, read on the background queue: a missing file is not published. The test
// feed and the folder sources come this way.
void fetchLocal(const FeedReaderServices& services, const std::filesystem::path& file, bool folderMode,
                FeedCompletion done);

// Reads a feed file on the calling thread: none when it is missing, unreadable, empty, longer than
// maxFeedBytes or does not decode (logged with its path). In folder mode the folder fills in the
// page, the newest archive and "改定履歴.md".
std::optional<Feed> readLocalFeed(const std::filesystem::path& file, bool folderMode, platform::SystemLog& log);

} // namespace varnok::UpdatePrompt
