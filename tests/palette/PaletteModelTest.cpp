// The model's palettes: the cache, the hand-over to the center, the immediate write, the pane's
// operations and the readings that follow another Mac.

#include "support/AppModelFixture.h"
#include "base/Json.h"
#include "palette/PalettesFile.h"

namespace varnok::testing {
namespace {

using Kind = PaletteItem::Kind;

class PalettesModelTest : public ModelFixture {
public:
    fs::path file() const { return localFolder() / "palettes.json"; }
    std::vector<KeyPalette> onDisk(const fs::path& f) const { return loadPalettes(*store, f).value; }
    std::vector<KeyPalette> onDisk() const { return onDisk(file()); }
    static KeyPalette palette(const std::string& name, std::vector<PaletteItem> items = {}) {
        return KeyPalette::make(name, std::move(items));
    }
    static PaletteItem text(const std::string& title) { return PaletteItem::make(Kind::text, title, title); }
    // With hold, the palette goes into holdTarget and the ordinary target stays as make() left it.
    // The deletion test needs both shapes, because the two are treated differently.
    static RemapRule paletteRule(const Uuid& id, bool hold = false) {
        RemapRule r = RemapRule::make(true, 3, 0, hold ? RemapTrigger::tapHold : RemapTrigger::press);
        RemapTarget t = RemapTarget::make(RemapTargetKind::palette);
        t.palette = id;
        if (hold) r.holdTarget = t;
        else r.target = t;
        return r;
    }
};

TEST_F(PalettesModelTest, ChangesAreCachedHandedOverAndWrittenAtOnce) {
    AppModel& m = loaded();
    ASSERT_TRUE(m.palettesFileReady());
    // Loading may already have handed lists over, so the test counts from here: one added palette
    // must cause exactly one more hand-over.
    const std::size_t handed = palettes.given.size();
    m.addPalette("文章");
    ASSERT_EQ(m.palettes->size(), 1u);
    EXPECT_EQ(m.paletteSelection.get(), m.palettes->front().id);
    EXPECT_EQ(onDisk(), m.palettes.get());
    ASSERT_EQ(palettes.given.size(), handed + 1);
    EXPECT_EQ(palettes.given.back(), m.palettes.get());
    EXPECT_EQ(decodePalettes(*services.defaults.data("palettes")).palettes, m.palettes.get());

    // The cache is the next start's list until the file is read.
    dropModel();
    // This model is made but not loaded, so its list comes from the cache in the defaults and has
    // to match the file already.
    EXPECT_EQ(make().palettes.get(), onDisk());
}

TEST_F(PalettesModelTest, TheDemoSampleStartsEmptyAndLoadHandsTheListAndTheFailureCallbackOver) {
    // The cache is filled first, so the empty list under the demo sample shows that the cache was
    // passed over, not that there was nothing to show.
    services.defaults.setData("palettes", encodePalettes({palette("cached")}).dump());
    services.env.set("VARNOK_SNAPSHOT", (root / "shot.png").string());
    services.env.set("VARNOK_SAMPLE", "demo");
    EXPECT_TRUE(make().palettes->empty());
    dropModel();
    // Only the sample variable goes, and the cached palette is back: the snapshot variable alone
    // does not empty the list.
    services.env.unset("VARNOK_SAMPLE");
    EXPECT_EQ(make().palettes->size(), 1u);
    dropModel();
    services.env.unset("VARNOK_SNAPSHOT");

    savePalettes(*store, {palette("a"), palette("b")}, file());
    AppModel& m = loaded();
    ASSERT_FALSE(palettes.given.empty());
    EXPECT_EQ(palettes.given.back(), m.palettes.get());
    EXPECT_EQ(m.paletteSelection.get(), m.palettes->front().id);
    ASSERT_TRUE(palettes.onFailure);
    // The test calls the handed-over callback as a failing palette would, and the text must come
    // out unchanged as a notice marked as failed.
    palettes.onFailure("「資料」の /x が見つかりませんでした");
    EXPECT_EQ(noticeText(), "「資料」の /x が見つかりませんでした");
    EXPECT_TRUE(noticeFailed());
}

TEST_F(PalettesModelTest, ItemsAreReplacedInPlaceAppendedDeletedAndMoved) {
    KeyPalette p = palette("p", {text("A"), text("B"), text("C")});
    savePalettes(*store, {p}, file());
    AppModel& m = loaded();
    const Uuid id = p.id;
    const auto titles = [&] {
        std::string out;
        for (const PaletteItem& i : m.palettes->front().items) out += i.title;
        return out;
    };

    PaletteItem b = p.items[1];
    b.title = "b";
    m.editingPaletteItem.set(PaletteEdit{b, id, false});
    // Items are matched by id: b keeps its id under the new title, so it replaces B in place and
    // ABC becomes AbC. Item D has a new id and is appended. Saving also closes the editor.
    m.savePaletteItem(b, id);
    EXPECT_EQ(titles(), "AbC");
    EXPECT_FALSE(m.editingPaletteItem.get());
    m.savePaletteItem(text("D"), id);
    EXPECT_EQ(titles(), "AbCD");

    // Into a palette that has gone: nothing, and the editor stays open.
    m.editingPaletteItem.set(PaletteEdit{text("E"), Uuid::random(), true});
    m.savePaletteItem(text("E"), m.editingPaletteItem.get()->palette);
    EXPECT_EQ(titles(), "AbCD");
    EXPECT_TRUE(m.editingPaletteItem.get());

    // The destination is an index in the list before the move. Taking 0 and 2 of AbCD to 4, its
    // end, leaves bD and then adds A and C in their old order, giving bDAC.
    m.movePaletteItems({0, 2}, 4, id);
    EXPECT_EQ(titles(), "bDAC");
    m.movePaletteItems({3}, 0, id);
    EXPECT_EQ(titles(), "CbDA");

    // Ids the palette does not hold still write the file and close the editor.
    fs::remove(file());
    // The file was removed just before, so onDisk() can only match the model if this call wrote it
    // again.
    m.deletePaletteItems({Uuid::random()}, id);
    EXPECT_FALSE(m.editingPaletteItem.get());
    EXPECT_EQ(onDisk(), m.palettes.get());
    m.deletePaletteItems({p.items[0].id, p.items[2].id}, id);
    EXPECT_EQ(titles(), "bD");
    EXPECT_EQ(onDisk(), m.palettes.get());
}

TEST_F(PalettesModelTest, RenameDetailAndDeletion) {
    KeyPalette a = palette("a", {PaletteItem::make(Kind::open, "o", {}, {"~/x"})});
    KeyPalette b = palette("b"), c = palette("c");
    savePalettes(*store, {a, b, c}, file());
    // Three rules: a press for a, a press for b and a hold for a. Only the press counts as a key
    // of palette a, so paletteKeys(a.id) has one entry below.
    writeRules(localFolder(), {paletteRule(a.id), paletteRule(b.id), paletteRule(a.id, true)});
    AppModel& m = loaded();

    m.renamePalette(b.id, "B");
    // Palette a holds just an open item, which would not show the detail by itself, so the true
    // below comes from this setting.
    m.setPaletteDetail(a.id, true);
    EXPECT_EQ(m.palettes.get()[1].name, "B");
    EXPECT_TRUE(m.palettes->front().showsDetail());
    m.setPaletteDetail(a.id, false);
    EXPECT_FALSE(m.palettes->front().showsDetail());
    EXPECT_EQ(onDisk(), m.palettes.get());
    EXPECT_EQ(m.paletteKeys(a.id).size(), 1u);

    // Deleting the selected palette selects the first left; its keys go, a hold target's rule stays.
    m.paletteSelection.set(a.id);
    m.deletePalette(a.id);
    EXPECT_EQ(m.paletteSelection.get(), b.id);
    // The press rule for a is gone and b's has moved up to the front. The hold rule stays and
    // still carries the id of the deleted palette, so code that reads holdTarget must cope with an
    // id that has no palette.
    ASSERT_EQ(m.rules->size(), 2u);
    EXPECT_EQ(m.rules.get()[0].target.palette, b.id);
    EXPECT_EQ(m.rules.get()[1].holdTarget.palette, a.id);
    EXPECT_EQ(rulesIn(localFolder()), m.rules.get());
    EXPECT_FALSE(m.undoManager().canUndo());

    // Deleting a palette that is not selected leaves the selection alone, and deleting the last
    // one clears it.
    m.deletePalette(c.id);
    EXPECT_EQ(m.paletteSelection.get(), b.id);
    m.deletePalette(b.id);
    EXPECT_FALSE(m.paletteSelection.get());
    EXPECT_TRUE(onDisk().empty());
}

TEST_F(PalettesModelTest, AFileWithoutIdsIsReadAndNeverWrittenBack) {
    const std::string original = R"([{"name": "p", "items": [{"kind": "text", "title": "t", "text": "x"}]}])";
    write(file(), original);
    AppModel& m = loaded();
    ASSERT_EQ(m.palettes->size(), 1u);
    // Drawing ids changes the list in memory, and a poll must not take that for a change to save:
    // the file is compared byte for byte.
    clock.advance(AppModel::pollInterval);
    EXPECT_EQ(read(file()), original);
    EXPECT_FALSE(noticeFailed());

    // The ids drawn hold across readings and starts, and another Mac (no cache) draws the same.
    const std::vector<KeyPalette> first = m.palettes.get();
    // The ids depend only on position, palette 0 and item 0 within it, which is why a start
    // without the cache arrives at the same ones.
    EXPECT_EQ(first.front().id, drawnPaletteId(0));
    EXPECT_EQ(first.front().items[0].id, drawnItemId(0, 0));
    dropModel();
    EXPECT_EQ(loaded().palettes.get(), first);
    dropModel();
    services.defaults.remove("palettes");
    services.defaults.remove("palettesSource");
    EXPECT_EQ(loaded().palettes.get(), first);
    EXPECT_EQ(read(file()), original);

    // A key made for the palette opens it; the first change of this Mac writes the ids with it.
    model->savePaletteItem(text("u"), first.front().id);
    EXPECT_EQ(onDisk().front().id, first.front().id);
    EXPECT_EQ(onDisk().front().items.size(), 2u);
}

// Another Mac writes the file while this one takes its last change in at a poll: nothing this Mac
// does after the reading may put the older content back over theirs.
TEST_F(PalettesModelTest, AnotherMacsWriteDuringThePollIsNeverLost) {
    useSharedMode();
    const fs::path shared = sharedFolder() / "palettes.json";
    write(shared, R"([{"name": "a"}])");
    AppModel& m = loaded();
    ASSERT_EQ(m.palettes->size(), 1u);

    const std::string theirs = R"([{"name": "a"}, {"name": "theirs", "items": [{"kind": "text", "title": "t", "text": "x"}]}])";
    bool wrote = false;
    // The observer runs when the poll sets the new list, so the other Mac's write lands in the
    // middle of that poll. The exchange lets only the first notification write; the list set by
    // the second poll must not trigger it again.
    const Subscription during = m.palettes.observe([&] {
        if (std::exchange(wrote, true)) return;
        writeAsOtherMac(shared, theirs);
    });
    // This change is what the first poll finds; taking it in sets off the observer above.
    writeAsOtherMac(shared, R"([{"name": "a"}, {"name": "b"}])");
    clock.advance(AppModel::pollInterval);
    ASSERT_TRUE(wrote);
    EXPECT_EQ(read(shared), theirs);
    // The next poll takes theirs in, still without writing.
    clock.advance(AppModel::pollInterval);
    ASSERT_EQ(m.palettes->size(), 2u);
    EXPECT_EQ(m.palettes->back().name, "theirs");
    EXPECT_EQ(read(shared), theirs);
}

TEST_F(PalettesModelTest, InventedIdsAreNotWrittenInTheScreenshotMode) {
    // The palette has no id, so loading has to draw one, and unchanged bytes show that it stayed
    // in memory.
    const std::string original = R"([{"name": "p"}])";
    write(file(), original);
    make().loadSample({});
    model->load();
    EXPECT_EQ(read(file()), original);
}

TEST_F(PalettesModelTest, AnOpenItemEditorHoldsOffAnotherMacsChange) {
    useSharedMode();
    const fs::path shared = sharedFolder() / "palettes.json";
    savePalettes(*store, {palette("a")}, shared);
    AppModel& m = loaded();
    m.editingPaletteItem.set(PaletteEdit{text("x"), m.palettes->front().id, true});
    const std::vector<KeyPalette> theirs{palette("theirs")};
    savePalettes(*store, theirs, shared);
    // The date is pushed ahead so that the poll sees a change even if both writes fall within the
    // same tick of the file system's clock.
    fs::last_write_time(shared, fs::last_write_time(shared) + std::chrono::seconds(10));
    clock.advance(AppModel::pollInterval);
    EXPECT_EQ(m.palettes->front().name, "a");
    // The other Mac's change was put off, not dropped: once the editor is closed, the next poll
    // takes it in and shows the notice.
    m.editingPaletteItem.set(std::nullopt);
    clock.advance(AppModel::pollInterval);
    EXPECT_EQ(m.palettes.get(), theirs);
    EXPECT_EQ(noticeText(), "ほかの Mac で変えたパレットを読み込みました");

    // The same content again: no notice, no write.
    m.notice.set(std::nullopt);
    // A later date with equal content makes the poll look at the file again. The date is compared
    // afterwards because a write by this Mac would have moved it.
    const auto date = fs::last_write_time(shared) + std::chrono::seconds(20);
    savePalettes(*store, theirs, shared);
    fs::last_write_time(shared, date);
    clock.advance(AppModel::pollInterval);
    EXPECT_FALSE(m.notice.get());
    EXPECT_EQ(fs::last_write_time(shared), date);
}

TEST_F(PalettesModelTest, AFileThatDoesNotReadStopsWritesWithTheStoresMessage) {
    write(file(), R"([{"items": [{"kind": "paste"}]}])");
    AppModel& m = loaded();
    EXPECT_FALSE(m.palettesFileReady());
    EXPECT_TRUE(noticeText().starts_with("パレットのファイルを読めませんでした（")) << noticeText();
    EXPECT_TRUE(noticeText().ends_with("）。それまで、この Mac で変えたパレットは保存しません")) << noticeText();
    EXPECT_TRUE(noticeFailed());
    // The palette is still added through the model, but the file must keep its bytes: a save here
    // would replace content that could not be read with this Mac's list.
    m.addPalette("x");
    EXPECT_EQ(read(file()), R"([{"items": [{"kind": "paste"}]}])");
}

} // namespace
} // namespace varnok::testing
