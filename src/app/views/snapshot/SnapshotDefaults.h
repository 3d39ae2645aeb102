#pragma once
// The user defaults of a snapshot run: a copy of the real ones taken at start, changed only in
// memory, so that drawing a screen never stores anything of the user's.

#include "platform/UserDefaults.h"

#include <map>
#include <memory>
#include <string>

namespace varnok {

class SnapshotDefaults final : public platform::UserDefaults {
public:
    explicit SnapshotDefaults(const platform::UserDefaults& real);
    // Out of line: destroying the values needs the whole JSON type.
    ~SnapshotDefaults() override;

    std::unique_ptr<platform::UserDefaults> suite(const std::string& name) const override;

protected:
    const Json* find(std::string_view key) const override;
    void store(const std::string& key, Json value) override;
    void erase(const std::string& key) override;
    std::vector<std::string> storedKeys() const override;

private:
    const platform::UserDefaults* real_;   // none for a suite's copy, which has no suites
    std::map<std::string, Json, std::less<>> values_;
};

} // namespace varnok
