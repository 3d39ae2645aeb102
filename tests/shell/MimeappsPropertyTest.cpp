// The mimeapps.list edit over random lists (seeded, so every run sees the same ones): whatever the
// list holds (NUL and other control bytes, stray line breaks and commas, groups and keys indented,
// CR line ends), the edit keeps every other line byte for byte, leaves exactly one default of the
// scheme in [Default Applications] as the desktop's readers read it, and a second edit changes
// nothing. Where GLib, which gio reads the list with, reads the list, it reads the edit too and
// finds our entry as the scheme's default.

#include "platform/linux/DesktopIntegration.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace varnok {
namespace {

namespace DesktopIntegration = platform::DesktopIntegration;

const std::string kOurs = std::string(DesktopIntegration::schemeType) + "=" + std::string(DesktopIntegration::entryName);

std::vector<std::string> linesOf(std::string_view text) {
    std::vector<std::string> out;
    while (!text.empty()) {
        const auto nl = text.find('\n');
        out.emplace_back(text.substr(0, nl));
        text.remove_prefix(nl == std::string_view::npos ? text.size() : nl + 1);
    }
    return out;
}

// The key-file readers' view of one line, written here apart from the program's: a CR before the
// break is dropped, a NUL ends the line, leading white space is skipped.
struct ReadLine {
    enum class Kind { other, group, key } kind = Kind::other;
    std::string group;
    std::string key;
    std::string value;
};

bool space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; }

ReadLine read(std::string line) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::string whole = line;   // GLib looks past a NUL for a group's last "]"
    if (const auto nul = line.find('\0'); nul != std::string::npos) line.resize(nul);
    std::size_t i = 0;
    while (i < line.size() && space(line[i])) ++i;
    line.erase(0, i);
    whole.erase(0, i);
    ReadLine r;
    if (line.empty() || line[0] == '#') return r;
    if (line[0] == '[') {
        const auto close = line.find(']');
        if (close != std::string::npos && line.find_first_not_of(" \t", close + 1) == std::string::npos) {
            r.kind = ReadLine::Kind::group;
            // Its name runs to the whole line's last "]", a NUL ending it; a name with a bracket or a
            // control character, or none, is a group GLib refuses: named here so that none matches it.
            std::string name = whole.substr(1, whole.rfind(']') - 1);
            if (const auto nul = name.find('\0'); nul != std::string::npos) name.resize(nul);
            const bool valid = !name.empty() && std::none_of(name.begin(), name.end(), [](char c) {
                return c == '[' || c == ']' || static_cast<unsigned char>(c) < 0x20 || c == 0x7f;
            });
            r.group = valid ? name : std::string("\x01refused");
            return r;
        }
    }
    const auto eq = line.find('=');
    if (eq == std::string::npos) return r;
    r.kind = ReadLine::Kind::key;
    r.key = line.substr(0, eq);
    while (!r.key.empty() && space(r.key.back())) r.key.pop_back();
    r.value = line.substr(eq + 1);
    return r;
}

// Which lines of a list are defaults of our scheme in a [Default Applications] group.
std::vector<bool> schemeDefaults(const std::vector<std::string>& lines) {
    std::vector<bool> out;
    bool inDefaults = false;
    for (const std::string& l : lines) {
        const ReadLine r = read(l);
        if (r.kind == ReadLine::Kind::group) inDefaults = r.group == "Default Applications";
        out.push_back(inDefaults && r.kind == ReadLine::Kind::key && r.key == DesktopIntegration::schemeType);
    }
    return out;
}

// GLib's reading of a list: the scheme's default, or none when GLib refuses the list.
std::optional<std::string> glibDefault(const std::string& text, bool& readable) {
    GKeyFile* file = g_key_file_new();
    GError* error = nullptr;
    readable = g_key_file_load_from_data(file, text.data(), text.size(), G_KEY_FILE_NONE, &error);
    std::optional<std::string> out;
    if (readable) {
        const std::string key(DesktopIntegration::schemeType);
        if (gchar* v = g_key_file_get_value(file, "Default Applications", key.c_str(), nullptr)) {
            out = v;
            g_free(v);
        }
    }
    if (error) g_error_free(error);
    g_key_file_free(file);
    return out;
}

