#pragma once
// User defaults on Linux: one JSON file per domain in <config>/varnok/defaults/<domain>.json, read
// when first opened and replaced atomically, compact, after changes. A data value of 64 KiB or more
// (the caches of the lists) lives in a file of its own, <domain>.values/<key>.json, written only
// when that value changes; a domain file that still holds such values has them moved out at its
// first write. A damaged file is set aside with ".damaged" (never silently overwritten); a file
// that exists but cannot be read is never written over.
//
// Every handle on one file in the process shares one set of values, so that two handles never
// undo each other's changes. Once given a scheduler, the changes of one main-loop turn go to the
// file in one write at the end of the turn, encoded and written on a background queue; what is
// still pending or on its way is written at once by flushAll() (on quit) and when the last handle
// on the file goes.

#include "platform/UserDefaults.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace varnok {
class Scheduler;
}

namespace varnok::platform {

class SystemLog;
class DefaultsFile;   // one domain file's values, shared by every handle on it

class DesktopUserDefaults final : public UserDefaults {
public:
    // folder holds the domain files; ownDomain is the program's own domain (the standard one), which
    // suite() does not open.
    DesktopUserDefaults(std::filesystem::path folder, std::string domain, std::string ownDomain, SystemLog& log);
    ~DesktopUserDefaults() override;

    std::unique_ptr<UserDefaults> suite(const std::string& name) const override;
    std::optional<std::filesystem::path> damagedCopy() const override;

    // Changes of this domain, and of the suites opened from here afterwards, wait for the end of
    // the scheduler's turn. Without a scheduler every change is written at once.
    void coalesceOn(Scheduler& scheduler);
    // Writes this domain's pending changes now, over any write still on its way.
    void flush();
    // Writes the pending changes of every open domain (the program quits).
    static void flushAll();

    const std::filesystem::path& file() const;
    // False after the file existed but could not be read: changes then stay in memory only.
    bool writable() const;
    // A name usable as a file name of its own: no separators, not "." or "..", nothing hidden.
    static bool isDomainName(const std::string& name);

protected:
    const Json* find(std::string_view key) const override;
    void store(const std::string& key, Json value) override;
    void replace(const std::string& key, Json value) override;
    void erase(const std::string& key) override;
    std::vector<std::string> storedKeys() const override;

private:
    std::filesystem::path folder_;
    std::string ownDomain_;
    SystemLog* log_;
    Scheduler* scheduler_ = nullptr;
    std::shared_ptr<DefaultsFile> domain_;
};

} // namespace varnok::platform
