/*
 * Keeps defaults domains as maps in memory, one standard and others by name. A handle is a shared
 * pointer to the database plus an optional domain name, and values() resolves that name again at
 * each access, so a write through one handle shows at once in the others on the same domain.
 */
#include "platform/virtual/VirtualUserDefaults.h"

#include "base/Json.h"
#include "platform/BundleInfo.h"

namespace varnok::platform {

VirtualUserDefaults::VirtualUserDefaults(const BundleInfo& bundle)
    : VirtualUserDefaults(bundle, std::make_shared<Database>(), std::nullopt) {}

VirtualUserDefaults::VirtualUserDefaults(const BundleInfo& bundle, std::shared_ptr<Database> db,
                                         std::optional<std::string> name)
    : bundle_(&bundle), db_(std::move(db)), name_(std::move(name)) {}

std::unique_ptr<UserDefaults> VirtualUserDefaults::suite(const std::string& name) const {
    // Null for the program's own identifier as well as for an empty name; domain() makes a handle
    // for either.
    if (name.empty() || name == bundle_->identifier()) return nullptr;
    return domain(name);
}

std::unique_ptr<VirtualUserDefaults> VirtualUserDefaults::domain(const std::string& name) const {
    return std::unique_ptr<VirtualUserDefaults>(new VirtualUserDefaults(*bundle_, db_, name));
}

void VirtualUserDefaults::clear() { values().clear(); }

VirtualUserDefaults::Values& VirtualUserDefaults::values() const {
    // The program's own domain by name is the standard one, not a second copy of it.
    if (!name_ || *name_ == bundle_->identifier()) return db_->standard;
    // The first access, even a read, creates the domain empty.
    return db_->suites[*name_];
}

// The pointer leads into the shared map and holds until that key is erased or its domain cleared,
// through whichever handle.
const Json* VirtualUserDefaults::find(std::string_view key) const {
    Values& v = values();
    auto it = v.find(key);
    return it == v.end() ? nullptr : &it->second;
}

void VirtualUserDefaults::store(const std::string& key, Json value) { values()[key] = std::move(value); }

void VirtualUserDefaults::erase(const std::string& key) { values().erase(key); }

std::vector<std::string> VirtualUserDefaults::storedKeys() const {
    std::vector<std::string> out;
    for (const auto& [k, _] : values()) out.push_back(k);
    return out;
}

} // namespace varnok::platform