// A random list: lines drawn from what real lists hold and from what breaks readers, joined by LF,
// CRLF or a lone CR, with or without a last break.
std::string randomList(std::mt19937& rng) {
    static const std::vector<std::string> pieces = {
        "[Default Applications]", "[Added Associations]", "[Removed Associations]", " [Default Applications]\t ",
        "\t[Default Applications]", "[Default Applications]x", "[Default Applications]\v", "[Default Applications",
        "x-scheme-handler/varnok-app=old.desktop", "x-scheme-handler/varnok-app = other.desktop;",
        " \tx-scheme-handler/varnok-app\v=spaced.desktop", "x-scheme-handler/varnok-app[ja]=localised.desktop",
        "#x-scheme-handler/varnok-app=comment.desktop", "x-scheme-handler/varnok-app", "x-scheme-handler/varnok-app=",
        "text/html=firefox.desktop;", "image/png=eog.desktop;gimp.desktop;", "", " ", ",", ",,", ";", "=", "==",
        "\r", "\r\r", "#", "# a comment", "[", "]", "[]", "a=b", "\x01\x02\x7f", "\xe3\x81\x82=\xe3\x81\x84",
        "\xff\xfe", std::string("x-scheme-handler/varnok-app=nul\0after", 36), std::string("[Default Applications]\0tail", 27),
        std::string("\0", 1), "[AddTypessociatixyn]os=", "[Added Associations]=", "[Default Applications]=x",
        "[a[b]", "[a\x01b]", "[]", "x]=y", "x[ja=y", "x[ja]y=z", "x[\xe3\x81\x82]=y", "Encoding=latin1",
        "Encoding=UTF-8", "Encoding = utf-8",
    };
    std::uniform_int_distribution<std::size_t> pick(0, pieces.size() - 1), count(0, 12), way(0, 9), byte(0, 255);
    const std::size_t n = count(rng);
    std::string text;
    for (std::size_t i = 0; i < n; ++i) {
        std::string line = pieces[pick(rng)];
        if (way(rng) == 0) line += static_cast<char>(byte(rng));   // now and then a byte of anything
        text += line;
        if (i + 1 == n && way(rng) < 3) break;                    // no last break
        const std::size_t w = way(rng);
        text += w < 6 ? "\n" : w < 9 ? "\r\n" : "\r";
    }
    return text;
}

