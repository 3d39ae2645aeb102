#pragma once
// The key palettes' slice of the model: the list with its cache and its file, the selection, the
// item editor's request and the palette page's operations. Palettes have no undo: the list is
// written to "palettes.json" at once when it may be. The model that owns the slice registers the
// file with the others, and lends it the rules, since a key that opens a palette is a remap rule.
//
// Main thread only.

#include "base/Published.h"
#include "base/Subscription.h"
#include "base/Uuid.h"
#include "palette/KeyPalette.h"
#include "remap/RemapRule.h"
#include "store/CacheNote.h"
#include "store/ModelFile.h"
#include "store/SliceOwner.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

namespace varnok {

class ModelFiles;
class PaletteLink;
namespace platform { struct Platform; }

class PaletteModel {
public:
    // What the slice reaches of the model that owns it; asked only once the owner is made.
    class Owner : public virtual SliceOwner {
    public:
        virtual Published<std::vector<RemapRule>>& remapRules() = 0;
        // The rule under edit in the rule editor, which the palette page opens for its keys.
        virtual Published<std::optional<RemapRule>>& ruleUnderEdit() = 0;
        // Called on every change of the macros, whose names the items that run them show.
        virtual Subscription observeMacros(std::function<void()> fn) = 0;

    protected:
        ~Owner() = default;
    };

    // Every assignment, an equal list too: cached, handed to the palette center, written to its file
    // at once when it may be. No undo.
    Published<std::vector<KeyPalette>> palettes;
    Published<std::optional<Uuid>> paletteSelection;           // every assignment, no effect
    // While set the palette pane shows the item editor, and the poll leaves the palettes file unread.
    Published<std::optional<PaletteEdit>> editingPaletteItem;  // every assignment, no effect

    bool palettesFileReady() const { return palettesFile_->ready(); }
    // The remap rules whose target opens the palette (hold targets are not looked at).
    std::vector<RemapRule> paletteKeys(const Uuid& palette) const;
    // Replaces the item of the same id or appends it, then closes the item editor; nothing (and the
    // editor stays) when no palette has the id.
    void savePaletteItem(const PaletteItem& item, const Uuid& palette);
    void deletePaletteItems(const std::unordered_set<Uuid>& items, const Uuid& palette);
    // Moves the items at the offsets in front of the one at `to`, as a list view does.
    void movePaletteItems(const std::vector<std::size_t>& from, std::size_t to, const Uuid& palette);
    void addPalette(const std::string& name);
    void renamePalette(const Uuid& palette, const std::string& name);
    void setPaletteDetail(const Uuid& palette, bool detail);
    // Removes the palette and the rules whose target opens it; the selection goes to the first left.
    void deletePalette(const Uuid& palette);

    Owner& owner() const { return owner_; }

protected:
    static constexpr const char* palettesCacheKey = "palettes";

    // platform must hold defaults; link may be null (no palette center).
    PaletteModel(Owner& owner, const platform::Platform& platform, PaletteLink* link);
    ~PaletteModel() = default;
    PaletteModel(const PaletteModel&) = delete;
    PaletteModel& operator=(const PaletteModel&) = delete;

    void registerPalettesFile(ModelFiles& files);

    ModelFile<std::vector<KeyPalette>>* palettesFile_ = nullptr;
    // The note that the cache is the file's content, so that a start reads the file only when it changed.
    CacheNote palettesNote_;

private:
    static std::vector<KeyPalette> cachedPalettes(const platform::Platform& platform);
    void palettesChanged(const std::vector<KeyPalette>& now);

    Owner& owner_;
    const platform::Platform& platform_;
    PaletteLink* link_;
    // The stored cache is the list held: it came from there at start, and every change was stored.
    bool palettesCacheCurrent_ = true;
};

} // namespace varnok
