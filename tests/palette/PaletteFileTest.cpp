// The palette values and "palettes.json": summaries, validity, the counts, and the file's lenient
// reading and exact writing.

#include "base/Json.h"
#include "palette/PaletteRunner.h"
#include "palette/PalettesFile.h"
#include "remap/RemapTarget.h"
#include "support/SimulatedDesktop.h"

#include <gtest/gtest.h>

#include <fstream>

namespace varnok::testing {
namespace {

namespace fs = std::filesystem;
using Kind = PaletteItem::Kind;

// Text and targets default to empty, so a case can easily name an item that lacks what its kind
// needs, such as an open item with no targets.
PaletteItem item(Kind kind, std::string title, std::string text = {}, std::vector<std::string> targets = {}) {
    return PaletteItem::make(kind, std::move(title), std::move(text), std::move(targets));
}

TEST(PaletteValues, Summaries) {
    const std::string forty(40, 'a');
    PaletteItem noMacro = item(Kind::macro, "m");
    // Text is cut after 40 characters as a reader counts them: 41 letters become 40 and "…", but
    // 38 x's, が with a combining mark, and z are 41 code points and only 40 characters, so they
    // stay whole. A line break turns into a space. An open item shows its first target, as a host
    // or a last path part, and counts the rest: three targets give "ほか 2件". An address with a
    // leading space or no host is shown as written.
    const struct {
        PaletteItem item;
        std::string summary;
    } cases[] = {
        {item(Kind::text, "t", forty), forty},
        {item(Kind::text, "t", forty + "b"), forty + "…"},
        {item(Kind::text, "t", "一\n二"), "一 二"},
        {item(Kind::text, "t", std::string(38, 'x') + "が\u3099z"), std::string(38, 'x') + "が\u3099z"},
        {item(Kind::open, "o", {}, {"HTTPS://Example.COM/a", "~/A", "/b"}), "Example.COM ほか 2件"},
        {item(Kind::open, "o", {}, {"~/Documents"}), "Documents"},
        {item(Kind::open, "o", {}, {}), "（開くものがありません）"},
        {item(Kind::open, "o", {}, {" https://example.com"}), " https://example.com"},
        {item(Kind::open, "o", {}, {"https://user@host.jp:8080/x?q"}), "host.jp"},
        {item(Kind::open, "o", {}, {"https:///nohost"}), "https:///nohost"},
        {noMacro, "マクロ「（なし）」"},
        {item(Kind::header, "見出し"), ""},
    };
    for (const auto& c : cases) EXPECT_EQ(c.item.summary(), c.summary) << c.item.title << " " << c.item.text;

    PaletteItem named = item(Kind::macro, "m");
    named.macro = Uuid::random();
    // The installed names outlive this call and are read by summary(), so the test puts empty ones
    // back at its end; otherwise later tests would see this lookup. The lambda keeps its own copy
    // of the id.
    TargetNames::install(TargetNames{{}, [id = *named.macro](const Uuid& u) -> std::optional<std::string> {
                                         return u == id ? std::optional<std::string>("月次") : std::nullopt;
                                     }});
    EXPECT_EQ(named.summary(), "マクロ「月次」");
    TargetNames::install({});
}

TEST(PaletteValues, Validity) {
    PaletteItem withMacro = item(Kind::macro, "m");
    withMacro.macro = Uuid::random();
    // A header passes even without a title, and a single space is enough for a title or text.
    // Targets are stricter: one blank target fails the whole item, where blank means empty or made
    // of spaces or tabs. A newline does not count as blank, so {"~/A", "\n"} is valid.
    const struct {
        PaletteItem item;
        bool valid;
    } cases[] = {
        {item(Kind::header, ""), true},
        {item(Kind::text, " ", " "), true},
        {item(Kind::text, "", "x"), false},
        {item(Kind::text, "t", ""), false},
        {item(Kind::open, "o", {}, {"~/A", "  "}), false},
        {item(Kind::open, "o", {}, {"~/A", "\t"}), false},
        {item(Kind::open, "o", {}, {"~/A", "\n"}), true},
        {item(Kind::open, "o", {}, {}), false},
        {item(Kind::open, "o", {}, {""}), false},
        {item(Kind::macro, "m"), false},
        {withMacro, true},
    };
    for (const auto& c : cases) EXPECT_EQ(c.item.isValid(), c.valid) << c.item.title;
}

TEST(PaletteValues, CountAndDetail) {
    KeyPalette p = KeyPalette::make("p", {item(Kind::header, "a"), item(Kind::open, "o", {}, {"~/A"}),
                                          item(Kind::header, ""), item(Kind::macro, "m"), item(Kind::open, "p")});
    // Headers are not counted: five items less two headers give 3. With detail not set, the answer
    // follows the items, and adding a text item turns it on. Once detail is set it wins both ways,
    // over a text item when false and over an empty list when true.
    EXPECT_EQ(p.count(), 3u);
    EXPECT_FALSE(p.showsDetail());
    p.items.push_back(item(Kind::text, "t", "x"));
    EXPECT_TRUE(p.showsDetail());
    p.detail = false;
    EXPECT_FALSE(p.showsDetail());
    p.items = {};
    p.detail = true;
    EXPECT_TRUE(p.showsDetail());
}

TEST(PaletteValues, WebAddressesAndExpansion) {
    for (const char* url : {"https://a", "HTTP://A", " \thttps://a", "\u3000http://x"}) EXPECT_TRUE(PaletteRunner::isURL(url)) << url;
    for (const char* path : {"file:///tmp", "example.com", "\nhttps://a", "ftp://a", "~/https://"})
        EXPECT_FALSE(PaletteRunner::isURL(path)) << path;

    // The lookup of users is passed in, so the cases do not depend on the accounts of the machine
    // running them. No value means an unknown user, and the path then stays as it was.
    const PaletteRunner::HomeOf homes = [](std::string_view user) -> std::optional<std::string> {
        if (user == "hana") return "/home/hana";
        return std::nullopt;
    };
    // Only a tilde at the start is expanded, and variables such as $HOME are left alone. Spaces
    // and tabs around the path are trimmed first, newlines are not: "\t~\n" becomes "~\n", which
    // is no longer a lone tilde and so is not expanded.
    const struct {
        const char* path;
        const char* expanded;
    } cases[] = {
        {"~", "/h"},          {" ~/A ", "/h/A"},           {"~hana/x", "/home/hana/x"}, {"~hana", "/home/hana"},
        {"~nobody/x", "~nobody/x"}, {"/a/~/b", "/a/~/b"}, {"\t~\n", "~\n"},               {"$HOME/a", "$HOME/a"},
    };
    for (const auto& c : cases) EXPECT_EQ(PaletteRunner::expand(c.path, "/h", homes), c.expanded) << c.path;
}

// The store is built from the platform of the SimulatedDesktop base, which is ready by then
// because bases are constructed before members. The file's path is asked from the store at each
// call, after the sync mode has been set to local.
class PalettesFileTest : public ::testing::Test, public SimulatedDesktop {
public:
    PalettesFileTest() : SimulatedDesktop("palette-file"), store(platform) {
        services.defaults.set("syncMode", std::string("local"));
    }
    fs::path file() const { return palettesFile(store); }
    // Binary mode keeps the bytes exactly as given. The stream is a temporary, so it is closed at
    // the end of the statement and the next reading sees the whole text.
    void write(const std::string& text) const {
        fs::create_directories(file().parent_path());
        std::ofstream(file(), std::ios::binary) << text;
    }
    std::string read() const {
        std::ifstream in(file(), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    Store store;
};

TEST_F(PalettesFileTest, MissingFileIsNoneAndTheOlderFormReadsWithDefaults) {
    EXPECT_TRUE(loadPalettes(store, file()).isNone());
    EXPECT_EQ(palettesFile(store, SyncMode::dropbox).filename(), "palettes.json");
    EXPECT_EQ(palettesFile(store, SyncMode::local).parent_path(), store.localFolder());

    write(R"([{"name": "文章", "items": []}])");
    bool invented = false;
    const PalettesLoad first = loadPalettes(store, file(), &invented);
    ASSERT_TRUE(first.isLoaded());
    ASSERT_EQ(first.value.size(), 1u);
    EXPECT_EQ(first.value[0].name, "文章");
    EXPECT_TRUE(first.value[0].items.empty());
    EXPECT_FALSE(first.value[0].detail.has_value());
    EXPECT_TRUE(invented);
    // Every reading draws the same id from the palette's place, whoever reads.
    EXPECT_EQ(loadPalettes(store, file()).value[0].id, first.value[0].id);
    EXPECT_EQ(first.value[0].id, drawnPaletteId(0));

    savePalettes(store, first.value, file());
    const std::string text = read();
    // A detail that was never set leaves no key behind, and the keys that are written come in
    // alphabetical order.
    EXPECT_EQ(text.find("detail"), std::string::npos);
    const auto id = text.find("\"id\""), items = text.find("\"items\""), name = text.find("\"name\"");
    EXPECT_TRUE(id < items && items < name) << text;
    EXPECT_NE(text.find(first.value[0].id.string()), std::string::npos);
    // The flag starts as true here to show that a reading clears it when the file holds its ids,
    // rather than leaving the caller's value alone.
    invented = true;
    EXPECT_EQ(loadPalettes(store, file(), &invented).value, first.value);
    EXPECT_FALSE(invented);
}

TEST_F(PalettesFileTest, ItemsReadLenientlyAndWriteEveryKey) {
    const std::string id = "5c3e8d2a-1b4f-4c6d-9e7f-0a1b2c3d4e5f";
    // The null id and the null arrange are read like missing keys, the unknown "future" key is
    // passed over, and the second item has nothing but its kind. The palette has an id, but its
    // items do not, which is enough to report invented ids. The id in lower case comes back in
    // upper case.
    write(R"([{"id": ")" + id + R"(", "name": "p", "detail": false, "kmGroupUID": "G", "future": 1, "items": [
        {"id": null, "kind": "open", "title": "t", "targets": ["https:\/\/a.jp/x", "~/b"], "newWindow": true,
         "arrange": null, "macro": ")" + id + R"("},
        {"kind": "header"}]}])");
    bool invented = false;
    const PalettesLoad loaded = loadPalettes(store, file(), &invented);
    ASSERT_TRUE(loaded.isLoaded()) << loaded.message;
    EXPECT_TRUE(invented);
    const KeyPalette& p = loaded.value.at(0);
    EXPECT_EQ(p.id.string(), "5C3E8D2A-1B4F-4C6D-9E7F-0A1B2C3D4E5F");
    EXPECT_EQ(p.detail, std::optional<bool>(false));
    EXPECT_EQ(p.kmGroupUID, std::optional<std::string>("G"));
    ASSERT_EQ(p.items.size(), 2u);
    EXPECT_EQ(p.items[0].targets, (std::vector<std::string>{"https://a.jp/x", "~/b"}));
    EXPECT_TRUE(p.items[0].newWindow);
    EXPECT_FALSE(p.items[0].arrange);
    EXPECT_EQ(p.items[0].macro, p.id);
    EXPECT_EQ(p.items[1].kind, Kind::header);
    EXPECT_EQ(p.items[1].title, "");

