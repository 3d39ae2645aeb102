/*
 * Turns one line of streamed JSON into a list of events by two routes that have to agree. parse
 * first lets LineReader fill a Line straight from the text, and eventsOf makes the events from it.
 * When the quick reader gives nothing, parseDocument builds a Json document, and assistant, user
 * and resultOf walk that instead. A rule changed on one route, such as which tool names count as
 * writes, must be changed on the other as well. Nothing is kept from one line to the next.
 */
#include "claude/ClaudeEvent.h"

#include "base/Json.h"
#include "base/JsonOutline.h"
#include "base/JsonReader.h"

namespace varnok {

namespace {

// The message's content when it is an array of objects only: one stray element spoils the line.
const Json* contentOf(const Json& line) {
    const auto message = line.find("message");
    if (message == line.end() || !message->is_object()) return nullptr;
    const auto content = message->find("content");
    if (content == message->end() || !content->is_array()) return nullptr;
    for (const Json& item : *content)
        if (!item.is_object()) return nullptr;
    // Points into the caller's document, so it is good only as long as that document lives.
    return &*content;
}

// A missing member and one of another type both give null, so callers need a single test. The
// pointer borrows from object.
const Json* stringMember(const Json& object, const char* key) {
    const auto it = object.find(key);
    return it != object.end() && it->is_string() ? &*it : nullptr;
}

void assistant(const Json& content, std::vector<ClaudeEvent>& out) {
    for (const Json& item : content) {
        const Json* type = stringMember(item, "type");
        // An item without a usable type is passed over alone, while an item that is no object
        // makes contentOf refuse the whole line.
        if (!type) continue;
        const std::string& t = type->get_ref<const std::string&>();
        if (t == "tool_use") {
            // Stays empty when input or file_path is missing or of another type. The event is
            // pushed all the same, with an empty path.
            std::string path;
            if (const auto input = item.find("input"); input != item.end() && input->is_object())
                if (const Json* file = stringMember(*input, "file_path")) path = file->get<std::string>();
            const Json* name = stringMember(item, "name");
            const std::string n = name ? name->get<std::string>() : std::string();
            // Names are compared exactly. An item named "Edit" with file_path "/a/b.json" gives
            // write("/a/b.json"), and a missing name ends as other().
            if (n == "Read") out.push_back(ClaudeEvent::read(std::move(path)));
            else if (n == "Write" || n == "Edit") out.push_back(ClaudeEvent::write(std::move(path)));
            else out.push_back(ClaudeEvent::other());
        } else if (t == "text") {
            if (const Json* text = stringMember(item, "text")) out.push_back(ClaudeEvent::said(text->get<std::string>()));
        }
    }
}

void user(const Json& content, std::vector<ClaudeEvent>& out) {
    for (const Json& item : content) {
        const Json* type = stringMember(item, "type");
        if (!type || *type != "tool_result") continue;
        const auto error = item.find("is_error");
        // Only a boolean true counts as a refusal: a missing is_error, or the string "true",
        // yields no event.
        if (error == item.end() || !error->is_boolean() || !error->get<bool>()) continue;
        const auto text = item.find("content");
        if (text == item.end()) out.push_back(ClaudeEvent::denied(""));
        else if (text->is_string()) out.push_back(ClaudeEvent::denied(text->get<std::string>()));
        else out.push_back(ClaudeEvent::denied(text->dump(-1, ' ', false, Json::error_handler_t::replace)));
    }
}

ClaudeEvent resultOf(const Json& line) {
    const Json* text = stringMember(line, "result");
    // Failure is the starting assumption: a line with neither a boolean is_error nor a string
    // subtype counts as failed. A boolean is_error wins, so false beside a subtype other than
    // "success" is still no failure.
    bool failed = true;
    if (const auto error = line.find("is_error"); error != line.end() && error->is_boolean()) failed = error->get<bool>();
    else if (const Json* subtype = stringMember(line, "subtype")) failed = *subtype != "success";
    std::optional<double> cost;
    if (const auto c = line.find("total_cost_usd"); c != line.end() && c->is_number()) cost = c->get<double>();
    return ClaudeEvent::result(text ? text->get<std::string>() : std::string(), failed, cost);
}

// The line read straight from its text. Only what the document's reading gives the same way is
// taken: a member twice, a known member of another type, a non-string denial or anything else
// unusual is left to the library.
struct Item {
    // An empty optional means missing and an empty string means present: a text item with ""
    // yields an event, one without text yields none.
    std::optional<std::string> type, name, text, filePath, content;
    // Kept apart from a missing content because the document route gives "null" for the one and an
    // empty text for the other.
    bool contentNull = false;
    std::optional<bool> isError;
};

// Filled by LineReader::line and used up by eventsOf, which moves the strings out of it.
struct Line {
    std::optional<std::string> type, result, subtype;
    std::optional<bool> isError;
    std::optional<double> cost;
    std::optional<std::vector<Item>> content;
};

class LineReader : public JsonReader {
public:
    using JsonReader::JsonReader;

    // Null counts as missing, as the document's checks of a member's type take it.
    bool maybeText(std::optional<std::string>& out) { return c_.null() || text(out.emplace()); }
    bool maybeBoolean(std::optional<bool>& out) { return c_.null() || boolean(out.emplace()); }

    bool input(Item& item) {
        static constexpr std::array<std::string_view, 1> names{"file_path"};
        return c_.null() || members<JsonNull::read>(names, 4, [&](int) { return maybeText(item.filePath); });
    }

