// The macro library's changes of the list: one macro changed in place, the switch for this Mac,
// steps through the clipboard, a macro from a file and recorded steps.

#include "macro/MacroModel.h"

#include "base/L10n.h"
#include "base/WeakGuard.h"
#include "macro/MacroFile.h"
#include "platform/BundleInfo.h"
#include "platform/HostInfo.h"
#include "platform/Platform.h"

#include <algorithm>

namespace varnok {

namespace {
MacroSeries::const_iterator findMacro(const MacroSeries& list, const Uuid& id) {
    return std::find_if(list.begin(), list.end(), [&](const Macro& m) { return m.id == id; });
}

// A file from someone else may hold shell or AppleScript steps: nothing starts by itself until the
// user has looked. A menu-bar trigger needs a click, so it stays on.
bool startsByItself(MacroTrigger::Kind kind) { return kind != MacroTrigger::Kind::menubar; }
} // namespace

void MacroModel::addMacro(Macro macro) {
    const Uuid id = macro.id;
    macros.modify([&](MacroSeries& list) { list.push_back(std::move(macro)); });
    macroSelection.set(id);
    draftSelection.set(std::nullopt);
    showMacroTrash.set(false);
}

bool MacroModel::updateMacro(const Uuid& id, const std::function<void(Macro&)>& change) {
    const std::shared_ptr<const MacroSeries> from = macros.shared();
    // Typing edits one macro again and again: where it was last is looked at first.
    std::size_t at = macroEditHint_;
    if (at >= from->size() || (*from)[at].id != id) {
        const auto found = findMacro(*from, id);
        if (found == from->end()) return false;
        at = found.index();
    }
    macroEditHint_ = at;
    // The copy shares every chunk; only the edited macro's is copied.
    MacroSeries list = *from;
    change(list.edit(at));
    // Every other macro is shared with the list held: the check for a change looks at this one
    // alone (unless the change itself set the list meanwhile).
    if (macros.shared() == from) macroEditedAt_ = at;
    macros.set(std::move(list));
    macroEditedAt_.reset();
    return true;
}

void MacroModel::toggleOffHere(const Uuid& id) {
    const std::string here = machine();
    updateMacro(id, [&](Macro& m) {
        auto& off = m.offMacs;
        if (std::find(off.begin(), off.end(), here) != off.end())
            off.erase(std::remove(off.begin(), off.end(), here), off.end());
        else
            off.push_back(here);
    });
}

void MacroModel::copySteps(const Uuid& id) {
    const auto& list = macros.get();
    auto it = findMacro(list, id);
    if (it == list.end() || it->steps.empty() || !platform_.clipboard) return;
    MacroClipboard::copy(it->steps, *platform_.clipboard, platform::kOwnBundleID);
    owner_.noticeCell().set(Notice{L("「%@」の手順 %@つをコピーしました。ほかのマクロの「編集」の「手順を貼り付け」で入れられます", it->name,
                        std::to_string(it->steps.size())),
                      false});
}

void MacroModel::pasteSteps(const Uuid& id) {
    std::optional<std::vector<MacroStep>> steps;
    if (platform_.clipboard) steps = MacroClipboard::paste(*platform_.clipboard, platform::kOwnBundleID);
    if (!steps) {
        macroFailed(L("貼り付けられる手順がありません。先に手順をコピーしてください"));
        return;
    }
    const std::size_t count = steps->size();
    const bool found = updateMacro(id, [&](Macro& m) {
        for (MacroStep& s : *steps) m.steps.push_back(std::move(s));
    });
    if (found) owner_.noticeCell().set(Notice{L("手順を %@つ、最後に足しました", std::to_string(count)), false});
}

void MacroModel::importMacroFile() {
    if (!platform_.dialogs) return;
    auto picked = MacroFile::pick(*platform_.dialogs);
    if (!picked) return;
    if (const auto* failure = std::get_if<MacroFile::Failure>(&*picked)) {
        macroFailed(failure->text);
        return;
    }
    Macro m = std::get<Macro>(std::move(*picked));
    const std::string here = machine();
    for (MacroTrigger& t : m.triggers) {
        if (t.mac.empty()) t.mac = here;
        if (startsByItself(t.kind)) t.off = true;
    }
    const auto& list = macros.get();
    if (std::any_of(list.begin(), list.end(), [&](const Macro& other) { return other.name == m.name; }))
        m.name += L("（読み込み）");
    const std::string name = m.name;
    addMacro(std::move(m));
    owner_.noticeCell().set(Notice{L("「%@」を読み込みました。動かし方は、この Mac だけで動くようにして、オフにしてあります。中身を確かめてからオンにしてください",
                        name),
                      false});
}

void MacroModel::recordSteps(const Uuid& into) {
    MacroRecorderLink* recorder = links_.recorder;
    if (!recorder) return;
    auto finish = guard().wrap([this, into](std::vector<MacroStep> steps) {
        if (steps.empty()) {
            owner_.noticeCell().set(Notice{L("記録した操作はありませんでした"), false});
            return;
        }
        const std::size_t count = steps.size();
        const bool found = updateMacro(into, [&](Macro& m) {
            for (MacroStep& s : steps) m.steps.push_back(s);
        });
        if (found) {
            macroSelection.set(into);
            owner_.noticeCell().set(Notice{L("操作を %@つの手順にして、最後に足しました。文字やキーは、入れたい欄に向けて動くかを試してください",
                                std::to_string(count)),
                              false});
            return;
        }
        addMacro(Macro::make(L("記録した操作"), std::move(steps)));
        owner_.noticeCell().set(Notice{L("記録先のマクロが見つからなかったので、「記録した操作」という新しいマクロにしました"), false});
    });
    recorder->start(std::move(finish), guard().wrap([this](const std::string& message) { macroFailed(message); }));
}

} // namespace varnok
