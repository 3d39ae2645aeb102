#pragma once
// The script that puts a verified version in place once the program has ended. It is fixed text:
// every path reaches it as a positional argument, so nothing from outside is ever read as code.

#include <string>
#include <vector>

namespace varnok::UpdateInstaller {

struct Replacement {
    int pid = 0;                 // waited for until it has ended
    std::string newFolder;       // the verified install folder in the work folder
    std::string dest;            // the install folder; its path stays
    std::string trashedFolder;   // where the old contents go: the trash's files/<name>
    std::string trashInfoFile;   // the trash's info/<name>.trashinfo
    std::string trashInfoText;
    std::string workFolder;      // removed after the swap
    bool relaunch = true;
};

// "/bin/sh -c" this text, "sh" as $0, then arguments().
const std::string& installerScript();
std::vector<std::string> arguments(const Replacement& r);

// Renames the install folder src to dest once pid has ended (given up after about a minute), then
// starts the program under its new name, or under the old one when the rename failed. Arguments:
// pid, src, dest, relaunch ("1" or "0").
const std::string& renameScript();

} // namespace varnok::UpdateInstaller
