#pragma once
// User defaults on Linux: one JSON file per domain in <config>/varnok/defaults/<domain>.json, read
// when opened and replaced atomically at each change. A damaged file is set aside with ".damaged"
// (never silently overwritten); a file that exists but cannot be read is never written over.

#include "platform/UserDefaults.h"

#include <filesystem>
#include <map>
#include <optional>
#include <string>

namespace varnok::platform {

class SystemLog;

class DesktopUserDefaults final : public UserDefaults {
public:
    // folder holds the domain files; ownDomain is the program's own domain (the standard one), which
    // suite() does not open.
    DesktopUserDefaults(std::filesystem::path folder, std::string domain, std::string ownDomain, SystemLog& log);

    std::unique_ptr<UserDefaults> suite(const std::string& name) const override;
    std::optional<std::filesystem::path> damagedCopy() const override { return damagedCopy_; }

    const std::filesystem::path& file() const { return file_; }
    // False after the file existed but could not be read: changes then stay in memory only.
    bool writable() const { return writable_; }
    // A name usable as a file name of its own: no separators, not "." or "..", nothing hidden.
    static bool isDomainName(const std::string& name);

protected:
    const Json* find(std::string_view key) const override;
    void store(const std::string& key, Json value) override;
    void erase(const std::string& key) override;
    std::vector<std::string> storedKeys() const override;

private:
    void open();
    void persist();

    std::filesystem::path folder_;
    std::string ownDomain_;
    std::filesystem::path file_;
    SystemLog* log_;
    bool writable_ = true;
    bool warnedReadOnly_ = false;
    std::optional<std::filesystem::path> damagedCopy_;
    std::map<std::string, Json, std::less<>> values_;
};

} // namespace varnok::platform
