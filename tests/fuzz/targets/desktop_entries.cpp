// The desktop files the program writes into: an existing mimeapps.list ("list") and the Exec line
// of its entry ("list\0program\0name"). Every line of the list but our default is kept, our
// default stands once in its group, and an Exec line reads back, by the desktop-entry rules, as
// the arguments.

#include "FuzzTarget.h"
#include "Parts.h"
#include "platform/linux/DesktopIntegration.h"

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string_view>

namespace {

// A string value's escapes, then the Exec quoting: the arguments a desktop would run.
std::optional<std::vector<std::string>> execArguments(std::string_view value) {
    std::string unescaped;
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] != '\\') {
            unescaped += value[i];
            continue;
        }
        if (++i == value.size()) return std::nullopt;
        switch (value[i]) {
        case 's': unescaped += ' '; break;
        case 'n': unescaped += '\n'; break;
        case 't': unescaped += '\t'; break;
        case 'r': unescaped += '\r'; break;
        case '\\': unescaped += '\\'; break;
        default: return std::nullopt;
        }
    }
    std::vector<std::string> args;
    std::size_t i = 0;
    while (i < unescaped.size()) {
        if (unescaped[i] == ' ') {
            ++i;
            continue;
        }
        std::string arg;
        if (unescaped[i] == '"') {
            for (++i;; ++i) {
                if (i == unescaped.size()) return std::nullopt;
                char c = unescaped[i];
                if (c == '"') break;
                if (c == '\\') {
                    if (++i == unescaped.size()) return std::nullopt;
                    c = unescaped[i];
                    if (c != '"' && c != '`' && c != '$' && c != '\\') return std::nullopt;
                } else if (c == '`' || c == '$') {
                    return std::nullopt;
                }
                arg += c;
            }
            ++i;
            if (i < unescaped.size() && unescaped[i] != ' ') return std::nullopt;
        } else {
            for (; i < unescaped.size() && unescaped[i] != ' '; ++i) arg += unescaped[i];
        }
        std::string fields;
        for (std::size_t k = 0; k < arg.size(); ++k) {
            if (arg[k] == '%') {
                if (k + 1 == arg.size() || arg[k + 1] != '%') return std::nullopt;
                ++k;
            }
            fields += arg[k];
        }
        args.push_back(std::move(fields));
    }
    return args;
}

std::vector<std::string> lines(std::string_view text) {
    std::vector<std::string> out;
    while (!text.empty()) {
        const auto nl = text.find('\n');
        out.emplace_back(text.substr(0, nl));
        text.remove_prefix(nl == std::string_view::npos ? text.size() : nl + 1);
    }
    return out;
}

} // namespace

VARNOK_FUZZ_TARGET(desktop_entries) {
    using namespace varnok;
    namespace DesktopIntegration = platform::DesktopIntegration;
    const auto p = fuzz::parts(input, 12);
    const std::string& list = p[0];

    const std::string updated = DesktopIntegration::withSchemeDefault(list);
    FUZZ_CHECK(DesktopIntegration::withSchemeDefault(updated) == updated);
    // Read as the desktop's key-file readers read it (a CR before the break dropped, up to a NUL,
    // leading white space skipped, "[group]" with blanks after it, keys trimmed): a key above every
    // group belongs to none, so only the default group's lines count, and ours is the only default
    // of the scheme there.
    // GLib's white space, which leaves a vertical tab.
    const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; };
    std::size_t ours = 0, others = 0;
    bool inGroup = false;
    for (std::string l : lines(updated)) {
        if (!l.empty() && l.back() == '\r') l.pop_back();
        if (const auto nul = l.find('\0'); nul != std::string::npos) l.resize(nul);
        std::string_view v = l;
        while (!v.empty() && space(v.front())) v.remove_prefix(1);
        if (v.empty() || v.front() == '#') continue;
        if (v.front() == '[') {
            const auto close = v.find(']');
            if (close != std::string_view::npos && v.find_first_not_of(" \t", close + 1) == std::string_view::npos) {
                inGroup = v.substr(1, close - 1) == "Default Applications";
                continue;
            }
        }
        const auto eq = v.find('=');
        if (!inGroup || eq == std::string_view::npos) continue;
        std::string_view key = v.substr(0, eq), value = v.substr(eq + 1);
        while (!key.empty() && space(key.back())) key.remove_suffix(1);
        if (key != DesktopIntegration::schemeType) continue;
        ++(value == DesktopIntegration::entryName ? ours : others);
    }
    FUZZ_CHECK(ours == 1 && others == 0);

    if (p.size() < 2) return;
    const std::filesystem::path program = "/" + p[1];
    const std::string name = p.size() > 2 ? p[2] : std::string("Varnok");
    std::string entry;
    try {
        entry = DesktopIntegration::desktopEntry(program, name);
    } catch (const std::invalid_argument&) {
        return;
    }
    std::size_t names = 0;
    std::optional<std::vector<std::string>> exec;
    for (const std::string& l : lines(entry)) {
        for (char c : l) FUZZ_CHECK(static_cast<unsigned char>(c) >= 0x20 && c != 0x7F);
        if (l.starts_with("Name=")) ++names;
        if (l.starts_with("Exec=")) {
            FUZZ_CHECK(!exec && l.ends_with(" %u"));
            exec = execArguments(std::string_view(l).substr(5, l.size() - 5 - 3));
            FUZZ_CHECK(exec == std::vector<std::string>{program.string()});
        }
    }
    FUZZ_CHECK(names == 1 && exec);
}
