// The macro trash of the model: deleting a macro with the rules and palette items that run it,
// putting it back, removing it for good, and the shared trash file, merged with other Macs' writes.

#include "macro/MacroModel.h"

#include "base/UndoManager.h"
#include "base/WeakGuard.h"
#include "keyboard/FeatureSwitch.h"
#include "palette/PaletteModel.h"
#include "remap/RulesModel.h"
#include "store/ModelFiles.h"

#include "base/L10n.h"
#include "platform/HostInfo.h"
#include "platform/Platform.h"

#include <algorithm>

namespace varnok {

namespace fs = std::filesystem;

namespace {
// The list comes in by value, so a caller can pass macroTrash.get() and the held list stays as it
// is until set. An id that is not in it gives the list back unchanged.
std::vector<TrashedMacro> withoutMacro(std::vector<TrashedMacro> list, const Uuid& id) {
    std::erase_if(list, [&](const TrashedMacro& e) { return e.id() == id; });
    return list;
}
} // namespace

// Must run before a macro is deleted, restored or the trash refreshed: those methods use
// trashFile_ without testing it for null.
void MacroModel::registerTrashFile(ModelFiles& files) {
    using List = std::vector<TrashedMacro>;
    trashFile_ = &files.add(ModelFileKind<List>{
        .fileName = MacroTrash::fileName,
        .value = &macroTrash,
        .load =
            [this](const Store& store, const fs::path& file) -> Loaded<List> {
                Loaded<TrashContent> read = MacroTrash::load(store, file, platform_.log);
                if (read.isFailed()) return Loaded<List>::failed(read.message);
                // With no file there is nothing left over to keep, so what was remembered for this
                // path goes too; otherwise the next save would still hand it to MacroTrash::save.
                if (read.isNone()) {
                    trashUnread_.erase(file);
                    return Loaded<List>::none();
                }
                // The unread part is kept per path and handed back at the next save of the same
                // file, beside the entries that did read.
                trashUnread_[file] = std::move(read.value.unread);
                // Without the switches the limit is 30 days. The purge is applied to what was
                // read, before it becomes the model's value.
                const int days = links_.switches ? links_.switches->trashDays() : 30;
                return Loaded<List>::loaded(MacroTrash::purge(std::move(read.value.entries), scheduler_.now(), days));
            },
        .save =
            [this](const Store& store, const List& v, const fs::path& file) {
                MacroTrash::save(store, v, trashUnread(file), file);
            },
        .empty = [](const List& list) { return list.empty(); },
        .name = "ゴミ箱",
        .title = "ゴミ箱",
        .readNotice = "",
        .saveFailed = "ゴミ箱を書き込めませんでした（%@）",
        // Shown only when a change cannot be written because the file did not read.
        .failedNotice = [](const std::string& message) { return L("ゴミ箱を書き込めませんでした（%@）", message); },
        .noneValue = List{},
        .merge = MacroTrash::merge,
        .quiet = true,
    });
}

std::vector<std::string> MacroModel::trashUnread(const fs::path& file) const {
    auto it = trashUnread_.find(file);
    return it == trashUnread_.end() ? std::vector<std::string>{} : it->second;
}

// The id is a copy: it stays valid even if the caller took it from the macro list that is replaced
// below.
void MacroModel::deleteMacro(Uuid id) {
    // Working copies of all three lists: take changes these, and nothing is set until it has given
    // an entry. A return before that leaves the model untouched.
    std::vector<Macro> list = macros.get().toVector();
    std::vector<RemapRule> ruleList = owner_.rulesSlice().rules.get();
    std::vector<KeyPalette> paletteList = owner_.paletteSlice().palettes.get();
    auto it = std::find_if(list.begin(), list.end(), [&](const Macro& m) { return m.id == id; });
    if (it == list.end()) return;
    // Measured before take removes the macro, so that undo can put it back in its place: the third
    // macro gives 2.
    const auto index = static_cast<std::int64_t>(it - list.begin());
    std::optional<TrashedMacro> entry =
        MacroTrash::take(id, list, ruleList, paletteList, machine(), scheduler_.now());
    if (!entry) return;
    const std::string name = entry->macro.name;

    // The flag is up only while the macros are set. The one undo registered further down covers
    // macros, rules and palettes together.
    suppressMacroUndo_ = true;
    macros.set(std::move(list));
    suppressMacroUndo_ = false;
    owner_.rulesSlice().rules.set(std::move(ruleList));
    owner_.paletteSlice().palettes.set(std::move(paletteList));

    // An older entry with the same id goes first, so the new one is the only one with that id; it
    // is put at the front.
    std::vector<TrashedMacro> trash = withoutMacro(macroTrash.get(), id);
    trash.insert(trash.begin(), std::move(*entry));
    macroTrash.set(std::move(trash));

    // Only a selection of the deleted macro moves, to the first one left or to none.
    if (macroSelection.get() == id) {
        const auto& left = macros.get();
        macroSelection.set(left.empty() ? std::nullopt : std::optional<Uuid>(left.front().id));
    }
    // restoreMacro registers deleteMacro in turn, so the two undo each other for as many rounds as
    // the user wants.
    owner_.undoManager().registerUndo(guard().wrap([this, id, index] { restoreMacro(id, index); }));
    owner_.undoManager().setActionName(L("マクロの削除"));
    // A trash that could not be written keeps its notice: the entry lives only in memory.
    if (!trashFile_->writeFailed()) owner_.noticeCell().set(Notice{L("「%@」をゴミ箱に入れました（⌘Z で戻せます）", name), false});
}

// Without a place in `at`, putBack gets none and has to choose it. An id no longer in the trash,
// say after emptying it, changes nothing.
void MacroModel::restoreMacro(const Uuid& id, std::optional<std::int64_t> at) {
    const auto& trash = macroTrash.get();
    auto found = std::find_if(trash.begin(), trash.end(), [&](const TrashedMacro& e) { return e.id() == id; });
    if (found == trash.end()) return;
    // A copy, because setting macroTrash below replaces the list that `found` points into, and the
    // name is still needed for the notice.
    const TrashedMacro entry = *found;

    std::vector<Macro> list = macros.get().toVector();
    std::vector<RemapRule> ruleList = owner_.rulesSlice().rules.get();
    std::vector<KeyPalette> paletteList = owner_.paletteSlice().palettes.get();
    MacroTrash::putBack(entry, list, ruleList, paletteList, at);
    suppressMacroUndo_ = true;
    macros.set(std::move(list));
    suppressMacroUndo_ = false;
    owner_.rulesSlice().rules.set(std::move(ruleList));
    owner_.paletteSlice().palettes.set(std::move(paletteList));
    macroTrash.set(withoutMacro(macroTrash.get(), id));

    owner_.undoManager().registerUndo(guard().wrap([this, id] { deleteMacro(id); }));
    owner_.undoManager().setActionName(L("マクロを元に戻す"));
    // During undo or redo the page stays as it is; only a direct restore closes the trash, selects
    // the macro and shows a notice.
    if (owner_.undoManager().isUndoing() || owner_.undoManager().isRedoing()) return;
    showMacroTrash.set(false);
    macroSelection.set(id);
    if (!trashFile_->writeFailed()) owner_.noticeCell().set(Notice{L("「%@」を元に戻しました", entry.macro.name), false});
}

// No undo is registered here: the entry leaves the trash, while macros, rules and palettes stay as
// they are.
void MacroModel::removeFromMacroTrash(const Uuid& id) { macroTrash.set(withoutMacro(macroTrash.get(), id)); }

void MacroModel::emptyMacroTrash() { macroTrash.set({}); }

void MacroModel::refreshMacroTrash() {
    // Reads only when the file has changed, so calling this often does not load the same content
    // again.
    if (trashFile_->changedOnDisk()) trashFile_->read(false);
}

} // namespace varnok
