/*
 * Reads the feed a source points to and reports it through done. fetchChecked picks the route: web
 * addresses go to readRemote, folders to fetchLocal, which runs readLocalFeed on the background
 * queue. The answer keeps three outcomes apart: a feed, nothing published, and a failed check,
 * which is no feed with notPublished false. The scheduler and the log are captured by reference,
 * so both must outlive a read in flight.
 */
#include "update/FeedReader.h"

#include "update/FolderSources.h"

#include "platform/Http.h"
#include "platform/SystemLog.h"

#include <fstream>
#include <memory>

namespace varnok::UpdatePrompt {
namespace {

void readRemote(const FeedReaderServices& services, const Url& url, FeedCompletion done) {
    platform::HttpRequest request;
    request.url = url.text();
    request.timeout = 15;
    request.maxBytes = maxFeedBytes;
    const bool loopback = services.loopbackAllowed;
    // Each redirect target must pass the same rule as the first address; otherwise an https feed
    // could lead on to plain http.
    request.allowRedirect = [loopback](const std::string& to) {
        const auto target = Url::parse(to);
        return target && isAllowedWebAddress(*target, loopback);
    };
    platform::SystemLog& log = services.log;
    services.http.get(request, [url, loopback, &log, done](const platform::HttpResponse& response) {
        if (response.failed()) {
            log.write("UpdatePrompt: 接続できませんでした: " + response.error);
            return done(std::nullopt, false);
        }
        if (response.status != 200) {
            log.write("UpdatePrompt: 応答 " + std::to_string(response.status));
            // Only 404 and 410 say that nothing is there; a 500, for example, is a failed check.
            return done(std::nullopt, response.status == 404 || response.status == 410);
        }
        if (response.body.empty()) return done(std::nullopt, false);
        // After a redirect the feed's relative addresses belong to where it was finally found, so
        // that address is the base; the requested one stands in when it does not parse.
        const Url base = Url::parse(response.finalURL).value_or(url);
        done(decode(response.body, base, FeedOrigin::web, loopback), false);
    });
}

} // namespace

std::optional<Feed> readLocalFeed(const std::filesystem::path& file, bool folderMode, platform::SystemLog& log) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    // One byte more than allowed is asked for, so an oversized file shows itself without a size
    // query: 65536 bytes pass, while 65537 or more fill the buffer and are refused below.
    std::string bytes(maxFeedBytes + 1, '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    if (bytes.empty() || bytes.size() > maxFeedBytes) return std::nullopt;
    auto feed = decode(bytes, fileURLOf(file), FeedOrigin::local);
    if (!feed) {
        log.write("UpdatePrompt: version.json の形が正しくありません: " + file.string());
        return std::nullopt;
    }
    if (!folderMode) return feed;
    const auto folder = file.parent_path();
    // The folder fills only gaps. A gap is also an address in the feed that did not parse, since
    // decode leaves that field empty.
    if (!feed->page) feed->page = fileURLOf(folder, true);
    if (!feed->zip) {
        if (const auto zip = newestZip(folder)) feed->zip = fileURLOf(*zip);
    }
    std::error_code error;
    if (!feed->notes && std::filesystem::is_regular_file(folder / "改定履歴.md", error)) {
        feed->notes = fileURLOf(folder / "改定履歴.md");
    }
    return feed;
}

void fetchLocal(const FeedReaderServices& services, const std::filesystem::path& file, bool folderMode,
                FeedCompletion done) {
    struct Outcome {
        std::optional<Feed> feed;
        bool notPublished = false;
    };
    // Shared by both lambdas: the background step writes it and the completion reads it after
    // fetchLocal has returned.
    auto outcome = std::make_shared<Outcome>();
    platform::SystemLog& log = services.log;
    services.scheduler.background(
        "update",
        [outcome, file, folderMode, &log] {
            std::error_code error;
            // Tested apart from the reading, because readLocalFeed gives none both for a missing
            // file and for a broken one, and only the missing one counts as not published.
            if (!std::filesystem::exists(file, error)) {
                outcome->notPublished = true;
                return;
            }
            outcome->feed = readLocalFeed(file, folderMode, log);
        },
        [outcome, done] { done(outcome->feed, outcome->notPublished && !outcome->feed); });
}

void fetchChecked(const FeedReaderServices& services, const Source& source, FeedCompletion done) {
    // The test feed's file replaces every source; a file is never read for a remote source itself.
    if (services.testFeedFile) return fetchLocal(services, *services.testFeedFile, false, std::move(done));
    Scheduler& scheduler = services.scheduler;
    // Every answer comes after the call has returned, on the main thread.
    auto report = [&scheduler, done](std::optional<Feed> feed, bool notPublished) {
        scheduler.post([done, feed, notPublished] { done(feed, notPublished && !feed); });
    };
    switch (source.kind) {
    case Source::Kind::remote: {
        const auto url = Url::parse(source.value);
        if (!url || !isAllowedWebAddress(*url, services.loopbackAllowed)) return report(std::nullopt, false);
        return readRemote(services, *url, report);
    }
    case Source::Kind::portal:
        return report(std::nullopt, false);
    case Source::Kind::staffFolder:
    case Source::Kind::dropboxFolder: {
        // Looked up here, on the calling thread; only the file is read in the background.
        const auto folder = source.kind == Source::Kind::staffFolder ? staffFolder(services.home, source.value)
                                                                     : dropboxFolder(services.home, source.value);
        if (!folder) return report(std::nullopt, true);
        return fetchLocal(services, *folder / "version.json", true, std::move(done));
    }
    }
}

} // namespace varnok::UpdatePrompt
