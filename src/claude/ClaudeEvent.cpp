#include "claude/ClaudeEvent.h"

#include "base/Json.h"
#include "base/JsonOutline.h"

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
    return &*content;
}

const Json* stringMember(const Json& object, const char* key) {
    const auto it = object.find(key);
    return it != object.end() && it->is_string() ? &*it : nullptr;
}

void assistant(const Json& content, std::vector<ClaudeEvent>& out) {
    for (const Json& item : content) {
        const Json* type = stringMember(item, "type");
        if (!type) continue;
        const std::string& t = type->get_ref<const std::string&>();
        if (t == "tool_use") {
            std::string path;
            if (const auto input = item.find("input"); input != item.end() && input->is_object())
                if (const Json* file = stringMember(*input, "file_path")) path = file->get<std::string>();
            const Json* name = stringMember(item, "name");
            const std::string n = name ? name->get<std::string>() : std::string();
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
        if (error == item.end() || !error->is_boolean() || !error->get<bool>()) continue;
        const auto text = item.find("content");
        if (text == item.end()) out.push_back(ClaudeEvent::denied(""));
        else if (text->is_string()) out.push_back(ClaudeEvent::denied(text->get<std::string>()));
        else out.push_back(ClaudeEvent::denied(text->dump(-1, ' ', false, Json::error_handler_t::replace)));
    }
}

ClaudeEvent resultOf(const Json& line) {
    const Json* text = stringMember(line, "result");
    bool failed = true;
    if (const auto error = line.find("is_error"); error != line.end() && error->is_boolean()) failed = error->get<bool>();
    else if (const Json* subtype = stringMember(line, "subtype")) failed = *subtype != "success";
    std::optional<double> cost;
    if (const auto c = line.find("total_cost_usd"); c != line.end() && c->is_number()) cost = c->get<double>();
    return ClaudeEvent::result(text ? text->get<std::string>() : std::string(), failed, cost);
}

} // namespace

std::vector<ClaudeEvent> ClaudeEvent::parse(std::string_view line) {
    // No exceptions: most lines of a long run are read here, and a broken one is only skipped.
    // A line nested deeper than any the tool writes keeps its upper levels and loses the rest, so
    // that nothing later recurses through it (its denial's text is written out below).
    Json::parser_callback_t bounded = nullptr;
    if (nestsDeeperThan(line, maxJsonDepth))
        bounded = [](int depth, Json::parse_event_t, Json&) { return depth <= maxJsonDepth; };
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
        out.push_back(resultOf(json));
    }
    return out;
}

} // namespace varnok
