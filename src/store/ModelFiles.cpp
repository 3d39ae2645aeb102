/*
 * Runs each of the model's file operations over the registered entries in the order they were
 * added; what to read, keep or write is each entry's own decision.
 */
#include "store/ModelFiles.h"

namespace varnok {

namespace {

// Drops a closing "。" so that a further sentence can follow the message.
std::string sentence(std::string text) {
    const std::string stop = "。";
    // The length is tested first because the subtraction would wrap around for a text shorter than
    // the stop, which takes three bytes in UTF-8.
    if (text.size() >= stop.size() && text.compare(text.size() - stop.size(), stop.size(), stop) == 0)
        text.resize(text.size() - stop.size());
    return text;
}

} // namespace

std::string notSavedNotice(const std::string& message, const std::string& name) {
    return L("%@。読めるようになるまで、この Mac で変えた%@の設定はファイルに保存しません", sentence(message), name);
}

void ModelFiles::readAll(bool announce) {
    for (const auto& f : files_) f->read(announce);
}

void ModelFiles::poll() {
    for (const auto& f : files_)
        if (f->changedOnDisk()) f->read(true);
}

std::vector<std::string> ModelFiles::differencesAt(SyncMode mode) const {
    std::vector<std::string> kinds;
    for (const auto& f : files_)
        if (f->differsAt(mode)) kinds.push_back(f->title());
    return kinds;
}

ModelFiles::MoveWrites ModelFiles::writeForMove(SyncMode mode, bool keepLocal) const {
    MoveWrites out;
    for (const auto& f : files_) {
        // An error does not end the loop: the remaining kinds are still written, and only the
        // first error's text is kept.
        if (auto error = f->writeForMove(mode, keepLocal)) {
            out.unwritten.push_back(f->title());
            if (out.firstError.empty()) out.firstError = *error;
        }
    }
    return out;
}

bool ModelFiles::everyReadSucceeded() const {
    // A file that was never read counts as not ready too.
    for (const auto& f : files_)
        if (!f->ready()) return false;
    return true;
}

} // namespace varnok