std::string shown(std::string_view s) {
    std::string out;
    for (unsigned char c : s) {
        if (c >= 0x20 && c < 0x7f && c != '\\') out += static_cast<char>(c);
        else {
            static const char hex[] = "0123456789abcdef";
            out += "\\x";
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

TEST(MimeappsProperty, EveryListComesOutWithOneDefaultAndTheRestAsItWas) {
    std::mt19937 rng(20260101);
    int glibRead = 0;
    for (int round = 0; round < 20000; ++round) {
        const std::string before = randomList(rng);
        SCOPED_TRACE(shown(before));
        const std::string after = DesktopIntegration::withSchemeDefault(before);

        // A second pass changes nothing.
        ASSERT_EQ(DesktopIntegration::withSchemeDefault(after), after);

        // Every line but the scheme's defaults comes out byte for byte, in order; what is added is
        // our line, and at the end the group (after a blank line) when the list had none.
        const std::vector<std::string> in = linesOf(before), out = linesOf(after);
        const std::vector<bool> replaced = schemeDefaults(in);
        std::vector<std::string> kept;
        for (std::size_t i = 0; i < in.size(); ++i)
            if (!replaced[i]) kept.push_back(in[i]);
        std::size_t k = 0, added = 0;
        for (const std::string& l : out) {
            // A line the readers would refuse the list over comes out as a comment.
            if (k < kept.size() && (l == kept[k] || l == "#" + kept[k])) {
                ++k;
                continue;
            }
            const std::string bare = !l.empty() && l.back() == '\r' ? l.substr(0, l.size() - 1) : l;
            ASSERT_TRUE(bare == kOurs || bare == "[Default Applications]" || bare.empty()) << shown(l);
            ++added;
        }
        ASSERT_EQ(k, kept.size());
        ASSERT_LE(added, 3u);
        ASSERT_TRUE(after.empty() || after.back() == '\n');

        // Read as the desktop's readers read it: exactly one default of the scheme, ours.
        const std::vector<bool> defaults = schemeDefaults(out);
        std::size_t count = 0;
        for (std::size_t i = 0; i < out.size(); ++i)
            if (defaults[i]) {
                ++count;
                EXPECT_EQ(read(out[i]).value, DesktopIntegration::entryName) << shown(out[i]);
            }
        ASSERT_EQ(count, 1u);

        // GLib reads every list the edit writes, and finds our default there.
        bool readableBefore = false, readableAfter = false;
        glibDefault(before, readableBefore);
        const auto got = glibDefault(after, readableAfter);
        if (readableBefore) ++glibRead;
        ASSERT_TRUE(readableAfter);
        ASSERT_EQ(got, std::optional<std::string>(std::string(DesktopIntegration::entryName)));
    }
    // The random lists include enough that GLib reads for its check to mean something.
    EXPECT_GT(glibRead, 500);
}

TEST(MimeappsProperty, GLibReadsTheOtherDefaultsAndOursWhateverStoodBefore) {
    for (const std::string& before :
         {std::string("\xff\xff\r"), std::string("[Default Applications]\ntext/html=f.desktop\n\xff\xff\r\n"),
          std::string("text/html=f.desktop\n[Default Applications]\ntext/html=f.desktop\n[Default Applications"),
          std::string("[Default Applications]\n=x\ntext/html=f.desktop\n,\n[Default Applications]x\n")}) {
        bool readable = false;
        const std::string after = DesktopIntegration::withSchemeDefault(before);
        EXPECT_EQ(glibDefault(after, readable), std::optional<std::string>(std::string(DesktopIntegration::entryName)))
            << shown(before);
        EXPECT_TRUE(readable) << shown(before);
    }
    GKeyFile* file = g_key_file_new();
    const std::string after = DesktopIntegration::withSchemeDefault("[Default Applications]\ntext/html=f.desktop\n\xff\n");
    ASSERT_TRUE(g_key_file_load_from_data(file, after.data(), after.size(), G_KEY_FILE_NONE, nullptr));
    gchar* html = g_key_file_get_value(file, "Default Applications", "text/html", nullptr);
    EXPECT_STREQ(html, "f.desktop");
    g_free(html);
    g_key_file_free(file);
}

} // namespace
} // namespace varnok

namespace varnok {
namespace {

// GLib's value of a key in the edited list; none when it is not there or GLib refuses the list.
std::optional<std::string> glibValue(const std::string& text, const char* group, const char* key) {
    GKeyFile* file = g_key_file_new();
    std::optional<std::string> out;
    if (g_key_file_load_from_data(file, text.data(), text.size(), G_KEY_FILE_NONE, nullptr))
        if (gchar* v = g_key_file_get_value(file, group, key, nullptr)) {
            out = v;
            g_free(v);
        }
    g_key_file_free(file);
    return out;
}

struct RefusedLine {
    const char* list;
};

class MimeappsRefusedLineTest : public ::testing::TestWithParam<RefusedLine> {};

// Lines the fuzzer found that GLib refuses a whole list over: a key beginning with "[" inside a
// group, a group line followed by "=", and their neighbours. The edit leaves a list GLib reads,
// with our default and the user's other defaults and associations.
TEST_P(MimeappsRefusedLineTest, GLibReadsTheEditWithOursAndTheUsersOthers) {
    const std::string before = GetParam().list;
    SCOPED_TRACE(shown(before));
    const std::string after = DesktopIntegration::withSchemeDefault(before);
    ASSERT_EQ(glibValue(after, "Default Applications", "x-scheme-handler/varnok-app"),
              std::optional<std::string>(std::string(DesktopIntegration::entryName)));
    EXPECT_EQ(glibValue(after, "Default Applications", "text/html"), std::optional<std::string>("firefox.desktop;"));
    EXPECT_EQ(glibValue(after, "Added Associations", "image/png"), std::optional<std::string>("eog.desktop;"));
    EXPECT_EQ(DesktopIntegration::withSchemeDefault(after), after);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, MimeappsRefusedLineTest,
    ::testing::Values(
        RefusedLine{"[Default Applications]\n[AddTypessociatixyn]os=\ntext/html=firefox.desktop;\n[Added Associations]\nimage/png=eog.desktop;\n"},
        RefusedLine{"[Added Associations]=\n[Default Applications]\ntext/html=firefox.desktop;\n[Added Associations]\nimage/png=eog.desktop;\n"},
        RefusedLine{"[Default Applications]\ntext/html=firefox.desktop;\n[Added Associations]=\n[Added Associations]\nimage/png=eog.desktop;\n"},
        RefusedLine{"[Default Applications]\ntext/html=firefox.desktop;\nx]=y\nx[ja=y\n[Added Associations]\nimage/png=eog.desktop;\n"},
        // A group GLib does not take: its keys belong to no group it reads, never to the one above.
        RefusedLine{"[Default Applications]\ntext/html=firefox.desktop;\n[a[b]\nx-scheme-handler/varnok-app=theirs.desktop\n[Added Associations]\nimage/png=eog.desktop;\n"},
        RefusedLine{"[Default Applications]\nEncoding=latin1\ntext/html=firefox.desktop;\n[Added Associations]\nimage/png=eog.desktop;\n"}));

} // namespace
} // namespace varnok
