#pragma once
// What the program reads of a desktop entry (an application's .desktop file): the keys of its
// [Desktop Entry] group, their localised forms, and the desktop file id that names it. No Qt.

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace varnok::platform {

class DesktopEntry {
public:
    // The [Desktop Entry] group of an entry's text; keys outside it, comments and broken lines are
    // passed over. String values are unescaped (\s \n \t \r \\).
    static DesktopEntry parse(std::string_view text);
    // None when the file cannot be read or has no [Desktop Entry] group.
    static std::optional<DesktopEntry> read(const std::filesystem::path& path);

    // The value of a key as written, unlocalised.
    std::optional<std::string> value(std::string_view key) const;
    // The localised value for the user's languages, most preferred first ("ja-JP", "ja"): for each,
    // key[lang_COUNTRY] then key[lang], as the desktop entry rules match locales; else the plain key.
    std::optional<std::string> localized(std::string_view key, const std::vector<std::string>& languages) const;

    // The name an application shows: its localised Name, none when it has none.
    std::optional<std::string> name(const std::vector<std::string>& languages) const { return localized("Name", languages); }
    // Its Icon: a name in the icon theme or an absolute path; none when it has none.
    std::optional<std::string> icon() const;

    // The desktop file id of an entry at path: its path under one of the applications folders with
    // "/" turned into "-" ("kde4/okular.desktop" is "kde4-okular.desktop"); elsewhere its file name.
    static std::string fileID(const std::filesystem::path& path, const std::vector<std::filesystem::path>& applicationFolders);
    // Where the entry of an id is: the first applications folder that holds it, a "-" standing for a
    // subfolder where no file has the name itself. An id without ".desktop" (older records) is taken
    // with it. None when no folder holds it.
    static std::optional<std::filesystem::path> find(std::string_view id,
                                                      const std::vector<std::filesystem::path>& applicationFolders);

    bool empty() const { return keys_.empty(); }

private:
    std::map<std::string, std::string, std::less<>> keys_;
};

} // namespace varnok::platform
