#pragma once
// One configuration file that the model keeps in step with one of its published values, described
// once per kind (ModelFileKind): its file at a place, its three-way reading (none, loaded or failed;
// a file that has not arrived fails), writing, emptiness, the model's texts about it, and what the
// model remembers of it: whether it may be written and its modification date as last read or
// written. ModelFiles holds one per kind; the model's loading, poll and place moves loop over it.
//
// The rules every kind follows:
// - Nothing is written over a file that has not been read, whose last reading failed or that has
//   not arrived; a good reading lets writing resume. A write blocked by a failed reading shows the
//   failure again; before the first reading nothing is written and nothing is said.
// - Content read that equals the value is not taken; other content is, without being written back,
//   and with a notice when the poll read it.
// - A file that goes missing after it was read or written here (a sync client replacing it) leaves
//   the value as it is and says nothing; the next change writes it again, and a file that comes back
//   is read as any changed file.
// Main thread.

#include "store/Notice.h"
#include "base/L10n.h"
#include "base/Published.h"
#include "base/Scheduler.h"
#include "store/Store.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>

namespace varnok {

// What every file reaches of the model.
struct ModelFileContext {
    Store& store;
    Published<std::optional<Notice>>& notice;
    const bool& dryRun;   // the screenshot mode: nothing is written
};

// The description of one kind. Texts are keys for L.
template <class T>
struct ModelFileKind {
    const char* fileName = "";          // in the folder of the place
    Published<T>* value = nullptr;
    std::function<Loaded<T>(const Store&, const std::filesystem::path&)> load{};
    std::function<void(const Store&, const T&, const std::filesystem::path&)> save{};
    std::function<bool(const T&)> empty{};   // none: a value is never empty

    const char* name = "";          // filled into "この Mac で変えた%@の設定は…": "ランチャー"
    const char* title = "";         // the setting as a whole, named when a move could not write it
    const char* readNotice = "";    // the poll took another Mac's change
    const char* saveFailed = "";    // with the error's description
    // The notice of a failed reading, from the store's message; none: the standard one, which says
    // that this Mac's changes are not saved until the file reads.
    std::function<std::string(const std::string& message)> failedNotice{};

    // Without a file where none was read before: the value to take (none keeps the value), and
    // whether a value that is not empty becomes the first file.
    std::optional<T> noneValue{};
    bool writeWhenMissing = false;
    // A move fills a missing file at the new place without being asked to keep this Mac's settings;
    // when false, only on the way back to this Mac and only with something to write.
    bool fillsMissing = true;
    // While true the poll leaves the file unread.
    std::function<bool()> editing{};
    // Three-way, for a file several Macs change at once: base is the content last read or written
    // here, mine the value, theirs the file's. A reading takes the merge (and writes it when it holds
    // changes the file lacks); a write merges with the file first. None: the newer one replaces.
    std::function<T(const T& base, const T& mine, const T& theirs)> merge{};
    // Readings say nothing: neither a change taken nor a failure (a blocked write still does).
    bool quiet = false;
    // After every reading, with the failure's message when it failed.
    std::function<void(const std::optional<std::string>& failure)> afterRead{};
    // Whenever the value is known to be the file's content as of `modified`: after a reading that
    // loaded it and after a write.
    std::function<void(const std::filesystem::path& file, std::optional<TimePoint> modified)> inStep{};
};

// The face that ModelFiles loops over, whatever the kind.
class ModelFileEntry {
public:
    virtual ~ModelFileEntry() = default;

    virtual std::string title() const = 0;
    // Its file at the current place.
    virtual std::filesystem::path file() const = 0;
    // The file of the current place into the value; announce: a notice when another value was taken.
    virtual void read(bool announce) = 0;
    // The date of the file differs from the one last seen and nobody edits the value.
    virtual bool changedOnDisk() const = 0;
    // Whether the file that mode's place holds cannot be read, or holds another value, neither empty.
    virtual bool differsAt(SyncMode mode) const = 0;
    // A move to mode: writes this Mac's value there unless the move keeps what is there; the error's
    // description when the write failed.
    virtual std::optional<std::string> writeForMove(SyncMode mode, bool keepLocal) const = 0;
    // Read (or found missing) and not failed since: changes are written.
    virtual bool ready() const = 0;
    virtual std::optional<TimePoint> lastModified() const = 0;
};

// "<message>。読めるようになるまで、この Mac で変えた<name>の設定はファイルに保存しません"
std::string notSavedNotice(const std::string& message, const std::string& name);

template <class T>
class ModelFile final : public ModelFileEntry {
public:
    ModelFile(ModelFileContext context, ModelFileKind<T> kind) : c_(context), k_(std::move(kind)) {}

