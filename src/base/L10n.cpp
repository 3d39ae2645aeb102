#include "base/L10n.h"

#include <algorithm>

namespace varnok {

namespace {

constexpr std::string_view kContext = "|ctx:";

Localization& storage() {
    static Localization l;
    return l;
}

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

} // namespace

std::vector<std::string> Localization::preferredLocalizations() const {
    std::vector<std::string> out;
    for (const auto& want : preferred) {
        for (const auto& have : shipped) {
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

ScopedLocalization::ScopedLocalization(Localization l) : saved_(storage()) { storage() = std::move(l); }
ScopedLocalization::~ScopedLocalization() { storage() = std::move(saved_); }

std::string Lv(std::string_view key, const std::vector<std::string>& args) {
    const std::string_view defaultText = key.substr(0, key.find(kContext));
    std::string text = lookup(key, defaultText);
    if (args.empty()) return text;

    if (args.size() == 1 && args[0] == "1") {
        const std::string singularKey = std::string(key) + "|ctx:one";
        std::string singular = lookup(singularKey, "");
        if (!singular.empty() && singular != singularKey) text = std::move(singular);
    }

    // One pass over the template: an argument that itself holds a placeholder is never filled again.
    std::string out;
    out.reserve(text.size() + 16 * args.size());
    if (text.find("%1$@") != std::string::npos) {
        for (std::size_t i = 0; i < text.size();) {
            if (text[i] == '%') {
                std::size_t j = i + 1, n = 0;
                while (j < text.size() && text[j] >= '0' && text[j] <= '9' && j - i < 10) n = n * 10 + (text[j++] - '0');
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
        out.append(text, pos, std::string::npos);
    }
    return out;
}

} // namespace varnok
