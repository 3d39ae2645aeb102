/*
 * Gives a clipboard entry its title and digest, and turns the history into JSON text and back. The
 * digest is what tells a repeated copy from a new one: its prefix parts texts from pictures, and
 * sameDigest compares texts by canonical equivalence. encode and decode go through write and read
 * for each entry, which must agree on keys and on the time offset. Nothing here touches a file or
 * keeps state.
 */
#include "clipboard/ClipItem.h"

#include "base/Json.h"
#include "base/L10n.h"
#include "base/Text.h"

#include <openssl/evp.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <cstdio>

namespace varnok {

namespace {

// The line breaks that end a title's line: LF, VT, FF, CR, NEL, LINE and PARAGRAPH SEPARATOR.
bool isBreak(UChar32 c) {
    return (c >= 0x0a && c <= 0x0d) || c == 0x85 || c == 0x2028 || c == 0x2029;
}

// ICU owns the instance, so it is not deleted here.
const icu::Normalizer2* nfc() {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* n = icu::Normalizer2::getNFCInstance(status);
    return U_SUCCESS(status) ? n : nullptr;
}

// Text that is already in NFC is returned as it is. When ICU fails the input also comes back
// unchanged, and sameDigest then compares plain bytes.
std::string normalized(std::string_view s) {
    const icu::Normalizer2* n = nfc();
    if (!n) return std::string(s);
    UErrorCode status = U_ZERO_ERROR;
    if (n->isNormalizedUTF8(icu::StringPiece(s.data(), static_cast<int32_t>(s.size())), status) && U_SUCCESS(status))
        return std::string(s);
    std::string out;
    icu::StringByteSink<std::string> sink(&out);
    status = U_ZERO_ERROR;
    n->normalizeUTF8(0, icu::StringPiece(s.data(), static_cast<int32_t>(s.size())), sink, nullptr, status);
    return U_SUCCESS(status) ? out : std::string(s);
}

} // namespace

// For "\n\n  Hello \nBye" the two leading breaks move start to 2, the break at byte 10 ends the
// line, and bytes 2 to 9 are trimmed to "Hello".
std::string ClipItem::title() const {
    if (kind == Kind::image) return L("画像 %@×%@", std::to_string(width), std::to_string(height));
    const auto* p = reinterpret_cast<const uint8_t*>(text.data());
    const auto n = static_cast<int32_t>(text.size());
    int32_t start = 0, i = 0;
    while (i < n) {
        const int32_t at = i;
        UChar32 c;
        // Moves i past the whole character. Malformed bytes give a negative c, which is no break,
        // so broken UTF-8 stays part of the line.
        U8_NEXT(p, i, n, c);
        if (!isBreak(c)) continue;
        // at is where the break begins, so none of its bytes enter the title.
        if (at > start) return trimSpaces(std::string_view(text).substr(std::size_t(start), std::size_t(at - start)));
        start = i;
    }
    if (start < n) return trimSpaces(std::string_view(text).substr(std::size_t(start)));
    // Reached only when the text is empty or consists of breaks alone.
    return trimSpaces(text);
}

std::string ClipItem::imageDigest(std::string_view png) {
    unsigned char hash[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    EVP_Digest(png.data(), png.size(), hash, &len, EVP_sha256(), nullptr);
    // SHA-256 gives 32 bytes, so the digest is these two characters and 64 digits.
    std::string out = "i:";
    char hex[3];
    for (unsigned int k = 0; k < len; ++k) {
        std::snprintf(hex, sizeof hex, "%02x", hash[k]);
        out += hex;
    }
    return out;
}

bool ClipItem::isPictureName(std::string_view name) {
    if (name.empty() || name == "." || name == "..") return false;
    return name.find('/') == std::string_view::npos && name.find('\0') == std::string_view::npos;
}

bool ClipItem::sameDigest(std::string_view a, std::string_view b) {
    if (a == b) return true;
    // Canonically equal texts differ only past their common ASCII start.
    std::size_t k = 0;
    while (k < a.size() && k < b.size() && a[k] == b[k]) ++k;
    const auto ascii = [](std::string_view s) {
        for (char c : s)
            if (static_cast<unsigned char>(c) >= 0x80) return false;
        return true;
    };
    // NFC leaves ASCII as it is and never joins it to the character before, so two differing ASCII
    // rests settle the matter without normalizing: "abc" and "abd" leave "c" and "d".
    if (ascii(a.substr(k)) && ascii(b.substr(k))) return false;
    // "é" as the bytes c3 a9 and as 65 cc 81 both become c3 a9 here.
    return normalized(a) == normalized(b);
}

namespace ClipHistoryFile {

OrderedJson write(const ClipItem& item) {
    OrderedJson j = OrderedJson::object();
    j["id"] = item.id.string();
    // An entry copied at 978307260 is stored as 60, and read adds the offset back.
    j["at"] = item.at - epoch2001;
    j["kind"] = std::string(caseName(item.kind));
    j["text"] = item.text;
    // A missing picture or application name leaves its key out, and read accepts that for these
    // two keys alone.
    if (item.image) j["image"] = *item.image;
    j["width"] = item.width;
    j["height"] = item.height;
    if (item.app) j["app"] = *item.app;
    j["digest"] = item.digest;
    return j;
}

ClipItem read(const JsonValue& v) {
    v.requireObject();
    ClipItem item;
    item.id = v.required<Uuid>("id");
    item.at = v.required<double>("at") + epoch2001;
    item.kind = v.required<ClipItem::Kind>("kind");
    item.text = v.required<std::string>("text");
    item.image = v.optional<std::string>("image");
    // One PNG file of the images folder: a name that reaches elsewhere fails the entry, so that
    // pruning, deleting or putting it back never touches a file outside that folder.
    if (item.image && !ClipItem::isPictureName(*item.image))
        if (auto image = v.member("image")) image->fail("画像の名前が画像のフォルダの中の一つのファイルを指していません");
    item.width = v.required<std::int64_t>("width");
    item.height = v.required<std::int64_t>("height");
    item.app = v.optional<std::string>("app");
    item.digest = v.required<std::string>("digest");
    return item;
}

std::string encode(const std::vector<ClipItem>& items) {
    OrderedJson list = OrderedJson::array();
    for (const ClipItem& item : items) list.push_back(write(item));
    return compactJson(list);
}

std::vector<ClipItem> decode(std::string_view text) {
    const Json doc = parseJson(text);
    const JsonValue root(doc);
    root.requireArray();
    std::vector<ClipItem> out;
    out.reserve(doc.size());
    std::size_t i = 0;
    // The index labels the entry, "[0]" for the first, so that a failure can tell which one did
    // not read.
    for (const Json& element : doc) out.push_back(read(JsonValue(element, "[" + std::to_string(i++) + "]")));
    return out;
}

} // namespace ClipHistoryFile

} // namespace varnok
