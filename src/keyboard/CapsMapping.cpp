/*
 * Reads the system's key mapping list through hidutil, adds or removes a single entry, and writes
 * the whole list back. set() drives this: current() runs the tool and parses its text, the list is
 * changed in memory, and write() sends it as JSON. Three flags steer it: applied says the entry is
 * believed to be in force, owned_ that this run added it, and leftover_ that an earlier run's
 * record was found at construction. Entries of other tools pass through the parser and back out
 * again, so text that can't be understood stops the change.
 */
#include "keyboard/CapsMapping.h"

#include "platform/SystemLog.h"
#include "platform/SystemTools.h"
#include "platform/UserDefaults.h"

#include <algorithm>
#include <cstdio>
#include <limits>

namespace varnok {

namespace {

constexpr std::string_view kSrcKey = "HIDKeyboardModifierMappingSrc";
constexpr std::string_view kDstKey = "HIDKeyboardModifierMappingDst";

std::string hex(std::uint64_t v) {
    char buf[24];
    std::snprintf(buf, sizeof buf, "0x%llX", static_cast<unsigned long long>(v));
    return buf;
}

// The number after `key` inside block, after an optional quote and "=" or ":".
std::optional<std::uint64_t> numberAfter(std::string_view block, std::string_view key) {
    std::size_t at = block.find(key);
    if (at == std::string_view::npos) return std::nullopt;
    std::size_t i = at + key.size();
    auto skip = [&] { while (i < block.size() && (block[i] == ' ' || block[i] == '\t' || block[i] == '\n' || block[i] == '\r' || block[i] == '"')) ++i; };
    skip();
    if (i >= block.size() || (block[i] != '=' && block[i] != ':')) return std::nullopt;
    ++i;
    skip();
    int base = 10;
    if (i + 1 < block.size() && block[i] == '0' && (block[i + 1] == 'x' || block[i + 1] == 'X')) {
        base = 16;
        i += 2;
    }
    std::uint64_t value = 0;
    std::size_t digits = 0;
    for (; i < block.size(); ++i, ++digits) {
        char c = block[i];
        int d = (c >= '0' && c <= '9') ? c - '0'
                : (base == 16 && c >= 'a' && c <= 'f') ? c - 'a' + 10
                : (base == 16 && c >= 'A' && c <= 'F') ? c - 'A' + 10
                : -1;
        if (d < 0) break;
        // Checked before multiplying, so the value can't wrap. In base 10 with 1844674407370955161
        // read so far, a 5 still fits and a 6 gives no value.
        if (value > (std::numeric_limits<std::uint64_t>::max() - static_cast<unsigned>(d)) / static_cast<unsigned>(base))
            return std::nullopt;
        value = value * static_cast<unsigned>(base) + static_cast<unsigned>(d);
    }
    // A key followed by something other than a number, or by a bare 0x, counts as no value and not
    // as 0.
    if (digits == 0) return std::nullopt;
    return value;
}

// The JSON form's outer object when its list is empty: "UserKeyMapping" : [ ].
bool isEmptyJsonList(std::string_view block) {
    std::string compact;
    for (char c : block)
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n') compact += c;
    return compact == "\"UserKeyMapping\":[]";
}

} // namespace

std::string CapsMapping::mappingText(const std::vector<KeyMapping>& mappings) {
    std::string text = "{\"UserKeyMapping\":[";
    for (std::size_t i = 0; i < mappings.size(); ++i) {
        if (i) text += ",";
        text += "{\"" + std::string(kSrcKey) + "\":" + hex(mappings[i].src) + ",\"" + std::string(kDstKey) +
                "\":" + hex(mappings[i].dst) + "}";
    }
    return text + "]}";
}

std::optional<std::vector<KeyMapping>> CapsMapping::parseMappings(std::string_view output) {
    std::vector<KeyMapping> out;
    std::size_t pos = 0;
    while (true) {
        std::size_t open = output.find('{', pos);
        if (open == std::string_view::npos) break;
        std::size_t close = output.find('}', open);
        if (close == std::string_view::npos) return std::nullopt;
        std::string_view block = output.substr(open + 1, close - open - 1);
        // A JSON answer may wrap the list in an outer object; its opening brace holds no pair.
        if (std::size_t inner = block.rfind('{'); inner != std::string_view::npos) {
            // inner counts from the character after open, hence the extra 1. In
            // {"UserKeyMapping":[{ the outer brace is at 0 and inner is 18, so open moves to 19,
            // the entry's own brace.
            open += inner + 1;
            block = output.substr(open + 1, close - open - 1);
        }
        auto src = numberAfter(block, kSrcKey);
        auto dst = numberAfter(block, kDstKey);
        if (src && dst) out.push_back({*src, *dst});
        else if (block.find_first_not_of(" \t\r\n") != std::string_view::npos && !isEmptyJsonList(block))
            return std::nullopt;   // an entry we do not understand: rewriting the list could lose it
        pos = close + 1;
    }
    // Text with no opening brace at all ends here as an empty list, which set() takes as nothing
    // mapped yet.
    return out;
}

CapsMapping::CapsMapping(platform::SystemTools& tools, platform::SystemLog* log, platform::UserDefaults* defaults)
    : tools_(tools), log_(log), defaults_(defaults) {
    // Lets this run replace or remove an entry it did not add itself. Without defaults there is no
    // record, so nothing counts as left over.
    leftover_ = defaults_ && defaults_->boolValue(recordKey).value_or(false);
}

std::optional<std::vector<KeyMapping>> CapsMapping::current() {
    platform::ToolResult result = tools_.run(toolPath, {"property", "--get", "UserKeyMapping"});
    if (!result.started) {
        if (log_) log_->write("Varnok: hidutil を実行できませんでした: " + result.startError);
        return std::nullopt;
    }
    if (result.exitStatus != 0) return std::nullopt;
    auto mappings = parseMappings(result.output);
    if (!mappings && log_) log_->write("Varnok: hidutil のキーの対応を読めませんでした");
    return mappings;
}

// The result says only whether the tool started; its exit status comes back through status, which
// is left untouched otherwise.
bool CapsMapping::write(const std::vector<KeyMapping>& mappings, int& status) {
    platform::ToolResult result = tools_.run(toolPath, {"property", "--set", mappingText(mappings)});
    if (!result.started) {
        if (log_) log_->write("Varnok: hidutil を実行できませんでした: " + result.startError);
        return false;
    }
    status = result.exitStatus;
    return true;
}

// Off removes the key instead of storing false; the constructor reads a missing key as false.
void CapsMapping::record(bool on) {
    if (!defaults_) return;
    if (on) defaults_->set(recordKey, true);
    else defaults_->remove(recordKey);
}

void CapsMapping::set(bool on, bool force) {
    if (on && applied && !force) return;
    if (!on && !applied && !owned_ && !leftover_) return;

    // Other tools keep their own entries in the same list: read it, change only ours.
    auto mappings = current();
    if (!mappings) return;
    const bool present = std::find(mappings->begin(), mappings->end(), capsToF18) != mappings->end();

    if (on) {
        if (present && !owned_ && !leftover_) {
            applied = true;   // put there by someone else: in force, but not ours to remove later
            return;
        }
        // Dropping existing copies first leaves exactly one in the list, also when a forced call
        // finds it still there.
        std::erase(*mappings, capsToF18);
        mappings->push_back(capsToF18);
        int status = -1;
        if (!write(*mappings, status)) return;
        applied = status == 0;
        if (applied) {
            owned_ = true;
            leftover_ = false;
            record(true);
        }
        return;
    }

    // Cleared before the outcome is known. If the removal fails, owned_ or leftover_ stays set and
    // lets the next off call past the check at the top.
    applied = false;
    if (!owned_ && !leftover_) return;
    if (present) {
        std::erase(*mappings, capsToF18);
        int status = -1;
        if (!write(*mappings, status) || status != 0) return;   // still recorded: tried again next time
    }
    // Also reached when the entry is already gone from the list: no write is needed, only the
    // record is dropped.
    owned_ = false;
    leftover_ = false;
    record(false);
}

} // namespace varnok
