/*
 * Parses one rule in the compact text form into a RemapRule, throwing RuleError at the first thing
 * it cannot read. parseRule cuts the text at the first colon and space, then sectionsOf divides
 * the rest into the main part and its options. Each section is split into words and read from left
 * to right through a Cursor, with target reading both the main target and the hold target. Words
 * left over at the end of a section are an error, so a typing mistake is not silently dropped.
 */
#include "tools/scenario/RuleShorthand.h"

#include "base/Numbers.h"
#include "base/Text.h"
#include "tools/scenario/KeyNames.h"

#include <cctype>
#include <charconv>
#include <cmath>

namespace varnok::scenario {

namespace {

// Words separated by white space; a double-quoted word keeps its spaces and loses its quotes.
struct Word {
    std::string text;
    bool quoted = false;
};

// Quotes can open anywhere in a word, so text:"a b" is the single word text:a b, and "" gives an
// empty word rather than none. Inside quotes \n is a line break and any other escaped character
// stands for itself. Outside quotes a backslash is an ordinary character, which keeps it usable as
// a key name.
std::vector<Word> words(std::string_view s) {
    std::vector<Word> out;
    std::size_t i = 0;
    while (i < s.size()) {
        if (std::isspace(static_cast<unsigned char>(s[i]))) { ++i; continue; }
        Word w;
        // A quote may follow a prefix such as text: inside one word.
        while (i < s.size() && !std::isspace(static_cast<unsigned char>(s[i]))) {
            if (s[i] == '"') {
                w.quoted = true;
                ++i;
                while (i < s.size() && s[i] != '"') {
                    if (s[i] == '\\' && i + 1 < s.size()) {
                        ++i;
                        w.text += s[i] == 'n' ? '\n' : s[i];
                    } else {
                        w.text += s[i];
                    }
                    ++i;
                }
                if (i >= s.size()) throw RuleError("unclosed quote");
                ++i;
            } else {
                w.text += s[i++];
            }
        }
        out.push_back(std::move(w));
    }
    return out;
}

// Empty pieces are kept: "a,,b" gives three pieces and an empty string gives one. The pieces are
// views into s, so they are valid only as long as its characters are.
std::vector<std::string_view> split(std::string_view s, char sep) {
    std::vector<std::string_view> out;
    std::size_t start = 0;
    // The loop runs one step past the end so that the last piece is added by the same code as the
    // others.
    for (std::size_t i = 0; i <= s.size(); ++i)
        if (i == s.size() || s[i] == sep) {
            out.push_back(s.substr(start, i - start));
            start = i + 1;
        }
    return out;
}

std::int64_t key(std::string_view name) {
    if (auto c = KeyCode::forName(name)) return *c;
    throw RuleError("unknown key '" + std::string(name) + "'");
}

// Infinity and NaN parse, but no rules file can hold them.
double number(std::string_view v) {
    double d = 0;
    auto [p, ec] = std::from_chars(v.data(), v.data() + v.size(), d);
    // The whole text has to be used up, so "1.5s" and an empty string are refused instead of being
    // read in part.
    if (ec != std::errc() || p != v.data() + v.size() || !std::isfinite(d))
        throw RuleError("not a number: '" + std::string(v) + "'");
    return d;
}

// The whole part of a number, as the rule's integer fields hold it.
std::int64_t whole(std::string_view v) {
    // Going through number means fractions and exponents are accepted: "2.9" gives 2 and "1e3"
    // gives 1000. A value too large for the integer type throws.
    if (auto n = truncatedInteger<std::int64_t>(number(v))) return *n;
    throw RuleError("number out of range: '" + std::string(v) + "'");
}

std::uint32_t modifiers(std::string_view list) {
    std::uint32_t m = 0;
    // One comma anywhere makes the comma the separator, otherwise it is "+", so both "ctrl,shift"
    // and "ctrl+shift" work. Mixing them fails, because "opt+shift" is then looked up as one name.
    // An empty list fails too, as its single empty piece names no modifier.
    for (auto part : split(list, list.find(',') != std::string_view::npos ? ',' : '+')) {
        auto bit = comboModifier(part);
        if (!bit) throw RuleError("unknown modifier '" + std::string(part) + "'");
        m |= *bit;
    }
    return m;
}

// Where the key name of "KEY+MOD…" ends: at the first "+" whose prefix names a key ("kp++shift").
std::size_t keyEnd(std::string_view text) {
    // The search starts at 1 so that a leading "+" is never taken for a separator. In "kp++shift"
    // the plus at 2 is passed over, since "kp" names no key, and the one at 3 matches because
    // "kp+" does. Without a match the result is npos and the caller takes the whole text as the
    // key name.
    for (std::size_t plus = text.find('+', 1); plus != std::string_view::npos; plus = text.find('+', plus + 1))
        if (KeyCode::forName(text.substr(0, plus))) return plus;
    return std::string_view::npos;
}

KeyCombo combo(std::string_view text) {
    const auto plus = keyEnd(text);
    KeyCombo c;
    c.keyCode = static_cast<std::uint32_t>(key(text.substr(0, plus)));
    if (plus != std::string_view::npos) c.modifiers = modifiers(text.substr(plus + 1));
    return c;
}

// This list has to agree with the option chain in parseRule. A name missing here never starts a
// section, and one missing there is reported as unknown.
bool isOption(std::string_view word) {
    for (std::string_view o : {"hold", "second", "long", "only", "except", "kb", "anyside", "off"})
        if (word == o) return true;
    return false;
}

// Sections of a rule are separated by " / " before an option's name, outside quotes, so that "/"
// stays a key name everywhere ("seq / a") and quoted text keeps its slashes. No key is named like
// an option.
std::vector<std::string_view> sectionsOf(std::string_view s) {
    std::vector<std::string_view> out;
    std::size_t start = 0;
    bool quoted = false;
    // In "tapHold esc / hold mods ctrl" the separator is found at 11 and "hold" follows, so the
    // sections are "tapHold esc" and "hold mods ctrl". In "seq / a" the next word is "a", no
    // option, so the slash stays in the section as a key.
    for (std::size_t i = 0; i < s.size(); ++i) {
        // Skipping the escaped character keeps \" inside quotes from ending the quoted stretch.
        if (s[i] == '\\' && quoted) {
            ++i;
            continue;
        }
        if (s[i] == '"') quoted = !quoted;
        if (quoted || s.compare(i, 3, " / ") != 0) continue;
        std::string_view rest = s.substr(i + 3);
        if (!isOption(rest.substr(0, rest.find(' ')))) continue;
        out.push_back(s.substr(start, i - start));
        start = i + 3;
        // Together with the loop's own increment this moves past the three separator characters.
        // It happens only for a real separator, so in "hold / / second a" the first slash stays a
        // key and the second one separates.
        i += 2;
    }
    // The remainder is always added, so there is at least one section, even for empty text.
    out.push_back(s.substr(start));
    return out;
}

std::uint64_t sideBit(std::string_view name) {
    if (name == "lctrl") return SideMod::lctrl;
    if (name == "rctrl") return SideMod::rctrl;
    if (name == "lshift") return SideMod::lshift;
    if (name == "rshift") return SideMod::rshift;
    if (name == "lopt") return SideMod::lopt;
    if (name == "ropt") return SideMod::ropt;
    if (name == "lcmd") return SideMod::lcmd;
    if (name == "rcmd") return SideMod::rcmd;
    if (name == "fn") return SideMod::fn;
    if (name == "eisu") return SideMod::eisu;
    if (name == "kana") return SideMod::kana;
    throw RuleError("unknown side modifier '" + std::string(name) + "'");
}

template <class E>
E named(std::string_view name, const char* what) {
    if (auto e = caseNamed<E>(name)) return *e;
    throw RuleError(std::string("unknown ") + what + " '" + std::string(name) + "'");
}

// A reading position over a word list it does not own: the vector has to outlive the cursor and
// stay unchanged, since next returns references into it. The argument of next only names the
// missing item in the error message.
struct Cursor {
    const std::vector<Word>& w;
    std::size_t i = 0;
    bool done() const { return i >= w.size(); }
    const Word& next(const char* what) {
        if (done()) throw RuleError(std::string("missing ") + what);
        return w[i++];
    }
};

// Reads one target, chosen by its first word. Most kinds take a fixed number of words and leave
// the rest for the caller to reject, while seq and steps read to the end of the section. A first
// word that is no keyword is taken as a key with optional modifiers, such as "c+cmd".
RemapTarget target(Cursor& c) {
    const Word& head = c.next("target");
    using K = RemapTargetKind;
    auto make = [](K k) { return RemapTarget::make(k); };
    const std::string& h = head.text;
    if (h == "mods") {
        RemapTarget t = make(K::modifiers);
        t.mods = modifiers(c.next("modifiers").text);
        return t;
    }
    if (h == "seq") {
        RemapTarget t = make(K::sequence);
        while (!c.done()) t.keys.push_back(combo(c.next("key").text));
        if (t.keys.empty()) throw RuleError("seq without keys");
        return t;
    }
    if (h == "text") {
        RemapTarget t = make(K::text);
        // Takes just one word, so text with spaces has to be quoted.
        t.text = c.next("text").text;
        return t;
    }
    if (h == "steps") {
        RemapTarget t = make(K::steps);
        while (!c.done()) {
            const std::string& s = c.next("step").text;
            // Only the first colon divides kind from argument, so text:"a:b" types a:b. Without a
            // colon the whole word is the kind and the argument is empty, which makes a bare
            // "wait" fail as not a number.
            const auto colon = s.find(':');
            const std::string_view kind = std::string_view(s).substr(0, colon);
            const std::string_view arg = colon == std::string::npos ? std::string_view{} : std::string_view(s).substr(colon + 1);
            if (kind == "key") t.steps.push_back(AfterStep::make(AfterStep::Kind::key, combo(arg)));
            else if (kind == "text") t.steps.push_back(AfterStep::make(AfterStep::Kind::text, std::nullopt, std::string(arg)));
            else if (kind == "wait") t.steps.push_back(AfterStep::make(AfterStep::Kind::wait, std::nullopt, {}, number(arg)));
            else throw RuleError("unknown step '" + s + "'");
        }
        return t;
    }
    if (h == "click") {
        RemapTarget t = make(K::click);
        t.button = named<ClickButton>(c.next("button").text, "button");
        return t;
    }
    if (h == "scroll" || h == "move") {
        RemapTarget t = make(h == "scroll" ? K::scroll : K::move);
        t.direction = named<Direction>(c.next("direction").text, "direction");
        t.amount = whole(c.next("amount").text);
        return t;
    }
    if (h == "heading") {
        RemapTarget t = make(K::heading);
        t.amount = whole(c.next("level").text);
        return t;
    }
    if (h == "none") return make(K::none);
    if (h == "macroFinder") return make(K::macroFinder);
    if (h == "clipboard") return make(K::clipboard);
    if (h == "system") {
        RemapTarget t = make(K::system);
        t.system = named<SystemAction>(c.next("action").text, "system action");
        return t;
    }
    if (h == "window") {
        RemapTarget t = make(K::window);
        t.window = named<WindowAction>(c.next("window action").text, "window action");
        return t;
    }
    if (h == "present") {
        RemapTarget t = make(K::present);
        t.present = named<PresentAction>(c.next("tool").text, "presentation tool");
        return t;
    }
    if (h == "menu") {
        RemapTarget t = make(K::menu);
        // Spaces around ">" are not trimmed and become part of the item names. The pieces are
        // copied into strings, since the words they point into go away with the section.
        for (auto part : split(c.next("menu path").text, '>')) t.menu.emplace_back(part);
        return t;
    }
    if (h == "palette" || h == "macro") {
        RemapTarget t = make(h == "palette" ? K::palette : K::macro);
        auto id = Uuid::parse(c.next("id").text);
        if (!id) throw RuleError("not a UUID after " + h);
        (h == "palette" ? t.palette : t.macro) = *id;
        return t;
    }
    // Reached only after every keyword has been ruled out, so an unknown word ends up here and is
    // reported as an unknown key.
    RemapTarget t = make(K::key);
    t.key = combo(h);
    return t;
}

} // namespace

RemapRule parseRule(std::string_view text) {
    // A rule must be one the rules file can store.
    if (!isValidUtf8(text)) throw RuleError("not UTF-8 text");
    // The space is part of the separator, so "caps:esc" is refused, while the colons in steps such
    // as key:a come later and do no harm. The source before it is not trimmed, so a leading space
    // makes the key unknown.
    const auto colon = text.find(": ");
    if (colon == std::string_view::npos) throw RuleError("expected 'KEY: TRIGGER TARGET' in '" + std::string(text) + "'");
    const std::string_view source = text.substr(0, colon);
    const auto sections = sectionsOf(text.substr(colon + 2));

    // The two zeros and the press trigger are only starting values. The key code and trigger are
    // always overwritten below, while enabled stays true unless the option off appears.
    RemapRule rule = RemapRule::make(true, 0, 0, RemapTrigger::press);
    // "a+lshift+lcmd" gives the key a and the two side bits joined; keyEnd is used here as well,
    // so a key whose name contains "+" can be a source.
    const auto plus = keyEnd(source);
    rule.fromCode = static_cast<std::uint32_t>(key(source.substr(0, plus)));
    if (plus != std::string_view::npos)
        for (auto side : split(source.substr(plus + 1), '+')) rule.requiredMods |= sideBit(side);

    {
        auto w = words(sections[0]);
        Cursor c{w};
        rule.trigger = named<RemapTrigger>(c.next("trigger").text, "trigger");
        rule.target = target(c);
        // In "a: press esc x" the target ends after esc, and the remaining x is rejected here.
        if (!c.done()) throw RuleError("unexpected '" + c.next("").text + "' after the target");
    }
    // Options may come in any order. A repeated hold, second, long or kb replaces the earlier
    // value, while the application ids of only and except are added to those already there.
    for (std::size_t s = 1; s < sections.size(); ++s) {
        auto w = words(sections[s]);
        Cursor c{w};
        // A copy of the option's name, kept for the error message after the cursor has moved on.
        const std::string opt = c.next("option").text;
        if (opt == "hold") rule.holdTarget = target(c);
        else if (opt == "second") rule.secondCode = static_cast<std::uint32_t>(key(c.next("key").text));
        else if (opt == "long") rule.longPress = number(c.next("seconds").text);
        else if (opt == "only" || opt == "except") {
            rule.appScope = opt == "only" ? AppScope::only : AppScope::except;
            for (auto id : split(c.next("bundle ids").text, ',')) rule.apps.emplace_back(id);
        } else if (opt == "kb") rule.keyboardType = whole(c.next("keyboard type").text);
        else if (opt == "anyside") rule.anySide = true;
        else if (opt == "off") rule.enabled = false;
        else throw RuleError("unknown option '" + opt + "'");
        if (!c.done()) throw RuleError("unexpected '" + c.next("").text + "' after option " + opt);
    }
    return rule;
}

} // namespace varnok::scenario
