/*
 * Turns keys into displayed text and derives the user's languages and formatting locale from
 * environment variables. One static Localization holds the strings table, and lookups read it
 * through current(), so install() or a ScopedLocalization changes what later Lv() calls return.
 * Lv() picks a template, swaps in a singular form where one applies, then fills in the arguments.
 * The environment functions only return values and install nothing.
 */
#include "base/L10n.h"

#include "base/Json.h"
#include "base/Text.h"

#include <algorithm>

namespace varnok {

namespace {

constexpr std::string_view kContext = "|ctx:";

Localization& storage() {
    static Localization l;
    return l;
}

// Cuts at the first separator and lowercases, so "ja-JP" and "JA_jp.UTF-8" both give "ja"; a tag
// without a separator is kept whole, since find_first_of then returns npos.
std::string languageOf(std::string_view tag) {
    auto end = tag.find_first_of("-_.@");
    std::string lang(tag.substr(0, end));
    std::transform(lang.begin(), lang.end(), lang.begin(), [](unsigned char c) { return std::tolower(c); });
    return lang;
}

// The platform's lookup: the entry, else the default text, else (for an empty default) the key.
std::string lookup(std::string_view key, std::string_view fallback) {
    const auto& table = Localization::current().table;
    if (auto it = table.find(key); it != table.end()) return it->second;
    return fallback.empty() ? std::string(key) : std::string(fallback);
}

// "ja_JP.UTF-8@mod" → language "ja", region "JP"; "C" and "POSIX" are no language.
std::pair<std::string, std::string> splitPosixLocale(std::string_view value) {
    value = value.substr(0, value.find_first_of(".@"));
    if (value.empty() || value == "C" || value == "POSIX") return {};
    const auto sep = value.find_first_of("_-");
    return {std::string(value.substr(0, sep)), sep == std::string_view::npos ? std::string() : std::string(value.substr(sep + 1))};
}

// An empty variable counts as unset, so with LC_ALL="" and LANG="de_DE" the search goes on to
// LANG.
const char* firstSet(const std::function<const char*(const char*)>& variable, std::initializer_list<const char*> names) {
    for (const char* name : names) {
        const char* v = variable(name);
        if (v && *v) return v;
    }
    return nullptr;
}

} // namespace

StringsTable parseStringsTable(std::string_view json) {
    const Json doc = parseJson(json);
    if (!doc.is_object()) throw JsonError("", "expected an object of strings");
    StringsTable table;
    for (const auto& [key, value] : doc.items()) {
        if (!value.is_string()) throw JsonError(key, "expected a string");
        table.emplace(key, value.get<std::string>());
    }
    return table;
}

std::vector<std::string> preferredLanguagesFromEnvironment(const std::function<const char*(const char*)>& variable) {
    std::vector<std::string> out;
    auto add = [&](std::string_view posix) {
        auto [lang, region] = splitPosixLocale(posix);
        if (lang.empty()) return;
        std::string tag = region.empty() ? lang : lang + "-" + region;
        // A repeated tag keeps its first, most preferred place.
        if (std::find(out.begin(), out.end(), tag) == out.end()) out.push_back(std::move(tag));
    };
    if (const char* list = firstSet(variable, {"LANGUAGE"})) {
        std::string_view rest(list);
        while (!rest.empty()) {
            const auto colon = rest.find(':');
            add(rest.substr(0, colon));
            rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
        }
        // A LANGUAGE of just "C" yields no tags and falls through to the locale variables.
        if (!out.empty()) return out;
    }
    if (const char* v = firstSet(variable, {"LC_ALL", "LC_MESSAGES", "LANG"})) add(v);
    return out;
}

std::string formattingLocaleFromEnvironment(const std::function<const char*(const char*)>& variable) {
    const char* v = firstSet(variable, {"LC_ALL", "LC_TIME", "LANG"});
    if (!v) return {};
    auto [lang, region] = splitPosixLocale(v);
    if (lang.empty()) return {};
    std::string id = region.empty() ? lang : lang + "_" + region;
    // A value ICU cannot read as a locale leaves the choice to ICU's default.
    if (!isUsableLocale(id)) return {};
    return id;
}

std::vector<std::string> Localization::preferredLocalizations() const {
    std::vector<std::string> out;
    for (const auto& want : preferred) {
        for (const auto& have : shipped) {
            // Just the language part is compared, so a preferred "en-GB" matches a shipped
            // "en-US"; the outer loop runs over the preferences, so their order decides the order
            // of the result.
            if (languageOf(want) == languageOf(have) &&
                std::find(out.begin(), out.end(), have) == out.end())
                out.push_back(have);
        }
    }
    if (out.empty() && !shipped.empty()) out.push_back(shipped.front());
    return out;
}

const Localization& Localization::current() { return storage(); }
void Localization::install(Localization l) { storage() = std::move(l); }

// The initializer copies the installed localisation before the body replaces it. Nested scopes
// must end in reverse order, or the wrong one is put back.
ScopedLocalization::ScopedLocalization(Localization l) : saved_(storage()) { storage() = std::move(l); }
ScopedLocalization::~ScopedLocalization() { storage() = std::move(saved_); }

std::string Lv(std::string_view key, const std::vector<std::string>& args) {
    // "Save|ctx:menu" defaults to "Save", while the lookup still uses the full key; without a
    // context, find gives npos and the key is its own default.
    const std::string_view defaultText = key.substr(0, key.find(kContext));
    std::string text = lookup(key, defaultText);
    if (args.empty()) return text;

    if (args.size() == 1 && args[0] == "1") {
        const std::string singularKey = std::string(key) + "|ctx:one";
        std::string singular = lookup(singularKey, "");
        // With an empty fallback, lookup returns the key itself when the entry is missing, so
        // equality here means there is no singular form and the general text stays.
        if (!singular.empty() && singular != singularKey) text = std::move(singular);
    }

    // One pass over the template: an argument that itself holds a placeholder is never filled again.
    std::string out;
    out.reserve(text.size() + 16 * args.size());
    if (text.find("%1$@") != std::string::npos) {
        for (std::size_t i = 0; i < text.size();) {
            if (text[i] == '%') {
                // At most nine digits are read, so n stays below 1,000,000,000 and cannot
                // overflow.
                std::size_t j = i + 1, n = 0;
                while (j < text.size() && text[j] >= '0' && text[j] <= '9' && j - i < 10) n = n * 10 + (text[j++] - '0');
                // A number outside 1 to args.size() is no placeholder: with two arguments, "%3$@"
                // is copied out as it stands.
                if (j > i + 1 && j + 1 < text.size() + 1 && text.compare(j, 2, "$@") == 0 && n >= 1 && n <= args.size()) {
                    out += args[n - 1];
                    i = j + 2;
                    continue;
                }
            }
            out.push_back(text[i++]);
        }
    } else {
        std::size_t next = 0, pos = 0;
        while (next < args.size()) {
            auto at = text.find("%@", pos);
            if (at == std::string::npos) break;
            out.append(text, pos, at - pos);
            out += args[next++];
            pos = at + 2;
        }
        // Placeholders beyond the last argument stay in the text, and surplus arguments are
        // dropped.
        out.append(text, pos, std::string::npos);
    }
    return out;
}

} // namespace varnok
