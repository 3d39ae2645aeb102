#pragma once
// User defaults in memory. Every handle made from one instance (its suites included) shares the
// same domains, as the system's defaults database would.

#include "platform/UserDefaults.h"

#include <map>
#include <memory>
#include <optional>
#include <string>

namespace varnok::platform {

class BundleInfo;

class VirtualUserDefaults final : public UserDefaults {
public:
    // The standard domain of the program that bundle describes (its identifier decides which suite
    // name is the program's own).
    explicit VirtualUserDefaults(const BundleInfo& bundle);

    std::unique_ptr<UserDefaults> suite(const std::string& name) const override;
    // Any domain, the program's own included, as the system holds it: for tests to fill.
    std::unique_ptr<VirtualUserDefaults> domain(const std::string& name) const;
    void clear();
    // As if the stored values had been found damaged and moved to file at opening.
    void setDamagedCopy(std::optional<std::filesystem::path> file) { damagedCopy_ = std::move(file); }
    std::optional<std::filesystem::path> damagedCopy() const override { return damagedCopy_; }

protected:
    const Json* find(std::string_view key) const override;
    void store(const std::string& key, Json value) override;
    void erase(const std::string& key) override;
    std::vector<std::string> storedKeys() const override;

private:
    using Values = std::map<std::string, Json, std::less<>>;
    struct Database {
        Values standard;
        std::map<std::string, Values, std::less<>> suites;
    };
    VirtualUserDefaults(const BundleInfo& bundle, std::shared_ptr<Database> db, std::optional<std::string> name);
    Values& values() const;

    const BundleInfo* bundle_;
    std::shared_ptr<Database> db_;
    std::optional<std::string> name_;   // none: the standard domain
    std::optional<std::filesystem::path> damagedCopy_;
};

} // namespace varnok::platform
