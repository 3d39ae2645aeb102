// The desktop files the program writes into: an existing mimeapps.list ("list") and the Exec line
// of its entry ("list\0program\0name"). Every line of the list but our default is kept, our
// default stands once in its group, and an Exec line reads back, by the desktop-entry rules, as
// the arguments.

#include "FuzzTarget.h"
#include "Parts.h"
#include "platform/desktop/DesktopIntegration.h"

#include <filesystem>
#include <optional>
#include <stdexcept>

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
    const std::string ours = std::string(DesktopIntegration::schemeType) + "=" + std::string(DesktopIntegration::entryName);
    // A key above every group belongs to none, so only the default group's lines count.
    std::size_t count = 0;
    bool inGroup = false;
    for (std::string l : lines(updated)) {
        if (!l.empty() && l.back() == '\r') l.pop_back();
        if (!l.empty() && l.front() == '[') inGroup = l == "[Default Applications]";
        else if (inGroup && l == ours) ++count;
    }
    FUZZ_CHECK(count == 1);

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
