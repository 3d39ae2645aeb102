#include "settings/LaunchEntriesText.h"

#include "base/Json.h"
#include "base/JsonText.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>

namespace varnok {

namespace {

enum EntryMember {
    entryAfterSteps, entryAppPath, entryBundleID, entryEnabled, entryExcludedBundleIDs, entryId, entryKey,
    entryKmMacroUID, entryOpenPath, entryReopenWindow, entryTap, entryTitle,
};
constexpr std::array<std::string_view, 12> kEntryMembers{
    "afterSteps", "appPath", "bundleID", "enabled", "excludedBundleIDs", "id", "key", "kmMacroUID",
    "openPath", "reopenWindow", "tap", "title",
};

enum AfterStepMember { afterId, afterKey, afterKind, afterSeconds, afterText };
constexpr std::array<std::string_view, 5> kAfterStepMembers{"id", "key", "kind", "seconds", "text"};

constexpr std::array<std::string_view, 2> kKeyComboMembers{"keyCode", "modifiers"};

static_assert(std::is_sorted(kEntryMembers.begin(), kEntryMembers.end()) &&
              std::is_sorted(kAfterStepMembers.begin(), kAfterStepMembers.end()) &&
              std::is_sorted(kKeyComboMembers.begin(), kKeyComboMembers.end()));

constexpr std::uint64_t kKeyFieldMax = std::numeric_limits<std::uint32_t>::max();

// Each read gives false for what it does not take; a value of null leaves the default, as the
// common reading rules do. A member seen twice is the library's to settle. The depth handed to a
// skip counts the arrays and objects around the value, as the library's quick parser counts them.
class LaunchEntriesReader {
public:
    explicit LaunchEntriesReader(std::string_view text) : c_(text) {}

    bool list(std::vector<LaunchEntry>& out) {
        bool more = false;
        if (!c_.open('[', more)) return false;
        while (more) {
            // Made with an id, the entry draws no random one only to drop it.
            if (!entry(out.emplace_back(LaunchEntry{.id = Uuid{}})) || !c_.next(']', more)) return false;
        }
        return c_.atEnd();
    }

private:
    static bool once(std::uint32_t& seen, int member) {
        const std::uint32_t bit = std::uint32_t(1) << member;
        if (seen & bit) return false;
        seen |= bit;
        return true;
    }

    bool text(std::string& out) {
        out.clear();
        return c_.string(out);
    }
    bool uuid(Uuid& out) {
        std::string_view text;
        if (!c_.string(text)) return false;
        const auto parsed = Uuid::parse(text);
        if (!parsed) return false;
        out = *parsed;
        return true;
    }
    template <NamedEnum E>
    bool named(E& out) {
        std::string_view text;
        if (!c_.string(text)) return false;
        const auto e = caseNamed<E>(text);
        if (!e) return false;
        out = *e;
        return true;
    }
    bool texts(std::vector<std::string>& out) {
        out.clear();
        bool more = false;
        if (!c_.open('[', more)) return false;
        while (more)
            if (!text(out.emplace_back()) || !c_.next(']', more)) return false;
        return true;
    }

    bool keyCombo(KeyCombo& out, int depth) {
        bool more = false;
        if (!c_.open('{', more)) return false;
        std::uint32_t seen = 0;
        std::size_t hint = 0;
        while (more) {
            int member = -1;
            if (!c_.member(kKeyComboMembers, hint, member)) return false;
            if (member < 0) {
                if (!c_.skip(depth + 1)) return false;
            } else {
                // Both are required: null is missing.
                if (!once(seen, member)) return false;
                if (!c_.integer(member == 0 ? out.keyCode : out.modifiers, 0, kKeyFieldMax)) return false;
            }
            if (!c_.next('}', more)) return false;
        }
        return seen == 3;
    }

    bool afterStep(AfterStep& s) {
        bool more = false;
        if (!c_.open('{', more)) return false;
        std::uint32_t seen = 0;
        std::size_t hint = 0;
        bool hasId = false;
        while (more) {
            int member = -1;
            if (!c_.member(kAfterStepMembers, hint, member)) return false;
            if (member < 0) {
                if (!c_.skip(4)) return false;
            } else if (!once(seen, member)) {
                return false;
            } else if (!c_.null()) {
                bool ok = true;
                switch (member) {
                case afterId:
                    ok = uuid(s.id);
                    hasId = true;
                    break;
                case afterKey: ok = keyCombo(s.key.emplace(), 4); break;
                case afterKind: ok = named(s.kind); break;
                case afterSeconds: ok = c_.real(s.seconds); break;
                case afterText: ok = text(s.text); break;
                default: ok = false;
                }
                if (!ok) return false;
            }
            if (!c_.next('}', more)) return false;
        }
        if (!hasId) s.id = Uuid::random();
        return true;
    }

    bool afterSteps(std::vector<AfterStep>& out) {
        out.clear();
        bool more = false;
        if (!c_.open('[', more)) return false;
        while (more)
            if (!afterStep(out.emplace_back(AfterStep{.id = Uuid{}})) || !c_.next(']', more)) return false;
        return true;
    }

    bool entry(LaunchEntry& e) {
        bool more = false;
        if (!c_.open('{', more)) return false;
        std::uint32_t seen = 0;
        std::size_t hint = 0;
        bool hasId = false;
        while (more) {
            int member = -1;
            if (!c_.member(kEntryMembers, hint, member)) return false;
            if (member < 0) {
                if (!c_.skip(2)) return false;
            } else if (!once(seen, member)) {
                return false;
            } else if (!c_.null()) {
                bool ok = true;
                switch (member) {
                case entryAfterSteps: ok = afterSteps(e.afterSteps); break;
                case entryAppPath: ok = text(e.appPath); break;
                case entryBundleID: ok = text(e.bundleID.emplace()); break;
                case entryEnabled: ok = c_.boolean(e.enabled); break;
                case entryExcludedBundleIDs: ok = texts(e.excludedBundleIDs); break;
                case entryId:
                    ok = uuid(e.id);
                    hasId = true;
                    break;
                case entryKey: ok = keyCombo(e.key.emplace(), 2); break;
                case entryKmMacroUID: ok = text(e.kmMacroUID.emplace()); break;
                case entryOpenPath: ok = text(e.openPath.emplace()); break;
                case entryReopenWindow: ok = c_.boolean(e.reopenWindow); break;
                case entryTap: ok = named(e.tap); break;
                case entryTitle: ok = text(e.title); break;
                default: ok = false;
                }
                if (!ok) return false;
            }
            if (!c_.next('}', more)) return false;
        }
        if (!hasId) e.id = Uuid::random();
        return true;
    }

    JsonCursor c_;
};

} // namespace

std::optional<std::vector<LaunchEntry>> readLaunchEntriesText(std::string_view text) {
    std::vector<LaunchEntry> out;
    if (!LaunchEntriesReader(text).list(out)) return std::nullopt;
    return out;
}

std::vector<LaunchEntry> decodeLaunchEntries(std::string_view text) {
    // The direct reading takes the usual file; the library reads the rest and words every error.
    if (auto direct = readLaunchEntriesText(text)) return std::move(*direct);
    return decodeJson<std::vector<LaunchEntry>>(text);
}

} // namespace varnok
