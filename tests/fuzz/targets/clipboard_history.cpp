// The clipboard history file and the "clipboardSettings" value.

#include "FuzzTarget.h"
#include "base/Json.h"
#include "clipboard/ClipItem.h"
#include "clipboard/ClipboardSettings.h"

VARNOK_FUZZ_TARGET(clipboard_history) {
    using namespace varnok;
    try {
        const auto items = ClipHistoryFile::decode(input);
        // A picture's name that reads is one plain file name of the images folder.
        for (const ClipItem& item : items)
            if (item.image) FUZZ_CHECK(!item.image->empty() && item.image->find('/') == std::string::npos &&
                                       *item.image != "." && *item.image != ".." &&
                                       item.image->find('\0') == std::string::npos);
        // What reads writes, and reads back as itself ("at" passes through a change of epoch, so a
        // date far out may move by its last bit).
        const auto again = ClipHistoryFile::decode(ClipHistoryFile::encode(items));
        FUZZ_CHECK(again.size() == items.size());
        for (std::size_t i = 0; i < items.size() && i < again.size(); ++i) {
            ClipItem a = again[i];
            a.at = items[i].at;
            FUZZ_CHECK(a == items[i]);
        }
    } catch (const JsonError&) {
    }
    try {
        const auto settings = ClipboardSettings::decode(input);
        FUZZ_CHECK(ClipboardSettings::decode(settings.encode()) == settings);
    } catch (const JsonError&) {
    }
}
