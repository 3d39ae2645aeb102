#include "clipboard/views/ClipboardFeature.h"

#include "app/Core.h"
#include "clipboard/ClipboardHistory.h"

#include <memory>

namespace varnok::ClipboardFeature {

namespace {
struct Parts {
    std::unique_ptr<ClipboardHistory> history;
};
} // namespace

FeatureMaker maker() {
    FeatureMaker m;
    m.name = "clipboard";
    m.make = [](Core& core) {
        Engines& engines = core.engines();
        auto parts = std::make_shared<Parts>();
        Store* store = &engines.store;
        parts->history = std::make_unique<ClipboardHistory>(
            ClipboardHistory::services(core.platform(), engines.switches, [store] { return store->localFolder(); }));
        FeaturePlug plug;
        plug.model.clipboard = parts->history.get();
        plug.owner = parts;
        return plug;
    };
    return m;
}

} // namespace varnok::ClipboardFeature
