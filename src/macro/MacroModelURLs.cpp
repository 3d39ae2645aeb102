// The program's URLs that name a macro: one that runs it and one that shows it.

#include "macro/MacroModel.h"

#include "base/L10n.h"
#include "macro/MacroRunLog.h"
#include "macro/MacroURL.h"
#include "platform/Platform.h"
#include "platform/Sound.h"

namespace varnok {

bool MacroModel::handleMacroURL(const MacroURL::Action& action) {
    using Kind = MacroURL::Action::Kind;
    switch (action.kind) {
    case Kind::run: {
        // Any web page can open a run URL: it runs only a macro it names whole.
        if (const Macro* m = MacroURL::find(action.text, macros.get(), true)) {
            if (links_.engine) links_.engine->run(*m, "URL");
            return true;
        }
        if (platform_.sound) platform_.sound->beep();
        macroFailed(L("「%@」という名前のマクロが見つかりませんでした", action.text));
        runLog().append(MacroRunEntry{runLog().now(), action.text, "", "URL", "notfound", std::nullopt,
                                      std::string("名前が見つかりません")});
        return true;
    }
    case Kind::show:
        macroRequest.set(action.text);
        owner_.shownFeature().set(Feature::macro);
        if (const Macro* m = MacroURL::find(action.text, macros.get())) {
            const Uuid id = m->id;
            draftSelection.set(std::nullopt);
            macroSelection.set(id);
        }
        return true;
    default:
        return false;
    }
}

} // namespace varnok