    savePalettes(store, loaded.value, file());
    const std::string text = read();
    // Slashes are written escaped even where the file had them plain, as before the x in this
    // address.
    EXPECT_NE(text.find(R"("https:\/\/a.jp\/x")"), std::string::npos) << text;
    EXPECT_NE(text.find("\"5C3E8D2A-1B4F-4C6D-9E7F-0A1B2C3D4E5F\""), std::string::npos);
    // Item keys are written even when their value is empty or false, while an optional one that is
    // not set, such as kmMacroUID, is left out. The unknown key read earlier is not carried over.
    for (const char* key : {"\"arrange\"", "\"kind\"", "\"newWindow\"", "\"targets\"", "\"text\"", "\"title\""})
        EXPECT_NE(text.find(key), std::string::npos) << key;
    EXPECT_EQ(text.find("kmMacroUID"), std::string::npos);
    EXPECT_EQ(text.find("future"), std::string::npos);
    EXPECT_EQ(loadPalettes(store, file()).value, loaded.value);
}

TEST(PalettesText, TheDirectWriterGivesTheStoresBytes) {
    // The strings mix quotes, backslashes, slashes, control characters with and without a short
    // JSON escape, and characters of several bytes, since these are the places where two writers
    // could differ.
    PaletteItem odd = PaletteItem::make(Kind::open, "\"引用\" a\\b/c", "\b\f\n\r\t\x01\x1f\x7f é 🙂", {"https://a.jp/x", ""});
    odd.kmMacroUID = "K/1";
    odd.macro = Uuid::random();
    odd.newWindow = true;
    PaletteItem plain = PaletteItem::make(Kind::header);
    KeyPalette full = KeyPalette::make("名前", {odd, plain});
    full.detail = false;
    full.kmGroupUID = "G";
    // An empty list, a palette with an empty name and no items, and two palettes of which one has
    // its optional values set: together they cover the empty brackets, the separators and the
    // optional keys.
    const std::vector<std::vector<KeyPalette>> cases{{}, {KeyPalette::make("")}, {full, KeyPalette::make("b")}};
    for (const auto& list : cases) {
        const auto text = palettesText(list);
        ASSERT_TRUE(text);
        EXPECT_EQ(*text, Store::encode(encodePalettes(list)));
    }
    // Text that is not UTF-8 is left to the JSON library, which refuses it.
    EXPECT_FALSE(palettesText({KeyPalette::make("\xff")}));
}

TEST_F(PalettesFileTest, APresentValueOfTheWrongKindFailsTheWholeFile) {
    // A missing or null value falls back to a default, but these are present and wrong: an unknown
    // kind, a bad id, a number for a string, an object for an array, or text that breaks off. One
    // such value deep inside an item fails the load, with no partial list.
    for (const char* bad : {
             R"([{"items": [{"kind": "paste"}]}])",
             R"([{"items": [{"id": "not-a-uuid"}]}])",
             R"([{"items": [{"macro": 5}]}])",
             R"([{"name": 3}])",
             R"([{"items": {"kind": "text"}}])",
             R"([{"items": [{"targets": ["a", 1]}]}])",
             R"({"name": "p"})",
             R"([{"detail": "yes"}])",
             "[",
         }) {
        write(bad);
        const PalettesLoad result = loadPalettes(store, file());
        ASSERT_TRUE(result.isFailed()) << bad;
        EXPECT_TRUE(result.message.starts_with("パレットのファイルを読めませんでした（")) << result.message;
        EXPECT_TRUE(result.message.ends_with("）")) << result.message;
    }
}

TEST_F(PalettesFileTest, AnEmptyFileHasNotArrivedAndIsNeverOverwritten) {
    write("");
    const PalettesLoad result = loadPalettes(store, file());
    ASSERT_TRUE(result.isFailed());
    EXPECT_EQ(result.message, Store::notHereMessage("パレット"));
    // Writing over an empty file could destroy content that is still on its way, so the save
    // throws and the size stays 0.
    EXPECT_THROW(savePalettes(store, {KeyPalette::make("p")}, file()), StoreError);
    EXPECT_EQ(fs::file_size(file()), 0u);

    fs::remove(file());
    // A file that is simply missing loads as none. With its placeholder beside it, the same
    // missing file counts as not arrived: loading fails and even saving an empty list is refused.
    std::ofstream(Store::placeholder(file())) << "";
    EXPECT_TRUE(loadPalettes(store, file()).isFailed());
    EXPECT_THROW(savePalettes(store, {}, file()), StoreError);
}

} // namespace
} // namespace varnok::testing
