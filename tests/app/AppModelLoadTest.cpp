#include "support/AppModelFixture.h"
#include "base/Fingerprint.h"
#include "base/Json.h"
#include "macro/MacrosFile.h"
#include "palette/PalettesFile.h"

#include <functional>
#include <map>

namespace varnok::testing {
namespace {

using LoadTest = ModelFixture;

struct FirstStartCase {
    const char* name;
    std::optional<std::vector<int>> shared;   // entries in the shared folder; none: no file
    std::optional<std::vector<int>> local;
    SyncMode mode;
};

TEST_F(LoadTest, AMacWithoutAModeJoinsASharedFolderThatHoldsEntries) {
    const FirstStartCase cases[] = {
        {"joins", std::vector<int>{1}, std::nullopt, SyncMode::dropbox},
        {"joins over an empty local list", std::vector<int>{1}, std::vector<int>{}, SyncMode::dropbox},
        {"empty shared list", std::vector<int>{}, std::nullopt, SyncMode::local},
        {"no shared file", std::nullopt, std::nullopt, SyncMode::local},
        {"local entries of its own", std::vector<int>{1}, std::vector<int>{1}, SyncMode::local},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        services.defaults.remove("syncMode");
        fs::remove_all(sharedFolder());
        fs::remove_all(localFolder());
        std::map<int, LaunchEntry> made;
        auto list = [&](const std::vector<int>& n) {
            std::vector<LaunchEntry> out;
            for (int i : n) out.push_back(made.try_emplace(i, entry("E" + std::to_string(i))).first->second);
            return out;
        };
        if (c.shared) writeEntries(sharedFolder(), list(*c.shared));
        if (c.local) writeEntries(localFolder(), list(*c.local));
        AppModel& m = loaded();
        EXPECT_EQ(m.syncMode.get(), c.mode);
        EXPECT_EQ(store->modeIsSet(), c.mode == SyncMode::dropbox);
        if (c.mode == SyncMode::dropbox) {
            EXPECT_EQ(m.entries.get(), list(*c.shared));
            EXPECT_EQ(m.currentPlace.get(), SharedPlace::iCloud);
        }
    }
}

TEST_F(LoadTest, AFileChangedOnAnotherMacIsReadWithinOnePollUnlessItIsBeingEdited) {
    useSharedMode();
    writeEntries(sharedFolder(), {entry("Mine")});
    AppModel& m = loaded();
    ASSERT_EQ(m.entries.get().size(), 1u);

    m.editing.set(m.entries.get()[0]);
    std::vector<LaunchEntry> theirs{entry("Theirs"), entry("More")};
    writeAsOtherMac(sharedFolder() / "entries.json", Store::encode(writeJson(theirs)));
    clock.advance(3.0);
    EXPECT_EQ(m.entries.get().size(), 1u);

    m.editing.set(std::nullopt);
    clock.advance(3.0);
    EXPECT_EQ(m.entries.get(), theirs);
    EXPECT_EQ(m.notice.get(), (Notice{"ほかの Mac で変えたランチャーの設定を読み込みました", false}));
}

TEST_F(LoadTest, OtherMacsSettingsAreAppliedButNeverWrittenBack) {
    useSharedMode();
    AppModel& m = loaded();
    WindowSettings theirs;
    theirs.move = true;
    const fs::path file = sharedFolder() / WindowSettings::fileName;
    writeAsOtherMac(file, Store::encode(writeJson(theirs)));
    const auto date = fs::last_write_time(file);
    clock.advance(3.0);
    EXPECT_EQ(m.windowSettings.get(), theirs);
    EXPECT_EQ(drag.configured.back(), theirs);
    EXPECT_EQ(fs::last_write_time(file), date);
    EXPECT_EQ(noticeText(), "ほかの Mac で変えたウインドウの設定を読み込みました");

    PresentSettings board;
    board.whiteboard.enabled = false;
    writeAsOtherMac(sharedFolder() / PresentSettings::fileName, Store::encode(writeJson(board)));
    clock.advance(3.0);
    EXPECT_EQ(present.live, board);
    EXPECT_EQ(noticeText(), "ほかの Mac で変えたプレゼンの設定を読み込みました");
}

TEST_F(LoadTest, InLocalModeThePollComparesNoFiles) {
    AppModel& m = loaded();
    writeAsOtherMac(localFolder() / "entries.json", Store::encode(writeJson(std::vector<LaunchEntry>{entry("X")})));
    clock.advance(9.0);
    EXPECT_TRUE(m.entries.get().empty());
}

TEST_F(LoadTest, ConflictCopiesAreShownOnceAndClearedWhenGone) {
    useSharedMode();
    writeEntries(sharedFolder(), {entry("Mine")});
    const fs::path copy = sharedFolder() / "entries (conflict 1).json";
    write(copy, "[]");
    AppModel& m = loaded();
    const std::string text = Store::conflictNotice({"entries (conflict 1).json"});
    EXPECT_EQ(m.notice.get(), (Notice{text, true}));

    m.notice.set(Notice{"something else", false});
    clock.advance(3.0);
    EXPECT_EQ(noticeText(), "something else");   // the same copies: not shown again

    m.notice.set(Notice{text, true});
    fs::remove(copy);
    clock.advance(3.0);
    EXPECT_EQ(m.notice.get(), std::nullopt);
}

// Each file that fails to read is remembered: a failed notice, and no write until a good read.
struct FailedReadCase {
    const char* name;
    const char* fileName;
    const char* kindInNotice;
    std::function<void(AppModel&)> change;
};

TEST_F(LoadTest, AFileThatFailedToReadIsNotOverwritten) {
    const FailedReadCase cases[] = {
        {"launcher", "entries.json", "ランチャー", [this](AppModel& m) { m.upsert(entry("New")); }},
        {"window", WindowSettings::fileName, "ウインドウ",
         [](AppModel& m) { m.windowSettings.modify([](WindowSettings& w) { w.move = !w.move; }); }},
        {"present", PresentSettings::fileName, "プレゼン",
         [](AppModel& m) { m.presentSettings.modify([](PresentSettings& p) { p.timer.minutes += 1; }); }},
    };
    for (const auto& c : cases) {
        for (bool placeholder : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (placeholder ? " placeholder" : " damaged"));
            fs::remove_all(localFolder());
            const fs::path file = localFolder() / c.fileName;
            if (placeholder) {
                write(Store::placeholder(file), "");
            } else {
                write(file, "{ damaged");
            }
            AppModel& m = loaded();
            EXPECT_TRUE(noticeFailed());
            EXPECT_NE(noticeText().find(std::string("この Mac で変えた") + c.kindInNotice + "の設定はファイルに保存しません"),
                      std::string::npos)
                << noticeText();
            m.notice.set(std::nullopt);
            c.change(m);
            EXPECT_TRUE(noticeFailed());
            if (placeholder) {
                EXPECT_FALSE(fs::exists(file));
            } else {
                EXPECT_EQ(read(file), "{ damaged");
            }
            m.undoManager().undo();
            if (!placeholder) {
                EXPECT_EQ(read(file), "{ damaged");
            }
        }
    }
}

TEST_F(LoadTest, ALauncherFileReadAgainAfterItsRepairSavesAgain) {
    useSharedMode();
    const fs::path file = sharedFolder() / "entries.json";
    write(file, "{ damaged");
    AppModel& m = loaded();
    EXPECT_TRUE(m.loadError.get());
    EXPECT_FALSE(m.entriesFileReady());
    writeAsOtherMac(file, Store::encode(writeJson(std::vector<LaunchEntry>{entry("Fixed")})));
    clock.advance(3.0);
    EXPECT_EQ(m.loadError.get(), std::nullopt);
    m.upsert(entry("Added"));
    EXPECT_EQ(entriesIn(sharedFolder()).size(), 2u);
}

TEST_F(LoadTest, StartUpAppliesWindowAndPresentSettingsOnce) {
    loaded();
    EXPECT_EQ(drag.configured.size(), 1u);
    EXPECT_EQ(present.applied, 1);
    EXPECT_EQ(present.live, PresentSettings{});
}

} // namespace
} // namespace varnok::testing

