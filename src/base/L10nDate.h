#pragma once
// Date patterns that follow the language of the interface. Nothing is cached: every call asks the
// installed Localization again.

#include <string>
#include <string_view>

namespace varnok {

struct L10nDate {
    // True when the first preferred localisation is Japanese; an empty list counts as Japanese.
    static bool isJapanese();
    // The Japanese pattern when the interface is Japanese, else the current locale's pattern for the
    // skeleton template ("MMMd Hmm"), else the template itself.
    static std::string format(std::string_view ja, std::string_view templ);
};

} // namespace varnok
