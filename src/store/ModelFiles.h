#pragma once
// The registry of the model's configuration files, in the order the poll reads them (the launcher
// file last, so that its reading ends with the conflict check). Loading, the poll, the question
// before a move, the move's writes and readings and the "every read succeeded" check loop over it;
// a new kind joins with one add(). Main thread.

#include "store/ModelFile.h"

#include <memory>
#include <string>
#include <vector>

namespace varnok {

class ModelFiles {
public:
    explicit ModelFiles(ModelFileContext context) : context_(context) {}
    ModelFiles(const ModelFiles&) = delete;
    ModelFiles& operator=(const ModelFiles&) = delete;

    // The entry lives as long as the registry.
    template <class T>
    ModelFile<T>& add(ModelFileKind<T> kind) {
        auto file = std::make_unique<ModelFile<T>>(context_, std::move(kind));
        ModelFile<T>& added = *file;
        files_.push_back(std::move(file));
        return added;
    }

    void readAll(bool announce);
    // Reads every file whose date changed since the model last saw it.
    void poll();
    // The titles of the kinds whose file at mode's place cannot be read or holds another value.
    std::vector<std::string> differencesAt(SyncMode mode) const;

    struct MoveWrites {
        std::vector<std::string> unwritten;   // titles, in registry order
        std::string firstError;
    };
    MoveWrites writeForMove(SyncMode mode, bool keepLocal) const;
    bool everyReadSucceeded() const;

    const std::vector<std::unique_ptr<ModelFileEntry>>& all() const { return files_; }

private:
    ModelFileContext context_;
    std::vector<std::unique_ptr<ModelFileEntry>> files_;
};

} // namespace varnok