    bool item(Item& item) {
        enum { iContent, iInput, iIsError, iName, iText, iType };
        // In the order of the enum above, since the number handed to the callback is the position
        // here: 2 is "is_error" and iIsError. A name added to one list alone would send values to
        // the wrong field.
        static constexpr std::array<std::string_view, 6> names{"content", "input", "is_error", "name", "text", "type"};
        return members<JsonNull::read>(names, 3, [&](int member) {
            switch (member) {
            case iContent:
                // The assignment is also the return value: the null is noted and the member counts
                // as read.
                if (c_.null()) return item.contentNull = true;
                return text(item.content.emplace());
            case iInput: return input(item);
            case iIsError: return maybeBoolean(item.isError);
            case iName: return maybeText(item.name);
            case iText: return maybeText(item.text);
            case iType: return maybeText(item.type);
            default: return false;
            }
        });
    }

    bool message(Line& line) {
        static constexpr std::array<std::string_view, 1> names{"content"};
        // A null message or content leaves line.content unset, which ends in no events, as
        // contentOf's null pointer does on the other route.
        if (c_.null()) return true;
        return members<JsonNull::read>(names, 2, [&](int) {
            if (c_.null()) return true;
            return list(line.content.emplace(), [this](Item& i) { return item(i); });
        });
    }

    bool line(Line& line) {
        enum { lIsError, lMessage, lResult, lSubtype, lCost, lType };
        // Position and enum value must match here too, as in item.
        static constexpr std::array<std::string_view, 6> names{"is_error", "message", "result", "subtype", "total_cost_usd", "type"};
        return members<JsonNull::read>(names, 1, [&](int member) {
            switch (member) {
            case lIsError: return maybeBoolean(line.isError);
            case lMessage: return message(line);
            case lResult: return maybeText(line.result);
            case lSubtype: return maybeText(line.subtype);
            case lCost: return c_.null() || real(line.cost.emplace());
            case lType: return maybeText(line.type);
            default: return false;
            }
        });
    }
};

// The counterpart of assistant, user and resultOf for a Line. The strings are moved out, so the
// Line must not be read again afterwards.
std::vector<ClaudeEvent> eventsOf(Line& line) {
    std::vector<ClaudeEvent> out;
    if (!line.type) return out;
    const std::string& t = *line.type;
    if (t == "assistant" && line.content) {
        for (Item& item : *line.content) {
            if (!item.type) continue;
            if (*item.type == "tool_use") {
                std::string path = item.filePath ? std::move(*item.filePath) : std::string();
                const std::string n = item.name.value_or(std::string());
                if (n == "Read") out.push_back(ClaudeEvent::read(std::move(path)));
                else if (n == "Write" || n == "Edit") out.push_back(ClaudeEvent::write(std::move(path)));
                else out.push_back(ClaudeEvent::other());
            } else if (*item.type == "text") {
                if (item.text) out.push_back(ClaudeEvent::said(std::move(*item.text)));
            }
        }
    } else if (t == "user" && line.content) {
        for (Item& item : *line.content) {
            if (!item.type || *item.type != "tool_result" || !item.isError.value_or(false)) continue;
            // A string is passed on as it is. Otherwise null gives "null" and a missing content
            // gives "", the same texts that user produces.
            if (item.content) out.push_back(ClaudeEvent::denied(std::move(*item.content)));
            else out.push_back(ClaudeEvent::denied(item.contentNull ? "null" : ""));
        }
    } else if (t == "result") {
        // The same precedence as in resultOf: is_error first, then subtype, then failure. With no
        // is_error, the subtype "success" gives false.
        const bool failed = line.isError ? *line.isError : line.subtype ? *line.subtype != "success" : true;
        out.push_back(ClaudeEvent::result(line.result ? std::move(*line.result) : std::string(), failed, line.cost));
    }
    return out;
}

} // namespace

std::vector<ClaudeEvent> ClaudeEvent::parse(std::string_view line) {
    // Most lines of a long run are read here: the document only for the lines the quick reader
    // leaves to it.
    if (auto direct = readJsonText<&LineReader::line>(line)) return eventsOf(*direct);
    return parseDocument(line);
}

std::vector<ClaudeEvent> ClaudeEvent::parseDocument(std::string_view line) {
    // No exceptions: most lines of a long run are read here, and a broken one is only skipped.
    // A line nested deeper than any the tool writes keeps its upper levels and loses the rest, so
    // that nothing later recurses through it (its denial's text is written out below).
    Json::parser_callback_t bounded = nullptr;
    // The callback is set only for such a line; the others are parsed without a call for each
    // value.
    if (nestsDeeperThan(line, maxJsonDepth))
        bounded = [](int depth, Json::parse_event_t, Json&) { return depth <= maxJsonDepth; };
    // The final false makes a syntax error come back as a discarded value instead of an exception,
    // which is why the next check asks is_discarded.
    const Json json = Json::parse(line.begin(), line.end(), bounded, false);
    std::vector<ClaudeEvent> out;
    if (json.is_discarded() || !json.is_object()) return out;
    const Json* type = stringMember(json, "type");
    if (!type) return out;
    const std::string& t = type->get_ref<const std::string&>();
    if (t == "assistant") {
        if (const Json* content = contentOf(json)) assistant(*content, out);
    } else if (t == "user") {
        if (const Json* content = contentOf(json)) user(*content, out);
    } else if (t == "result") {
        // A result line yields one event even when its text, cost and flags are all missing.
        out.push_back(resultOf(json));
    }
    return out;
}

} // namespace varnok
