// An install folder's Info.json: any bytes give no folder name or one that is a plain path
// component, never empty, ".", "..", a leading "-", a "/" or a NUL.

#include "FuzzTarget.h"
#include "update/InstallPlace.h"

VARNOK_FUZZ_TARGET(bundle_info) {
    const auto name = varnok::UpdateInstaller::expectedFileName(input);
    if (!name) return;
    FUZZ_CHECK(!name->empty() && *name != "." && *name != ".." && name->front() != '-');
    FUZZ_CHECK(name->find('/') == std::string::npos && name->find('\0') == std::string::npos);
}
