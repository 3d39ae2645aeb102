#include "app/MacroFeature.h"

#include "app/Core.h"
#include "macro/MacroURL.h"

#include <memory>

namespace varnok {

namespace {

// The URLs as data: parsed here and carried out by the model, never run as anything else.
class MacroUrls final : public UrlActions {
public:
    explicit MacroUrls(Core& core) : core_(core) {}
    bool isRun(const std::string& url) override {
        const auto action = MacroURL::parse(url);
        return action && action->kind == MacroURL::Action::Kind::run;
    }
    void handle(const std::string& url) override { core_.model().handle(url); }

private:
    Core& core_;
};

struct MacroParts {
    explicit MacroParts(Core& core) : urls(core) {}
    MacroUrls urls;
};

} // namespace

FeatureMaker macroFeature() {
    FeatureMaker f;
    f.name = "macros";
    f.make = [](Core& core) {
        auto parts = std::make_shared<MacroParts>(core);
        FeaturePlug plug;
        plug.shell.urls = &parts->urls;
        plug.owner = parts;
        return plug;
    };
    return f;
}

} // namespace varnok
