#pragma once
// How the program runs the Claude Code tool: where `claude` is looked for (four fixed places, never
// the search path), the private working folder, the role texts and the argument list that confines
// the tool (it reads the data folder but not the clipboard history, writes only the drafts folder,
// gets no shell), and the environment it runs with.

#include "claude/ClaudeTask.h"

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace varnok {

namespace ClaudeCommand {

// The home folder's "/.local/bin/claude", "/opt/homebrew/bin/claude", "/usr/local/bin/claude", the
// home folder's "/.claude/local/claude".
std::vector<std::filesystem::path> candidates(const std::filesystem::path& home);
// A regular file this user may run.
bool isExecutable(const std::filesystem::path& path);
std::optional<std::filesystem::path> find(const std::filesystem::path& home,
                                          const std::function<bool(const std::filesystem::path&)>& executable = isExecutable);

// "varnok-claude" in the user's runtime folder, else "varnok-claude-<uid>" in the temporary folder:
// the tool loads project settings and hooks from its current folder, so a shared folder's fixed name
// is not safe. Reading it creates nothing.
std::filesystem::path workFolder(const std::optional<std::filesystem::path>& runtime,
                                 const std::filesystem::path& temporary);
// Makes the folder 0700 when missing and checks it: a folder, not a link, this user's, mode 0700.
// The reason in words when it is not fit.
std::optional<std::string> prepareWorkFolder(const std::filesystem::path& folder);

// The clipboard history's folder inside the data folder, which the tool may not read.
inline constexpr const char* clipboardFolder = "クリップボード";

std::string role(const std::string& machine, const std::filesystem::path& data, const std::filesystem::path& drafts);
std::string settingRole(const std::string& machine, const std::filesystem::path& data,
                        const std::filesystem::path& drafts);
// Without the executable itself: 23 for an explanation, 24 otherwise.
std::vector<std::string> arguments(const ClaudeTask& task, const std::filesystem::path& data,
                                   const std::filesystem::path& drafts, const std::string& machine,
                                   const MacroCheck::Machine& check);

// The program's environment with PATH followed by the system folders and the tool's own folder.
std::map<std::string, std::string> environment(const std::map<std::string, std::string>& own,
                                               const std::filesystem::path& executable);

} // namespace ClaudeCommand

} // namespace varnok
