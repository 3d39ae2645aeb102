// The system key-mapping listing (what `hidutil property --get` prints, or its JSON form) and the
// property text `--set` reads: each reads back what its writer wrote.

#include "FuzzTarget.h"
#include "keyboard/CapsMapping.h"
#include "platform/virtual/HidKeyMapping.h"

VARNOK_FUZZ_TARGET(key_mapping) {
    using namespace varnok;
    if (const auto read = CapsMapping::parseMappings(input)) {
        FUZZ_CHECK(CapsMapping::parseMappings(CapsMapping::mappingText(*read)) == read);
        std::vector<platform::HidKeyMapping> hid;
        for (const auto& m : *read) hid.push_back({m.src, m.dst});
        FUZZ_CHECK(CapsMapping::parseMappings(platform::HidProperty::getListing(hid)) == read);
    }
    if (const auto set = platform::HidProperty::parseUserKeyMapping(input)) {
        std::vector<KeyMapping> mappings;
        for (const auto& m : *set) mappings.push_back({m.src, m.dst});
        FUZZ_CHECK(platform::HidProperty::parseUserKeyMapping(CapsMapping::mappingText(mappings)) == set);
        FUZZ_CHECK(CapsMapping::parseMappings(platform::HidProperty::getListing(set)) == mappings);
    }
}
