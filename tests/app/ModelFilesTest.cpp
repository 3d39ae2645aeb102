// The contract every configuration file of the model keeps, stated once and run for each kind.

#include "support/AppModelFixture.h"
#include "macro/MacrosFile.h"
#include "macro/MacroTrash.h"
#include "palette/PalettesFile.h"

#include <cmath>

namespace varnok::testing {
namespace {

// What the suite needs to know of one kind: two different values, the user's way of changing it, and
// its file's reading and writing.
struct LauncherFile {
    using Value = std::vector<LaunchEntry>;
    // Joined to the local, shared or other folder by ModelFileContract, so it must be exactly the
    // name the model itself uses; otherwise the suite would write a file that the model does not
    // read.
    static constexpr const char* fileName = "entries.json";
    // Compared whole with the model's notice after a poll takes in another Mac's write, so a
    // change of wording has to be made here too.
    static constexpr const char* readNotice = "ほかの Mac で変えたランチャーの設定を読み込みました";
    // One entry here and two in b, so the two values differ in length as well as in content.
    // AMoveAsksOnlyWhenThePlaceHoldsAnotherValue depends on a and b being unequal.
    static Value a(ModelFixture& t) { return {t.entry("A")}; }
    static Value b(ModelFixture& t) { return {t.entry("B"), t.entry("C")}; }
    static const Value& value(AppModel& m) { return m.entries.get(); }
    // Must leave a value different from the loaded one and have it on disk by the time it returns,
    // since the tests read the file straight after calling it.
    static void edit(ModelFixture& t, AppModel& m) { m.upsert(t.entry("Edited")); }
    static Loaded<Value> load(const Store& s, const fs::path& f) { return s.load(f); }
    static void save(const Store& s, const Value& v, const fs::path& f) { s.save(v, f); }
};

// keyRule needs no fixture object, so the fixture parameters are unnamed here. They stay in the
// signatures because ModelFileContract calls each kind in the same way.
struct RulesFile {
    using Value = std::vector<RemapRule>;
    static constexpr const char* fileName = "remap-rules.json";
    static constexpr const char* readNotice = "ほかの Mac で変えたキーの割り当てを読み込みました";
    static Value a(ModelFixture&) { return {ModelFixture::keyRule(0, 11)}; }
    static Value b(ModelFixture&) { return {ModelFixture::keyRule(1, 12), ModelFixture::keyRule(2, 13)}; }
    static const Value& value(AppModel& m) { return m.rules.get(); }
    // The arguments 5 and 15 appear in neither a nor b, so the rule saved here cannot be mistaken
    // for one that came from a file.
    static void edit(ModelFixture&, AppModel& m) { m.saveRule(ModelFixture::keyRule(5, 15)); }
    static Loaded<Value> load(const Store& s, const fs::path& f) { return loadRules(s, f); }
    static void save(const Store& s, const Value& v, const fs::path& f) { saveRules(s, v, f); }
};

// A single settings object rather than a list. Each value starts from the defaults and changes a
// few switches, so a and b differ in move, resize and snap.
struct WindowFile {
    using Value = WindowSettings;
    static constexpr const char* fileName = WindowSettings::fileName;
    static constexpr const char* readNotice = "ほかの Mac で変えたウインドウの設定を読み込みました";
    static Value a(ModelFixture&) {
        WindowSettings w;
        w.move = true;
        return w;
    }
    static Value b(ModelFixture&) {
        WindowSettings w;
        w.resize = true;
        w.snap = false;
        return w;
    }
    static const Value& value(AppModel& m) { return m.windowSettings.get(); }
    // A toggle changes the value whatever was loaded, but two edits in a row cancel out. A test
    // that edits twice needs a read in between, as AGoodReadAfterAFailedOneResumesSaving has.
    static void edit(ModelFixture&, AppModel& m) { m.windowSettings.modify([](WindowSettings& w) { w.hover = !w.hover; }); }
    static Loaded<Value> load(const Store& s, const fs::path& f) { return WindowSettings::load(s, f); }
    static void save(const Store& s, const Value& v, const fs::path& f) { v.save(s, f); }
};

struct PresentFile {
    using Value = PresentSettings;
    static constexpr const char* fileName = PresentSettings::fileName;
    static constexpr const char* readNotice = "ほかの Mac で変えたプレゼンの設定を読み込みました";
    static Value a(ModelFixture&) {
        PresentSettings p;
        p.timer.minutes = 20;
        return p;
    }
    static Value b(ModelFixture&) {
        PresentSettings p;
        p.timer.minutes = 30;
        // Flipped from the default instead of set outright, so b differs from a here too,
        // whichever way the default goes.
        p.draw.enabled = !p.draw.enabled;
        return p;
    }
    static const Value& value(AppModel& m) { return m.presentSettings.get(); }
    // Adds one instead of setting a number, so the result differs from what was loaded: 20 becomes
    // 21 and 30 becomes 31.
    static void edit(ModelFixture&, AppModel& m) { m.presentSettings.modify([](PresentSettings& p) { p.timer.minutes += 1; }); }
    static Loaded<Value> load(const Store& s, const fs::path& f) { return PresentSettings::load(s, f); }
    static void save(const Store& s, const Value& v, const fs::path& f) { v.save(s, f); }
};

struct MacrosFile {
    using Value = std::vector<Macro>;
    static constexpr const char* fileName = "macros.json";
    static constexpr const char* readNotice = "ほかの Mac で変えたマクロを読み込みました";
    // The one step makes the round trip cover a macro's content and not just its name; the macros
    // of b have no steps.
    static Value a(ModelFixture&) { return {Macro::make("A", {MacroStep::make(MacroStep::Kind::wait)})}; }
    static Value b(ModelFixture&) { return {Macro::make("B"), Macro::make("C")}; }
    // Returned by value, unlike in the other kinds: toVector builds a temporary, and a reference
    // to it would dangle.
    static Value value(AppModel& m) { return m.macros.get().toVector(); }
    // The write follows the last change by 0.6 s.
    static void edit(ModelFixture& t, AppModel& m) {
        m.addMacro("Edited");
        // Runs the delayed save, so that edit() ends with the file written as it does for the
        // other kinds. Without it the checks that follow would read the old file.
        t.clock.advance(AppModel::macrosSaveDelay);
    }
    static Loaded<Value> load(const Store& s, const fs::path& f) { return loadMacros(s, f); }
    static void save(const Store& s, const Value& v, const fs::path& f) { saveMacros(s, v, f); }
};

struct PalettesFile {
    using Value = std::vector<KeyPalette>;
    static constexpr const char* fileName = "palettes.json";
    static constexpr const char* readNotice = "ほかの Mac で変えたパレットを読み込みました";
    // Holds one text item, so the round trip covers a palette's items as well; the palettes of b
    // are empty.
    static Value a(ModelFixture&) { return {KeyPalette::make("A", {PaletteItem::make(PaletteItem::Kind::text, "t", "x")})}; }
    static Value b(ModelFixture&) { return {KeyPalette::make("B"), KeyPalette::make("C")}; }
    static const Value& value(AppModel& m) { return m.palettes.get(); }
    static void edit(ModelFixture&, AppModel& m) { m.addPalette("Edited"); }
    static Loaded<Value> load(const Store& s, const fs::path& f) { return loadPalettes(s, f); }
    static void save(const Store& s, const Value& v, const fs::path& f) { savePalettes(s, v, f); }
};

// The shared macro trash: merged with other Macs' writes, silent when it reads, and a file that does
// not read as a list is set aside rather than left to fail.
struct TrashFile {
    using Value = std::vector<TrashedMacro>;
    static constexpr const char* fileName = "macros-trash.json";
    // Not compared for this kind, but it must exist: in AGoodReadAfterAFailedOneResumesSaving the
    // code after the early return is still compiled for the trash.
    static constexpr const char* readNotice = "";
    static constexpr bool quiet = true;
    static TrashedMacro entry(const std::string& name, double ago) {
        TrashedMacro e;
        e.macro = Macro::make(name);
        // Whole seconds, so that equality after a save and a load does not hang on a fraction. The
        // ages count back from the virtual clock's start: b holds B from 50 s before it and C from
        // 200 s before it, newest first.
        e.deletedAt = std::floor(VirtualClock::kDefaultStart - ago);
        e.machine = "Studio";
        return e;
    }
    static Value a(ModelFixture&) { return {entry("A", 100)}; }
    static Value b(ModelFixture&) { return {entry("B", 50), entry("C", 200)}; }
    static const Value& value(AppModel& m) { return m.macroTrash.get(); }
    // A macro reaches the trash by being deleted, so one is added first and then removed by its
    // id. The deletion leaves a notice of its own, which the tests have to allow for.
    static void edit(ModelFixture&, AppModel& m) {
        Macro x = Macro::make("Edited");
        m.addMacro(x);
        m.deleteMacro(x.id);
    }
    // Reduces the trash's wider content to its entries so that it compares like the other kinds.
    // Failed, loaded and absent stay three separate results, and a failure keeps its message.
    static Loaded<Value> load(const Store& s, const fs::path& f) {
        Loaded<TrashContent> r = MacroTrash::load(s, f, nullptr);
        if (r.isFailed()) return Loaded<Value>::failed(r.message);
        return r.isLoaded() ? Loaded<Value>::loaded(r.value.entries) : Loaded<Value>::none();
    }
    static void save(const Store& s, const Value& v, const fs::path& f) { MacroTrash::save(s, TrashContent{v, {}}, f); }
};

// Asks whether the kind has a member named quiet and ignores its value: declaring quiet = false
// would still make a kind quiet. Kinds that speak leave the member out.
template <class Kind>
constexpr bool quietKind = requires { Kind::quiet; };

// Binds one kind to the model fixture, so that each test is written once and runs for all the
// kinds. The base class depends on the template parameter, which is why the tests reach its
// members through this->.
template <class Kind>
class ModelFileContract : public ModelFixture {
public:
    using Value = typename Kind::Value;