namespace varnok::testing {
namespace {

// What a start does with a list whose cache was noted as its file's content: the file is read only
// when it changed since, or when the cache changed behind the note. A file whose bytes changed under
// the same time shows that an unchanged one is not read at all.
template <class T, class List = std::vector<T>>
struct CachedKind {
    const char* name;
    const char* fileName;
    const char* cacheKey;
    Published<List> AppModel::*list;
    std::function<void(const Store&, const std::vector<T>&, const fs::path&)> save;
    std::function<std::string(const std::vector<T>&)> cache;
    std::vector<T> mine, other;
};

template <class T, class List = std::vector<T>>
void checkCachedStarts(ModelFixture& f, const CachedKind<T, List>& kind) {
    SCOPED_TRACE(kind.name);
    const fs::path file = f.localFolder() / kind.fileName;
    auto later = [&file] { fs::last_write_time(file, fs::last_write_time(file) + std::chrono::seconds(10)); };
    struct Case {
        const char* name;
        std::function<void()> between;
        const std::vector<T>* expect;
    };
    const std::vector<Case> cases = {
        {"unchanged", [] {}, &kind.mine},
        {"the bytes changed under the same time",
         [&] {
             const auto at = fs::last_write_time(file);
             kind.save(*f.store, kind.other, file);
             fs::last_write_time(file, at);
         },
         &kind.mine},
        {"the file changed since",
         [&] {
             kind.save(*f.store, kind.other, file);
             later();
         },
         &kind.other},
        {"the cache changed behind the note", [&] { f.services.defaults.setData(kind.cacheKey, kind.cache(kind.other)); },
         &kind.mine},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(f.localFolder());
        f.services.defaults.remove(kind.cacheKey);
        kind.save(*f.store, kind.mine, file);
        EXPECT_EQ((f.loaded().*kind.list).get(), kind.mine);
        f.dropModel();
        c.between();
        AppModel& m = f.loaded();
        EXPECT_EQ((m.*kind.list).get(), *c.expect);
        f.dropModel();
    }
}

using CachedStartTest = ModelFixture;

TEST_F(CachedStartTest, AStartReadsAListsFileOnlyWhenTheCacheIsNotItsContent) {
    checkCachedStarts<Macro, MacroSeries>(
        *this, {"macros", "macros.json", "macros", &AppModel::macros,
                [](const Store& s, const std::vector<Macro>& v, const fs::path& p) { saveMacros(s, v, p); },
                [](const std::vector<Macro>& v) { return writeJson(v).dump(); },
                {Macro::make("mine", {MacroStep::make(MacroStep::Kind::wait)})}, {Macro::make("other")}});
    checkCachedStarts<KeyPalette>(
        *this, {"palettes", "palettes.json", "palettes", &AppModel::palettes,
                [](const Store& s, const std::vector<KeyPalette>& v, const fs::path& p) { savePalettes(s, v, p); },
                [](const std::vector<KeyPalette>& v) { return encodePalettes(v).dump(); },
                {KeyPalette::make("mine")}, {KeyPalette::make("other"), KeyPalette::make("second")}});
}

// An edit changes the cache, so the note goes until the next write names the file again.
TEST_F(CachedStartTest, AnEditDropsTheNoteUntilTheNextWrite) {
    saveMacros(*store, {Macro::make("first")}, localFolder() / "macros.json");
    AppModel& m = loaded();
    clock.runPending();   // the cache's queue stores the list read, and the note follows it
    ASSERT_TRUE(services.defaults.has("macrosSource"));
    m.macros.modify([](MacroSeries& l) { l.at(0).name = "edited"; });
    EXPECT_FALSE(services.defaults.has("macrosSource"));   // the cache changed: the note went
    m.persistMacros();
    EXPECT_TRUE(services.defaults.has("macrosSource"));
}

// The start does not wait for the cache of the list it read: the note follows the cache's queue,
// never names a cache that an edit overtook, and is still written by a model that goes first.
TEST_F(CachedStartTest, TheNoteOfAStartThatReadTheFileFollowsTheStoredCache) {
    const fs::path file = localFolder() / "macros.json";
    saveMacros(*store, {Macro::make("first")}, file);
    struct Case {
        const char* name;
        std::function<void(AppModel&)> after;
        bool noted;
        std::vector<std::string> cached;   // the names the stored cache holds
    };
    const std::vector<Case> cases = {
        {"the queue ran", [this](AppModel&) { clock.runPending(); }, true, {"first"}},
        {"the model went before the queue", [this](AppModel&) { dropModel(); }, true, {"first"}},
        {"an edit came before the queue",
         [this](AppModel& m) {
             m.macros.modify([](MacroSeries& l) { l.edit(0).name = "edited"; });
             clock.runPending();
         },
         false, {"edited"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        services.defaults.remove("macros");
        services.defaults.remove("macrosSource");
        AppModel& m = loaded();
        EXPECT_FALSE(services.defaults.has("macrosSource"));   // the load itself encoded nothing
        c.after(m);
        EXPECT_EQ(services.defaults.has("macrosSource"), c.noted);
        std::vector<std::string> names;
        if (auto data = services.defaults.data("macros"))
            for (const Macro& macro : decodeMacros(*data)) names.push_back(macro.name);
        EXPECT_EQ(names, c.cached);
        dropModel();
        fs::remove(file);
        saveMacros(*store, {Macro::make("first")}, file);
    }
}

// A quit waits for no cache: one not yet stored goes with its note and the older cache it would
// have replaced, and the next start reads the file and makes it, as a start without caches does.
TEST_F(CachedStartTest, ACacheLeftUnfinishedAtAQuitIsMadeAtTheNextStart) {
    const fs::path file = localFolder() / "macros.json";
    saveMacros(*store, {Macro::make("first")}, file);
    struct Case {
        const char* name;
        bool staleCache;   // a cache of another list stored beforehand, without a note
        bool edited;       // an edit before the quit, which the quit writes to the file
    };
    const std::vector<Case> cases = {
        {"a cold start", false, false},
        {"an older cache stored", true, false},
        {"an edit before the quit", false, true},
    };
    auto cachedNames = [this] {
        std::vector<std::string> names;
        if (auto data = services.defaults.data("macros"))
            for (const Macro& macro : decodeMacros(*data)) names.push_back(macro.name);
        return names;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        services.defaults.remove("macros");
        services.defaults.remove("macrosSource");
        if (c.staleCache) services.defaults.setData("macros", writeJson(std::vector<Macro>{Macro::make("old")}).dump());
        AppModel& m = loaded();
        if (c.edited) m.macros.modify([](MacroSeries& l) { l.edit(0).name = "edited"; });
        m.flushWritesAtQuit();
        clock.runPending();   // the encoding posted before the quit stores nothing
        EXPECT_FALSE(services.defaults.has("macros"));
        EXPECT_FALSE(services.defaults.has("macrosSource"));
        dropModel();
        const std::string expected = c.edited ? "edited" : "first";
        EXPECT_EQ(loadMacros(*store, file).value.at(0).name, expected);

        AppModel& next = loaded();
        EXPECT_EQ(next.macros.get().at(0).name, expected);
        clock.runPending();
        EXPECT_EQ(cachedNames(), std::vector<std::string>{expected});
        EXPECT_TRUE(services.defaults.has("macrosSource"));
        dropModel();
        // The start after that takes the cache it made.
        loaded();
        EXPECT_EQ(cachedNames(), std::vector<std::string>{expected});
        EXPECT_TRUE(services.defaults.has("macrosSource"));
        dropModel();
        saveMacros(*store, {Macro::make("first")}, file);
    }
}

// The note written after an edit's write names the cache as stored, fingerprinted where it was
// encoded: the next start checks it against the stored text.
TEST_F(CachedStartTest, TheNoteAfterAnEditsWriteNamesTheStoredCache) {
    const fs::path file = localFolder() / "macros.json";
    saveMacros(*store, {Macro::make("first")}, file);
    AppModel& m = loaded();
    clock.runPending();
    m.macros.modify([](MacroSeries& l) { l.edit(0).name = "edited"; });
    clock.advance(5);   // the cache's queue, then the write after its delay
    const auto note = services.defaults.dictionary("macrosSource");
    ASSERT_TRUE(note);
    const auto stored = services.defaults.storedData("macros");
    ASSERT_TRUE(stored);
    EXPECT_EQ(note->at("cache").get<std::string>(), fingerprint(*stored));
    dropModel();
    AppModel& next = loaded();
    EXPECT_EQ(next.macros.get().at(0).name, "edited");
    EXPECT_TRUE(services.defaults.has("macrosSource"));   // the start held the cache for the file
}

} // namespace
} // namespace varnok::testing
