/*
 * Builds a made-up history in memory and writes it under the folder and file names that
 * ClipboardHistory uses. Each picture is written as soon as its entry is made and the list comes
 * last, so the list never names a picture not yet written. A write that throws leaves the files
 * before it in place.
 */
#include "clipboard/ClipboardSample.h"

#include "base/Files.h"
#include "clipboard/ClipItem.h"
#include "clipboard/ClipboardHistory.h"
#include "platform/Images.h"

#include <array>

namespace varnok::ClipboardSample {

void write(const std::filesystem::path& folder, int count, TimePoint now, const platform::Images& images) {
    static constexpr std::array<const char*, 8> texts{
        "請求書 12月分\n株式会社サンプル 御中\n合計 ¥128,000",
        "https://example.com/docs/clipboard",
        "カタカナのメモ：来週の打ち合わせは火曜 10 時から",
        "Hello World",
        "git log --oneline -5\ngit status",
        "  会議室 A（3 階）\n\n予約は 14:00〜15:30",
        "よろしくお願いいたします。",
        "SELECT name, count(*) FROM items\nGROUP BY name\nORDER BY 2 DESC;",
    };
    static constexpr std::array<const char*, 4> apps{"Editor", "Safari", "Mail", "Terminal"};
    const std::filesystem::path base = folder / ClipboardHistory::folderName;
    std::vector<ClipItem> items;
    for (int i = 0; i < count; ++i) {
        ClipItem item;
        // Entry 0 is two minutes old and each next one 4.5 hours older (entry 5: 22 h 32 min), so
        // the list is newest first without sorting.
        item.at = now - 120.0 - i * 4.5 * 3600.0;
        if (i != 2) item.app = apps[std::size_t(i) % apps.size()];
        // Entries 5, 12, 19 and so on are pictures, 240, 160 and 200 wide.
        if (i % 7 == 5) {
            platform::Picture p;
            p.width = 160 + 40 * (i % 3);
            p.height = 120;
            p.rgba.resize(std::size_t(p.width * p.height * 4));
            for (std::int64_t y = 0; y < p.height; ++y)
                for (std::int64_t x = 0; x < p.width; ++x) {
                    std::uint8_t* px = p.rgba.data() + (y * p.width + x) * 4;
                    px[0] = std::uint8_t(40 + x * 200 / p.width);
                    px[1] = std::uint8_t(80 + y);
                    // Blue falls by one per entry, so pictures of the same size, such as 5 and 26,
                    // still differ in content.
                    px[2] = std::uint8_t(180 - i);
                    px[3] = 255;
                }
            const std::string png = images.encodePng(p);
            item.kind = ClipItem::Kind::image;
            item.image = item.id.string() + ".png";
            item.width = p.width;
            item.height = p.height;
            item.digest = ClipItem::imageDigest(png);
            writeFileAtomically(base / ClipboardHistory::imageFolderName / *item.image, png, 0600);
        } else {
            item.text = texts[std::size_t(i) % texts.size()];
            // From the ninth entry on the texts come round again; the number keeps them apart, as
            // in "(8)" after the first text.
            if (i >= int(texts.size())) item.text += "\n(" + std::to_string(i) + ")";
            item.digest = ClipItem::textDigest(item.text);
        }
        items.push_back(std::move(item));
    }
    writeFileAtomically(base / ClipboardHistory::fileName, ClipHistoryFile::encode(items), 0600);
}

} // namespace varnok::ClipboardSample
