// A strings table with L over it, and the languages and formatting locale taken from the
// environment: "table\0LANG\0key\0arg…".

#include "FuzzTarget.h"
#include "Parts.h"
#include "base/Json.h"
#include "base/L10n.h"
#include "base/L10nDate.h"

#include <cstring>

// Builds a localization from the first two parts, then looks up the third as a key with the rest
// as arguments. The lookup and the date format read the current localization, so the scoped one
// must be in place before them.
VARNOK_FUZZ_TARGET(strings_table) {
    using namespace varnok;
    const auto p = fuzz::parts(input);
    Localization l;
    // A table that does not parse is not assigned, and the run goes on without it.
    try {
        l.table = parseStringsTable(p[0]);
    } catch (const JsonError&) {
    }
    const std::string lang = p.size() > 1 ? p[1] : std::string();
    // The pointer leads into lang, which outlives both calls below.
    auto getenv = [&](const char* name) -> const char* {
        return std::strcmp(name, "LANG") == 0 && !lang.empty() ? lang.c_str() : nullptr;
    };
    l.preferred = preferredLanguagesFromEnvironment(getenv);
    l.locale = formattingLocaleFromEnvironment(getenv);
    l.shipped = {"ja", "en"};
    ScopedLocalization scoped(std::move(l));

    const std::string key = p.size() > 2 ? p[2] : std::string("%@");
    // With three parts or fewer the range is empty; begin() + 3 could pass the end.
    const std::vector<std::string> args(p.size() > 3 ? p.begin() + 3 : p.end(), p.end());
    const std::string text = Lv(key, args);
    if (args.empty() && Localization::current().table.empty() && key.find("|ctx:") == std::string::npos)
        FUZZ_CHECK(text == key);
    (void)L10nDate::format("y年M月d日", "yMMMd");
}