    fs::path localFile() const { return localFolder() / Kind::fileName; }
    fs::path sharedFile() const { return sharedFolder() / Kind::fileName; }
    fs::path otherFolder() const { return root / "Dropbox" / "Settings"; }
    // Gives a copy, so a value kept by a test stays as it was when the model changes later. A
    // model must exist first, through make() or loaded(); edit() needs one too.
    Value value() const { return Kind::value(*model); }
    void edit() { Kind::edit(*this, *model); }
    // Reads through the store and not through the model, so it shows what was really written and
    // not what the model holds in memory.
    Loaded<Value> onDisk(const fs::path& file) const { return Kind::load(*store, file); }
    void put(const fs::path& file, const Value& v) { Kind::save(*store, v, file); }
    // Another Mac's write, with a later date.
    void putAsOtherMac(const fs::path& file, const Value& v) {
        put(file, v);
        // Two writes close together could carry the same date and look like one. Each call shifts
        // the date 10 s further than the call before, so the file stands apart from the model's
        // own last write.
        fs::last_write_time(file, fs::last_write_time(file) + std::chrono::seconds(++otherWrites * 10));
    }
    void putUnarrived(const fs::path& file) {
        // The file has to go first: an unarrived file is one whose placeholder is there while the
        // file itself is not. Removing a file that does not exist is no error.
        fs::remove(file);
        write(Store::placeholder(file), "");
    }

