#pragma once
// The six starting points of a new macro. A template fixes the kinds and order of the steps and the
// triggers; what only the user knows (addresses, folders, applications) is left empty.

#include "base/EnumCases.h"
#include "macro/Macro.h"

#include <optional>
#include <string>
#include <string_view>

namespace varnok {

enum class MacroTemplate { empty, pages, folders, app, morning, downloads };

template <>
struct EnumCases<MacroTemplate> {
    using K = MacroTemplate;
    static constexpr std::array<std::pair<K, std::string_view>, 6> cases{{
        {K::empty, "empty"}, {K::pages, "pages"}, {K::folders, "folders"},
        {K::app, "app"}, {K::morning, "morning"}, {K::downloads, "downloads"},
    }};
};

namespace MacroTemplates {
inline constexpr std::array<MacroTemplate, 6> all{MacroTemplate::empty, MacroTemplate::pages, MacroTemplate::folders,
                                                 MacroTemplate::app, MacroTemplate::morning, MacroTemplate::downloads};
std::optional<MacroTemplate> parse(std::string_view raw);
std::string rawValue(MacroTemplate t);
std::string label(MacroTemplate t);
std::string note(MacroTemplate t);
// A new macro of the template; its triggers apply on machine, as every new trigger does.
Macro make(MacroTemplate t, const std::string& name, const std::string& machine);
} // namespace MacroTemplates

} // namespace varnok
