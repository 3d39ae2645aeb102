#pragma once
// Reading a draft file, macro or setting: drafts are outside input (Claude Code, a shared folder)
// read on the main thread each time the folder changes, so a file above the limit is not read.

#include <cstdint>
#include <filesystem>
#include <string>

namespace varnok::DraftFile {

inline constexpr std::uintmax_t sizeLimit = 8u * 1024u * 1024u;

struct Read {
    enum class Outcome { read, unreadable, tooLarge };
    Outcome outcome = Outcome::unreadable;
    std::string bytes;   // when read: never empty
};

// A missing, unreadable or empty file is unreadable.
Read read(const std::filesystem::path& file);

// The whole-file errors of both checks for the two outcomes that are no text.
std::string unreadableText();
std::string tooLargeText();

} // namespace varnok::DraftFile