    std::filesystem::path file() const override { return file(c_.store.mode()); }
    std::filesystem::path file(SyncMode mode) const { return c_.store.folder(mode) / k_.fileName; }

    std::string title() const override { return L(k_.title); }
    bool ready() const override { return ready_; }
    // The last write was refused or failed (and said so); false after one that succeeded.
    bool writeFailed() const { return writeFailed_; }
    std::optional<TimePoint> lastModified() const override { return lastModified_; }
    // A value read from the file is being assigned: its change effect must not write it back.
    bool applying() const { return applying_; }

    // A reading of path made elsewhere (or a value known to be its content): the next read() takes it
    // instead of loading the file again, unless the file changed since `modified`.
    void preread(std::filesystem::path path, std::optional<TimePoint> modified, Loaded<T> result) {
        preread_ = Preread{std::move(path), modified, std::move(result)};
    }
    // The value held now is path's content at `modified` (a cache known to be it): the next read()
    // keeps it as read from the file, unless the file changed since.
    void prereadHeld(std::filesystem::path path, std::optional<TimePoint> modified) {
        preread_ = Preread{std::move(path), modified, std::nullopt};
    }

    // The value's change effect: writes it unless it came from the file.
    void changed() {
        if (!applying_) save();
    }

    // True when the file was written.
    bool save() {
        const auto path = beginSave();
        if (!path) return false;
        std::optional<std::string> error;
        try {
            k_.save(c_.store, k_.value->get(), *path);
        } catch (const std::exception& e) {
            error = std::string(e.what());
        }
        return endSave(*path, error);
    }

    // A save in two halves, for a write made elsewhere (off the main thread) between them: the file
    // to write, none when nothing may be written now.
    std::optional<std::filesystem::path> beginSave() {
        if (c_.dryRun) return std::nullopt;
        if (!ready_) {
            // The date stays as last read, so that a repaired file is still read by the poll.
            if (failure_) c_.notice.set(Notice{failedNotice(), true});
            writeFailed_ = failure_.has_value();
            return std::nullopt;
        }
        const std::filesystem::path path = file();
        if (k_.merge) {
            const Loaded<T> there = k_.load(c_.store, path);
            if (there.isFailed()) {
                c_.notice.set(Notice{L(k_.saveFailed, there.message), true});
                lastModified_ = c_.store.modified(path);
                writeFailed_ = true;
                return std::nullopt;
            }
            if (there.isLoaded()) take(k_.merge(baseAt(path), k_.value->get(), there.value), false);
        }
        return path;
    }
    // The write's outcome: error is none when it was written. True when it was.
    bool endSave(const std::filesystem::path& path, const std::optional<std::string>& error) {
        if (error) {
            c_.notice.set(Notice{L(k_.saveFailed, *error), true});
        } else {
            heldAt_ = path;
            if (k_.merge) base_ = k_.value->get();
        }
        lastModified_ = c_.store.modified(path);
        writeFailed_ = error.has_value();
        ++saves_;
        if (!error && k_.inStep) k_.inStep(path, lastModified_);
        return !error;
    }

    void read(bool announce) override {
        const auto path = file();
        std::optional<Preread> pre = takePreread(path);
        if (pre && !pre->result) {
            keepHeld(path);
            return;
        }
        // The date as it stood before the reading: a write that lands while this one reads (another
        // Mac's, or one a change effect makes) is still read by the next poll.
        const std::optional<TimePoint> seen = pre ? pre->modified : c_.store.modified(path);
        const int savesBefore = saves_;
        Loaded<T> result = pre ? std::move(*pre->result) : k_.load(c_.store, path);
        const bool loaded = result.isLoaded();
        std::optional<std::string> failure;
        if (result.isFailed()) {
            ready_ = false;
            failure_ = result.message;
            failure = result.message;
            if (!k_.quiet) c_.notice.set(Notice{failedNotice(), true});
        } else {
            ready_ = true;
            failure_.reset();
            bool unwritten = false;
            if (result.isLoaded() && k_.merge) {
                T merged = k_.merge(baseAt(path), k_.value->get(), result.value);
                unwritten = !(merged == result.value);
                base_ = std::move(result.value);
                heldAt_ = path;
                take(std::move(merged), announce);
            } else if (result.isLoaded()) {
                heldAt_ = path;
                take(std::move(result.value), announce);
            } else if (heldAt_ != path) {
                if (k_.noneValue) {
                    take(*k_.noneValue, announce);
                } else if (k_.writeWhenMissing && !isEmpty(k_.value->get())) {
                    save();
                }
            }
            if (unwritten) {
                lastModified_ = c_.store.modified(path);
                save();
            }
        }
        lastModified_ = saves_ == savesBefore ? seen : c_.store.modified(path);
        if (loaded && k_.inStep) k_.inStep(path, lastModified_);
        if (k_.afterRead) k_.afterRead(failure);
    }

