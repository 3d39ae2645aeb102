/*
 * Decides what the entry editor allows and what its choices do to an entry. The checks read the
 * entry and return a verdict, while the two choosing functions change the entry passed in, taking
 * names and identifiers from platform::FileInfo. Nothing is saved here; that is left to the
 * caller.
 */
#include "launcher/EntryEditing.h"

#include "platform/AppID.h"
#include "base/L10n.h"
#include "base/Text.h"
#include "platform/FileInfo.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>

namespace varnok::EntryEditing {

bool canSave(const LaunchEntry& e) { return !e.appPath.empty() && e.key && !trimSpaces(e.title).empty(); }

std::optional<std::string> keyWarning(const LaunchEntry& e, const std::vector<LaunchEntry>& saved,
                                      const std::unordered_set<KeyCombo>& systemCombos) {
    if (!e.key) return std::nullopt;
    // Comparing ids keeps the entry's own saved copy from counting as a clash.
    for (const LaunchEntry& other : saved)
        if (other.id != e.id && other.enabled && other.key && *other.key == *e.key && other.tap == e.tap)
            return L("同じキー・同じ押し方の割り当てがほかにもあります。");
    if (systemCombos.contains(*e.key))
        return L("macOS のショートカットと同じキーです。macOS のほうが先に動く可能性があります。");
    return std::nullopt;
}

std::string withoutAppSuffix(const std::string& name) { return varnok::withoutAppSuffix(name); }

std::string homeRelative(const std::filesystem::path& path, const std::filesystem::path& home) {
    const std::filesystem::path p = path.lexically_normal(), h = home.lexically_normal();
    auto hi = h.begin(), pi = p.begin();
    // Walks both paths component by component: with home /Users/ann, /Users/ann/a.txt becomes
    // ~/a.txt, home itself becomes ~, and /Users/anna/a.txt comes back as given because anna
    // differs from ann.
    for (; hi != h.end(); ++hi, ++pi) {
        if (hi->empty() && std::next(hi) == h.end()) break;   // a trailing separator
        if (pi == p.end() || *pi != *hi) return path.string();
    }
    if (h.empty()) return path.string();
    std::string rest;
    for (; pi != p.end(); ++pi) {
        if (pi->empty()) continue;
        rest += "/" + pi->string();
    }
    return "~" + rest;
}

void chooseApp(LaunchEntry& e, const std::filesystem::path& chosen, const platform::FileInfo& files) {
    // Must be read before appPath is overwritten: a title equal to the old application's name
    // counts as derived and is replaced below.
    const std::string previous = e.appPath.empty() ? std::string() : withoutAppSuffix(files.displayName(e.appPath));
    e.appPath = chosen.string();
    e.bundleID = files.bundleIdentifier(chosen);
    const std::string derived = withoutAppSuffix(files.displayName(chosen));
    if (e.title.empty() || e.title == previous) e.title = derived;
}

void chooseExcluded(LaunchEntry& e, const std::filesystem::path& chosen, const platform::FileInfo& files) {
    const auto id = files.bundleIdentifier(chosen);
    if (!id) return;
    if (platform::listsApp(e.excludedBundleIDs, *id)) return;
    e.excludedBundleIDs.push_back(*id);
}

} // namespace varnok::EntryEditing
