/*
 * Fills the page's links with lambdas that append to this object's own lists, so a caller can read
 * back what was asked.
 */
#include "macro/views/MacroPaneLinks.h"

#include "base/L10n.h"
#include "look/ThemeLabel.h"
#include "look/UIType.h"

namespace varnok {

MacroPaneLinks MacroPaneStandIns::links() {
    MacroPaneLinks l;
    l.trashCount = [] { return std::size_t(0); };
    l.showTrash = &showTrash;
    l.deleteMacro = [this](const Uuid& id) { deleted.push_back(id); };
    l.trashView = [](QWidget* parent) -> QWidget* {
        auto* empty = new ThemeLabel(L("ゴミ箱は空です"), UIType::body(), Theme::sub, parent);
        empty->setAlignment(Qt::AlignCenter);
        return empty;
    };
    // done is stored uncalled, so a result arrives only when the holder of runs calls it. Links
    // not set here, such as ruleSheet, stay empty.
    l.run = [this](const Macro& macro, const std::string& trigger, MacroPaneLinks::Done done) {
        runs.push_back({macro, trigger, done});
    };
    l.exportMacro = [this](const Macro& macro) { exported.push_back(macro.id); };
    l.showInFileManager = [this](const std::filesystem::path& path) { shown.push_back(path); };
    return l;
}

} // namespace varnok