    bool changedOnDisk() const override {
        if (k_.editing && k_.editing()) return false;
        return c_.store.modified(file()) != lastModified_;
    }

    bool differsAt(SyncMode mode) const override {
        const Loaded<T> there = k_.load(c_.store, file(mode));
        if (there.isFailed()) return true;
        const T& here = k_.value->get();
        return there.isLoaded() && !isEmpty(there.value) && !isEmpty(here) && !(there.value == here);
    }

    std::optional<std::string> writeForMove(SyncMode mode, bool keepLocal) const override {
        const auto path = file(mode);
        const Loaded<T> there = k_.load(c_.store, path);
        const T& here = k_.value->get();
        bool write = keepLocal;
        if (there.isNone()) {
            write = k_.fillsMissing || keepLocal || (mode == SyncMode::local && !isEmpty(here));
        } else if (keepLocal && there.isLoaded() && isEmpty(here) && !isEmpty(there.value)) {
            write = false;   // an empty list here never replaces a full one there
        }
        if (!write) return std::nullopt;
        try {
            k_.save(c_.store, here, path);
        } catch (const std::exception& e) {
            return std::string(e.what());
        }
        return std::nullopt;
    }

private:
    struct Preread {
        std::filesystem::path path;
        std::optional<TimePoint> modified;
        std::optional<Loaded<T>> result;   // none: the value held
    };

    bool isEmpty(const T& v) const { return k_.empty && k_.empty(v); }
    // What this Mac last read or wrote at path; nothing when it held another file.
    T baseAt(const std::filesystem::path& path) const { return heldAt_ == path && base_ ? *base_ : T{}; }

    // The reading made elsewhere, once, while it still holds for path.
    std::optional<Preread> takePreread(const std::filesystem::path& path) {
        std::optional<Preread> pre = std::exchange(preread_, std::nullopt);
        if (!pre || pre->path != path || c_.store.modified(path) != pre->modified) return std::nullopt;
        return pre;
    }

    // A reading that found the value held: what read() does with a file equal to it.
    void keepHeld(const std::filesystem::path& path) {
        ready_ = true;
        failure_.reset();
        heldAt_ = path;
        if (k_.merge) base_ = k_.value->get();
        lastModified_ = c_.store.modified(path);
        if (k_.inStep) k_.inStep(path, lastModified_);
        if (k_.afterRead) k_.afterRead(std::nullopt);
    }

    std::string failedNotice() const {
        const std::string message = failure_.value_or(std::string{});
        return k_.failedNotice ? k_.failedNotice(message) : notSavedNotice(message, L(k_.name));
    }

    void take(T v, bool announce) {
        if (v == k_.value->get()) return;
        applying_ = true;
        try {
            k_.value->set(std::move(v));
        } catch (...) {
            applying_ = false;
            throw;
        }
        applying_ = false;
        if (announce && !k_.quiet) c_.notice.set(Notice{L(k_.readNotice), false});
    }

    ModelFileContext c_;
    ModelFileKind<T> k_;
    bool ready_ = false;
    bool applying_ = false;
    bool writeFailed_ = false;
    int saves_ = 0;   // writes tried, so that a reading knows whether one happened meanwhile
    std::optional<std::string> failure_;
    std::optional<TimePoint> lastModified_;
    // The file whose content the value last came from or went to; a reading that finds it missing
    // keeps the value.
    std::optional<std::filesystem::path> heldAt_;
    std::optional<Preread> preread_;
    std::optional<T> base_;   // merging kinds only
};

} // namespace varnok
