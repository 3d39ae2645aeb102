#pragma once
// Every visible text is its Japanese wording passed through L(): the Japanese text is at once the
// key of the strings table and what is shown when the table has no entry.

#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace varnok {

// One language's table of translations: key → text. Keys may carry "|ctx:word" and "|ctx:one".
using StringsTable = std::map<std::string, std::string, std::less<>>;

// The program's localisations: the languages it ships, the user's preferred languages and the table
// of the language chosen from those. Production loads it once at start; tests install their own.
struct Localization {
    std::vector<std::string> shipped{"ja"};     // what the program itself carries
    std::vector<std::string> preferred;         // the user's languages, most preferred first
    StringsTable table;                         // the table of the chosen localisation
    std::string locale;                         // ICU id for formatting ("en_US"); empty: ICU's default

    // The shipped localisations ordered by the user's preference (like a bundle's
    // preferredLocalizations): the best match first; the first shipped one when nothing matches.
    std::vector<std::string> preferredLocalizations() const;

    static const Localization& current();
    static void install(Localization l);        // main thread, before any window exists
};

// Installs a localisation for the lifetime of a scope (tests).
class ScopedLocalization {
public:
    explicit ScopedLocalization(Localization l);
    ~ScopedLocalization();
    ScopedLocalization(const ScopedLocalization&) = delete;
    ScopedLocalization& operator=(const ScopedLocalization&) = delete;

private:
    Localization saved_;
};

// A strings table from its JSON form: one object of key → text. Throws JsonError on anything else.
StringsTable parseStringsTable(std::string_view json);

// The user's languages as tags ("ja-JP"), most preferred first, from LANGUAGE (a colon list), else
// LC_ALL, LC_MESSAGES or LANG; "C" and "POSIX" name no language. variable answers nullptr when unset.
std::vector<std::string> preferredLanguagesFromEnvironment(const std::function<const char*(const char*)>& variable);
// The formatting locale as an ICU id ("de_DE") from LC_ALL, LC_TIME or LANG; empty when none is set
// or ICU cannot read the value as a locale.
std::string formattingLocaleFromEnvironment(const std::function<const char*(const char*)>& variable);

std::string Lv(std::string_view key, const std::vector<std::string>& args);

template <class... Args>
std::string L(std::string_view key, const Args&... args) {
    return Lv(key, std::vector<std::string>{std::string(args)...});
}

} // namespace varnok
