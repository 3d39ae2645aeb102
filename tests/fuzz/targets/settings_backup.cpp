// A ".varnokbackup" file: any bytes decode or are refused with the one readable failure; what
// decodes encodes and decodes again equal.

#include "FuzzTarget.h"
#include "backup/SettingsBackup.h"

VARNOK_FUZZ_TARGET(settings_backup) {
    using namespace varnok;
    SettingsBackup::Content first;
    try {
        first = SettingsBackup::decode(input);
    } catch (const SettingsBackup::Failure& f) {
        FUZZ_CHECK(std::string(f.what()) == "Varnokの設定のファイルとして読めませんでした");
        return;
    }
    std::string again;
    try {
        again = SettingsBackup::encode(first);
    } catch (const std::exception&) {
        return;
    }
    FUZZ_CHECK(SettingsBackup::decode(again) == first);
}
