/*
 * Takes URLs apart, changes them and puts them back together, comparing the text that comes out.
 * Parts stay percent-encoded as written, and decoding happens when a path or query value is asked
 * for, which is what lets an untouched URL return unchanged. Query edits and the resolving of
 * relative references are tested on top of that, and the bare percent functions come last.
 */
#include "base/Url.h"

#include <gtest/gtest.h>

namespace varnok {
namespace {

TEST(Url, TakesAReferenceApartAndRebuildsItAsWritten) {
    const auto url = Url::parse("https://user@example.com:8443/a/b%20c?type=bug&x&y=1=2#part");
    ASSERT_TRUE(url);
    EXPECT_EQ(url->scheme, "https");
    EXPECT_EQ(url->userInfo, "user");
    EXPECT_EQ(url->host, "example.com");
    EXPECT_EQ(url->port, 8443);
    EXPECT_EQ(url->path, "/a/b%20c");
    EXPECT_EQ(url->decodedPath(), "/a/b c");
    ASSERT_TRUE(url->query);
    EXPECT_EQ(url->query->size(), 3u);
    // An item splits at its first equals sign: y holds "1=2", and x, which has none, reads as an
    // empty value.
    EXPECT_EQ(url->queryValue("type"), "bug");
    EXPECT_EQ(url->queryValue("x"), "");
    EXPECT_EQ(url->queryValue("y"), "1=2");
    EXPECT_EQ(url->fragment, "part");
    EXPECT_EQ(url->text(), "https://user@example.com:8443/a/b%20c?type=bug&x&y=1=2#part");
}

TEST(Url, EncodesWhatNoUriHoldsRawAndRefusesBadParts) {
    EXPECT_EQ(Url::parse("http://h/a b/ü?q=a b#f g")->text(), "http://h/a%20b/%C3%BC?q=a%20b#f%20g");
    // A percent sign without two hex digits after it is taken as data and becomes %25.
    EXPECT_EQ(Url::parse("http://h/100%")->text(), "http://h/100%25");
    EXPECT_EQ(Url::parse("file:///tmp/x.html")->host, "");
    // Refused in turn: a port above 65535, a port with a letter, a scheme starting with a digit,
    // and an IPv6 bracket left open.
    EXPECT_FALSE(Url::parse("http://h:99999/"));
    EXPECT_FALSE(Url::parse("http://h:8a/"));
    EXPECT_FALSE(Url::parse("1http://h/"));
    EXPECT_FALSE(Url::parse("http://[::1/"));
    // The brackets remain part of the host.
    EXPECT_EQ(Url::parse("http://[::1]:80/x")->host, "[::1]");
}

TEST(Url, AddedValuesNeverPassSeparatorsRaw) {
    Url url = *Url::parse("https://example.com/contact/?type=bug");
    url.appendQueryItem("body", "a+b&c=d#e\nf 日本");
    // Raw, the ampersand would start a new item and the hash a fragment; the plus is encoded too,
    // since many form readers take it for a space.
    EXPECT_EQ(url.text(), "https://example.com/contact/?type=bug&body=a%2Bb%26c%3Dd%23e%0Af%20%E6%97%A5%E6%9C%AC");
    EXPECT_EQ(Url::parse(url.text())->queryValue("body"), "a+b&c=d#e\nf 日本");
}

TEST(Url, RemovingTheLastItemDropsTheQuery) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"https://h/p/?app=1", "https://h/p/"},
        {"https://h/p/?app=1&x=2&app=0#f", "https://h/p/?x=2#f"},
        {"https://h/p/?", "https://h/p/"},
        {"https://h/p/", "https://h/p/"},
    };
    for (const auto& c : cases) {
        Url url = *Url::parse(c.in);
        // Removes every item of that name, as the second case with two app items shows. When none
        // is left the question mark goes too, even from a URL that had a bare one.
        url.removeQueryItems("app");
        EXPECT_EQ(url.text(), c.out) << c.in;
    }
}

// The examples of RFC 3986 section 5.4.
TEST(Url, ResolvesReferencesAsTheStandardDoes) {
    // The last segment, "d;p", is dropped before a relative path is joined: "../g" gives
    // /b/c/../g, which becomes /b/g. Climbing above the root stops there, so "../../../g" is /g.
    // An empty reference keeps the base's query.
    const Url base = *Url::parse("http://a/b/c/d;p?q");
    const struct {
        const char* reference;
        const char* target;
    } cases[] = {
        {"g:h", "g:h"},           {"g", "http://a/b/c/g"},      {"./g", "http://a/b/c/g"},
        {"g/", "http://a/b/c/g/"}, {"/g", "http://a/g"},         {"//g", "http://g"},
        {"?y", "http://a/b/c/d;p?y"}, {"g?y", "http://a/b/c/g?y"}, {"#s", "http://a/b/c/d;p?q#s"},
        {"g#s", "http://a/b/c/g#s"}, {";x", "http://a/b/c/;x"},  {"", "http://a/b/c/d;p?q"},
        {".", "http://a/b/c/"},    {"./", "http://a/b/c/"},       {"..", "http://a/b/"},
        {"../g", "http://a/b/g"},  {"../..", "http://a/"},        {"../../g", "http://a/g"},
        {"../../../g", "http://a/g"}, {"/./g", "http://a/g"},     {"/../g", "http://a/g"},
        {"g.", "http://a/b/c/g."}, {"..g", "http://a/b/c/..g"},   {"./../g", "http://a/b/g"},
        {"g/./h", "http://a/b/c/g/h"}, {"g/../h", "http://a/b/c/h"}, {"g;x=1/../y", "http://a/b/c/y"},
    };
    for (const auto& c : cases) {
        const auto reference = Url::parse(c.reference);
        ASSERT_TRUE(reference) << c.reference;
        EXPECT_EQ(base.resolved(*reference).text(), c.target) << c.reference;
    }
}

TEST(Url, PercentDecodingLeavesStrayPercentSigns) {
    // The three full escapes decode to bytes, while %zz and the cut-off %4 pass through as they
    // are.
    EXPECT_EQ(percentDecoded("%E3%83%98%zz%4"), "\xE3\x83\x98%zz%4");
    EXPECT_EQ(percentEncoded("a b/~"), "a%20b%2F~");
    // The second argument lists characters to leave raw, here the slash.
    EXPECT_EQ(percentEncoded("a b/~", "/"), "a%20b/~");
}

} // namespace
} // namespace varnok
