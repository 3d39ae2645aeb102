// The key palettes' slice: the cache, the hand-over to the palette center, the immediate write of
// "palettes.json" and the operations of the palette pane.

#include "palette/PaletteModel.h"
#include "base/Json.h"

#include "base/L10n.h"
#include "base/ListMove.h"
#include "keyboard/DemoSample.h"
#include "palette/PaletteLink.h"
#include "palette/PalettesFile.h"
#include "platform/Environment.h"
#include "platform/Platform.h"
#include "platform/UserDefaults.h"
#include "store/ModelFiles.h"

#include <algorithm>

namespace varnok {

namespace fs = std::filesystem;

namespace {


// The pointer leads into the given list and is good only until that list is moved, resized or
// destroyed. Null when no palette has the id.
KeyPalette* find(std::vector<KeyPalette>& list, const Uuid& id) {
    auto it = std::find_if(list.begin(), list.end(), [&](const KeyPalette& p) { return p.id == id; });
    return it == list.end() ? nullptr : &*it;
}

} // namespace

// cachedPalettes() is static and takes the platform as an argument because it runs for the first
// member, before owner_, platform_ and link_ are set.
PaletteModel::PaletteModel(Owner& owner, const platform::Platform& platform, PaletteLink* link)
    : palettes(cachedPalettes(platform), Notify::everyAssignment,
               [this](const std::vector<KeyPalette>&, const std::vector<KeyPalette>& now) { palettesChanged(now); }),
      paletteSelection(std::nullopt),
      editingPaletteItem(std::nullopt),
      palettesNote_(*platform.defaults, "palettesSource", palettesCacheKey),
      owner_(owner),
      platform_(platform),
      link_(link) {}

// Gives an empty list when the demo sample is active, when nothing is cached, and when the cache
// cannot be decoded, so a bad cache does not stop the start.
std::vector<KeyPalette> PaletteModel::cachedPalettes(const platform::Platform& platform) {
    if (platform.env && DemoSample::active(*platform.env)) return {};
    if (auto data = platform.defaults->data(palettesCacheKey)) {
        try {
            return decodePalettes(*data).palettes;
        } catch (const std::exception&) {
            // A damaged cache: the file read at loading decides.
        }
    }
    return {};
}

// Must run before palettesFileReady() is called, since that uses palettesFile_ without a check.
// The callbacks given here capture this, so the model has to outlive their use by the files.
void PaletteModel::registerPalettesFile(ModelFiles& files) {
    palettesFile_ = &files.add(ModelFileKind<std::vector<KeyPalette>>{
        .fileName = palettesFileName,
        .value = &palettes,
        .load =
            [this](const Store& store, const fs::path& file) {
                return loadPalettes(store, file);
            },
        .save = [](const Store& store, const std::vector<KeyPalette>& v, const fs::path& file) { savePalettes(store, v, file); },
        .empty = [](const std::vector<KeyPalette>& list) { return list.empty(); },
        .name = "パレット",
        .title = "パレット",
        .readNotice = "ほかの Mac で変えたパレットを読み込みました",
        .saveFailed = "パレットを保存できませんでした（%@）",
        .failedNotice = [](const std::string& message) { return message + L("。それまで、この Mac で変えたパレットは保存しません"); },
        .writeWhenMissing = true,   // the cached list becomes the first file
        // An open item editor is never overtaken by another Mac's change.
        .editing = [this] { return editingPaletteItem.get().has_value(); },
        // Ids a file lacks are drawn from their places, the same at every reading and on every Mac:
        // a file only read is never written back, so another Mac's change cannot be lost to it.
        .inStep =
            [this](const fs::path& file, std::optional<TimePoint> modified) {
                // The note vouches that the cache equals the file. Writing it after a failed cache
                // write would let a later start trust the older cached list and skip the file.
                if (owner_.keepsCacheNotes() && palettesCacheCurrent_) palettesNote_.write(file, modified);
            },
    });
}

// Runs on each assignment of the list and passes it on in turn to the cache, the palette center
// and the file. A dry run leaves the cache and its note alone, but the other two are still told.
void PaletteModel::palettesChanged(const std::vector<KeyPalette>& now) {
    if (!owner_.dryRun()) {
        // Dropped before the cache is written: if the write fails or the program stops in between,
        // no note is left claiming that cache and file agree.
        palettesNote_.drop();
        try {
            platform_.defaults->setData(palettesCacheKey, encodePalettes(now).dump());
            palettesCacheCurrent_ = true;
        } catch (const std::exception&) {
            palettesCacheCurrent_ = false;   // not cached this time; the file still is
        }
    }
    if (link_) link_->setPalettes(now);
    // Null until registerPalettesFile() has run; a change before that is cached and handed over,
    // but not passed to a file.
    if (palettesFile_) palettesFile_->changed();
}

std::vector<RemapRule> PaletteModel::paletteKeys(const Uuid& palette) const {
    std::vector<RemapRule> out;
    for (const RemapRule& r : owner_.remapRules().get())
        if (r.target.kind == RemapTargetKind::palette && r.target.palette == palette) out.push_back(r);
    return out;
}

// Like the other edits here, works on a copy and assigns it once, so the cache, the palette center
// and the file see one finished change. An existing item is replaced in its place and keeps its
// position; a new one goes to the end.
void PaletteModel::savePaletteItem(const PaletteItem& item, const Uuid& palette) {
    std::vector<KeyPalette> list = palettes.get();
    KeyPalette* p = find(list, palette);
    if (!p) return;
    auto it = std::find_if(p->items.begin(), p->items.end(), [&](const PaletteItem& i) { return i.id == item.id; });
    if (it != p->items.end()) *it = item;
    else p->items.push_back(item);
    palettes.set(std::move(list));
    editingPaletteItem.set(std::nullopt);
}

// Ids that match no item are ignored. The list is assigned even if nothing was removed, and the
// item editor is closed, so that it cannot go on editing an item that is gone.
void PaletteModel::deletePaletteItems(const std::unordered_set<Uuid>& items, const Uuid& palette) {
    std::vector<KeyPalette> list = palettes.get();
    KeyPalette* p = find(list, palette);
    if (!p) return;
    std::erase_if(p->items, [&](const PaletteItem& i) { return items.contains(i.id); });
    palettes.set(std::move(list));
    editingPaletteItem.set(std::nullopt);
}

// Leaves the item editor as it is, unlike saving and deleting, because the items keep their ids
// and only their order changes.
void PaletteModel::movePaletteItems(const std::vector<std::size_t>& from, std::size_t to, const Uuid& palette) {
    std::vector<KeyPalette> list = palettes.get();
    KeyPalette* p = find(list, palette);
    if (!p) return;
    moveOffsets(p->items, from, to);
    palettes.set(std::move(list));
}

void PaletteModel::addPalette(const std::string& name) {
    KeyPalette palette = KeyPalette::make(name);
    // Copied before the palette is moved into the list. The selection is set after the list, so
    // whoever observes it can already find the new palette.
    const Uuid id = palette.id;
    palettes.modify([&](std::vector<KeyPalette>& list) { list.push_back(std::move(palette)); });
    paletteSelection.set(id);
}

void PaletteModel::renamePalette(const Uuid& palette, const std::string& name) {
    std::vector<KeyPalette> list = palettes.get();
    KeyPalette* p = find(list, palette);
    if (!p) return;
    p->name = name;
    palettes.set(std::move(list));
}

void PaletteModel::setPaletteDetail(const Uuid& palette, bool detail) {
    std::vector<KeyPalette> list = palettes.get();
    KeyPalette* p = find(list, palette);
    if (!p) return;
    // Stores a definite choice in place of none, so from now on adding or removing text items no
    // longer changes whether the column shows.
    p->detail = detail;
    palettes.set(std::move(list));
}

// Assigns the palettes, then the rules, then the selection. The selection comes last because it is
// picked from the shortened list. An unknown id removes no palette, yet both lists are still
// assigned, and rules left pointing at that id are cleared.
void PaletteModel::deletePalette(const Uuid& palette) {
    std::vector<KeyPalette> list = palettes.get();
    std::erase_if(list, [&](const KeyPalette& p) { return p.id == palette; });
    palettes.set(std::move(list));
    Published<std::vector<RemapRule>>& rules = owner_.remapRules();
    std::vector<RemapRule> kept = rules.get();
    // The same test as in paletteKeys(), so the rules removed are the ones that function would
    // list for the palette.
    std::erase_if(kept, [&](const RemapRule& r) {
        return r.target.kind == RemapTargetKind::palette && r.target.palette == palette;
    });
    rules.set(std::move(kept));
    // Moves the selection only if it was on the deleted palette. Deleting a selected A from A, B
    // selects B; deleting the last palette leaves none.
    if (paletteSelection.get() == palette)
        paletteSelection.set(palettes.get().empty() ? std::nullopt : std::optional<Uuid>(palettes.get().front().id));
}

} // namespace varnok