    // Built once per test and kept, because the builders may not give equal values on a second
    // call. The base fixture is complete by now, so it can be passed to them.
    Value a = Kind::a(*this);
    Value b = Kind::b(*this);
};

using Kinds = ::testing::Types<LauncherFile, RulesFile, WindowFile, PresentFile, MacrosFile, PalettesFile, TrashFile>;
// GoogleTest calls GetName for each type and puts the result into the test's name, where a bare
// index would otherwise stand.
class KindNames {
public:
    template <class T>
    static std::string GetName(int) {
        if constexpr (std::is_same_v<T, LauncherFile>) return "launcher";
        if constexpr (std::is_same_v<T, RulesFile>) return "rules";
        if constexpr (std::is_same_v<T, WindowFile>) return "window";
        if constexpr (std::is_same_v<T, MacrosFile>) return "macros";
        if constexpr (std::is_same_v<T, PalettesFile>) return "palettes";
        if constexpr (std::is_same_v<T, TrashFile>) return "trash";
        // The fallthrough stands for PresentFile. A kind added to Kinds without a line above would
        // be named "present" as well.
        return "present";
    }
};
TYPED_TEST_SUITE(ModelFileContract, Kinds, KindNames);

TYPED_TEST(ModelFileContract, WithoutAFileTheValueStaysAndTheFirstChangeWritesIt) {
    // Taken from a model that has been made but not yet loaded, so it is the value the model has
    // before it looks at the disk.
    const auto before = TypeParam::value(this->make());
    this->model->load();
    EXPECT_EQ(this->value(), before);
    EXPECT_FALSE(this->noticeFailed());
    this->edit();
    EXPECT_EQ(this->onDisk(this->localFile()).value, this->value());
}

TYPED_TEST(ModelFileContract, ALoadedFileGivesItsValueSilentlyAndARoundTripKeepsIt) {
    this->put(this->localFile(), this->a);
    this->loaded();
    EXPECT_EQ(this->value(), this->a);
    // The model's own file read at the start is no news to the user; the read notice belongs to
    // changes that arrive from another Mac.
    EXPECT_EQ(this->model->notice.get(), std::nullopt);

    this->edit();
    const auto edited = this->value();
    EXPECT_NE(edited, this->a);
    EXPECT_EQ(this->onDisk(this->localFile()).value, edited);
    // A second start reads back what the first one wrote, which closes the circle from file to
    // model to file to model.
    this->loaded();
    EXPECT_EQ(this->value(), edited);
}

// A damaged file and one that has not arrived both fail: the value stays and nothing is written
// over the file, also when the user changes the value.
TYPED_TEST(ModelFileContract, AFailedOrUnarrivedFileIsNeverWrittenOver) {
    for (bool unarrived : {false, true}) {
        SCOPED_TRACE(unarrived ? "not arrived" : "damaged");
        // Clears what the first pass left, including a ".damaged" copy, so that the second pass
        // meets nothing but the placeholder.
        fs::remove_all(this->localFolder());
        if (unarrived) {
            this->putUnarrived(this->localFile());
        } else {
            this->write(this->localFile(), "{ damaged");
        }
        const auto before = TypeParam::value(this->make());
        this->model->load();
        if constexpr (quietKind<TypeParam>) {
            // Nothing said; a damaged file is set aside and the list starts empty, one that has not
            // arrived blocks the first write, which says so.
            EXPECT_EQ(this->model->notice.get(), std::nullopt);
            EXPECT_EQ(this->value(), before);
            this->edit();
            if (unarrived) {
                EXPECT_TRUE(this->noticeFailed());
                EXPECT_FALSE(fs::exists(this->localFile()));
            } else {
                // The suffix is added after the whole name, so macros-trash.json becomes
                // macros-trash.json.damaged. The bytes must be the same as before, while the edit
                // went into a new file under the old name.
                EXPECT_EQ(this->read(fs::path(this->localFile().string() + ".damaged")), "{ damaged");
                EXPECT_EQ(this->onDisk(this->localFile()).value, this->value());
            }
            // The checks below expect a notice at the start and a damaged file left in place, and
            // neither holds for a quiet kind.
            continue;
        }
        EXPECT_TRUE(this->noticeFailed());
        EXPECT_EQ(this->value(), before);

        // Cleared so that the next check sees a failure caused by the edit and not the one left
        // over from loading.
        this->model->notice.set(std::nullopt);
        this->edit();
        EXPECT_TRUE(this->noticeFailed());   // the failure is shown again, not a success
        if (unarrived) {
            EXPECT_FALSE(fs::exists(this->localFile()));
        } else {
            EXPECT_EQ(this->read(this->localFile()), "{ damaged");
        }
    }
}

// The repair comes from another Mac; a change made here before the poll reads it must not hide it.
TYPED_TEST(ModelFileContract, AGoodReadAfterAFailedOneResumesSaving) {
    this->useSharedMode();
    this->write(this->sharedFile(), "{ damaged");
    this->loaded();
    this->putAsOtherMac(this->sharedFile(), this->b);
    this->edit();
    if constexpr (quietKind<TypeParam>) {
        // Set aside at the start, so the change is merged with what arrived and written at once.
        EXPECT_EQ(this->value().size(), this->b.size() + 1);
        EXPECT_EQ(this->onDisk(this->sharedFile()).value, this->value());
        return;
    }
    // Saving is still held back after the failed read, so the edit stayed in memory and the other
    // Mac's repair is intact on disk.
    EXPECT_EQ(this->onDisk(this->sharedFile()).value, this->b);
    this->clock.advance(3.0);
    // The poll takes the repaired file and drops the edit made in the meantime; the file wins
    // because that edit was made on a value that was never read from it.
    EXPECT_EQ(this->value(), this->b);
    // The outer parentheses keep the comma inside the braces from splitting the macro's arguments.
    EXPECT_EQ(this->model->notice.get(), (Notice{TypeParam::readNotice, false}));

    this->edit();
    EXPECT_NE(this->value(), this->b);
    EXPECT_EQ(this->onDisk(this->sharedFile()).value, this->value());
}

// A sync client replaces a file by removing it for a moment.
TYPED_TEST(ModelFileContract, AFileThatVanishesAfterAGoodReadKeepsTheValueAndSaysNothing) {
    this->useSharedMode();
    this->put(this->sharedFile(), this->a);
    this->loaded();
    this->model->notice.set(std::nullopt);

    fs::remove(this->sharedFile());
    this->clock.advance(3.0);
    EXPECT_EQ(this->value(), this->a);
    EXPECT_EQ(this->model->notice.get(), std::nullopt);
    // A missing file is not written back by the poll; otherwise this Mac's old value could land on
    // top of the one the sync client is about to put there.
    EXPECT_FALSE(fs::exists(this->sharedFile()));

    this->edit();
    // Unlike a failed read, a vanished file does not block saving: the next change by the user
    // creates it again.
    EXPECT_EQ(this->onDisk(this->sharedFile()).value, this->value());

    fs::remove(this->sharedFile());
    // Lets a poll find the file missing before the new one appears, so that the return is tested
    // and not a plain replacement.
    this->clock.advance(3.0);
    this->putAsOtherMac(this->sharedFile(), this->b);
    this->clock.advance(3.0);
    // Holds for the trash too: its value is exactly b, without the entry from a or the one deleted
    // above.
    EXPECT_EQ(this->value(), this->b);
    if constexpr (quietKind<TypeParam>) {
        EXPECT_FALSE(this->noticeFailed());   // what is left is the deletion's own notice
    } else {
        EXPECT_EQ(this->model->notice.get(), (Notice{TypeParam::readNotice, false}));
    }
}

TYPED_TEST(ModelFileContract, AMoveAsksOnlyWhenThePlaceHoldsAnotherValue) {
    for (bool same : {false, true}) {
        SCOPED_TRACE(same ? "the same value there" : "another value there");
        fs::remove_all(this->otherFolder());
        fs::remove_all(this->localFolder());
        // The first pass may have stored its move to the other folder; without this the second
        // pass would not start from the local folder.
        this->services.defaults.remove("syncMode");
        this->put(this->localFile(), this->a);
        this->put(this->otherFolder() / TypeParam::fileName, same ? this->a : this->b);
        AppModel& m = this->loaded();
        m.setPlace(SharedPlace::folder, this->otherFolder());
        EXPECT_EQ(m.askSyncChoice.get(), !same);
        // The question alone changes nothing on disk: the file at the new place still holds what
        // was there, whether or not the user is asked.
        EXPECT_EQ(this->onDisk(this->otherFolder() / TypeParam::fileName).value, same ? this->a : this->b);
    }
}

using DamagedDefaultsTest = ModelFixture;

// The first start has no damaged copy and must stay silent, which shows that the notice after the
// second start comes from the copy alone. The path need not exist, since only its text is looked
// for in the notice.
TEST_F(DamagedDefaultsTest, TheMainWindowSaysThatThePreferencesWereSetAside) {
    loaded();
    EXPECT_EQ(model->notice.get(), std::nullopt);

    const fs::path aside = root / "defaults" / "app.varnok.Varnok.json.damaged";
    services.defaults.setDamagedCopy(aside);
    loaded();
    EXPECT_TRUE(noticeFailed());
    EXPECT_NE(noticeText().find(aside.string()), std::string::npos) << noticeText();
    EXPECT_NE(noticeText().find("壊れていた"), std::string::npos) << noticeText();
}

} // namespace
} // namespace varnok::testing
