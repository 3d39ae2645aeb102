/*
 * Works out how the claude tool is launched: which binary, in which folder, with which arguments
 * and environment. Nothing here starts a process, and the functions share no state. find yields
 * the executable whose folder environment puts at the end of PATH; workFolder only names a folder,
 * which prepareWorkFolder then creates or vets. arguments joins the task's prompt, one of two role
 * texts and the permission rules, with texts and rules built from the same data and drafts folders
 * so that they agree.
 */
#include "claude/ClaudeCommand.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>


namespace varnok::ClaudeCommand {

namespace fs = std::filesystem;

namespace {
// Folders enter texts as their plain paths, without a trailing slash.
std::string plain(const fs::path& folder) {
    // Callers append "/..." to the result, so "/a/b//" becomes "/a/b"; the size check keeps a lone
    // "/" from turning empty.
    std::string s = folder.string();
    while (s.size() > 1 && s.back() == '/') s.pop_back();
    return s;
}
} // namespace

std::vector<fs::path> candidates(const fs::path& home) {
    const std::string h = plain(home);
    return {h + "/.local/bin/claude", "/opt/homebrew/bin/claude", "/usr/local/bin/claude", h + "/.claude/local/claude"};
}

bool isExecutable(const fs::path& path) {
    struct stat st {};
    // stat follows links, so a link to a regular file passes. The file type is checked because
    // folders usually carry the execute bit too.
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

std::optional<fs::path> find(const fs::path& home, const std::function<bool(const fs::path&)>& executable) {
    // The order of the candidates is the preference: the first one accepted wins.
    for (const fs::path& c : candidates(home))
        if (executable(c)) return c;
    return std::nullopt;
}

fs::path workFolder(const std::optional<fs::path>& runtime, const fs::path& temporary) {
    // A relative runtime path is ignored, since it would depend on the current folder.
    if (runtime && runtime->is_absolute()) return *runtime / "varnok-claude";
    return temporary / ("varnok-claude-" + std::to_string(::getuid()));
}

std::optional<std::string> prepareWorkFolder(const fs::path& folder) {
    // A folder that already exists goes on to the checks below; its mode is never changed, so a
    // wrong one is refused, not repaired.
    if (::mkdir(folder.c_str(), 0700) == 0) ::chmod(folder.c_str(), 0700);   // whatever the umask
    else if (errno != EEXIST) return folder.string() + ": " + std::strerror(errno);
    struct stat st {};
    // lstat looks at the entry itself; stat would follow a link and the link test below could
    // never match.
    if (::lstat(folder.c_str(), &st) != 0) return std::string(std::strerror(errno));
    const std::string name = folder.string();
    if (S_ISLNK(st.st_mode)) return name + ": is a symbolic link";
    if (!S_ISDIR(st.st_mode)) return name + ": not a folder";
    if (st.st_uid != ::getuid()) return name + ": owned by another user";
    // An exact match, special bits included: 0755, 0500 and 01700 are all refused.
    if ((st.st_mode & 07777) != 0700) return name + ": open to other users";
    return std::nullopt;
}

std::string role(const std::string& machine, const fs::path& data, const fs::path& drafts) {
    const std::string d = plain(drafts), a = plain(data);
    return "あなたは Mac アプリ「Varnok」の中から呼ばれ、マクロを手伝う係です。\n- 最初に「" + d +
           "/書き方（Claude Code 向け）.md」を全文読み、その決まりに従う\n- 今あるマクロは「" + a +
           "/macros.json」（読むだけ）。動いた記録は「" + a + "/マクロの記録/」\n- 下書きは「" + d +
           "/」の直下に .json で書く。ほかのファイルは書かない。シェルは使えない\n"
           "- 書き方にある --check と open の手順は、アプリが代わりに行うので飛ばす。返事でも触れない\n"
           "- この Mac の名前は「" +
           machine + "」\n- 返事は日本語で短く。下書きを作ったときは、何をするマクロかを1〜2行で書く";
}

std::string settingRole(const std::string& machine, const fs::path& data, const fs::path& drafts) {
    const std::string d = plain(drafts), a = plain(data);
    return "あなたは Mac アプリ「Varnok」の中から呼ばれ、キーの入れ替え・ランチャー・キーの割り当て・パレットの設定を手伝う係です。\n- 最初に「" +
           d + "/書き方（Claude Code 向け）.md」を全文読み、その決まりに従う\n- 今の設定は「" + a +
           "/」の remap-rules.json・palettes.json・entries.json・macros.json（どれも読むだけ）\n- 下書きは「" + d +
           "/」の直下に .json で1つ書く。ほかのファイルは書かない。シェルは使えない\n"
           "- 書き方にある --check と open の手順は、アプリが代わりに行うので飛ばす。返事でも触れない\n"
           "- この Mac の名前は「" +
           machine + "」\n- 返事は日本語で短く。下書きを作ったときは、何が入るかを1〜2行で書く";
}

std::vector<std::string> arguments(const ClaudeTask& task, const fs::path& data, const fs::path& drafts,
                                   const std::string& machine, const MacroCheck::Machine& check) {
    const bool writes = task.writes();
    std::vector<std::string> a{"-p", task.prompt(check), "--append-system-prompt",
                               task.isSetting() ? settingRole(machine, data, drafts) : role(machine, data, drafts),
                               "--add-dir", plain(data), "--setting-sources", "project", "--strict-mcp-config",
                               "--tools", writes ? "Read,Write" : "Read", "--permission-mode", "dontAsk",
                               "--allowedTools", "Read(/" + plain(data) + "/**)"};
    // Must be added while --allowedTools is still the last option, as this is a second value for
    // it.
    if (writes) a.push_back("Edit(/" + plain(drafts) + "/**)");
    // The data folder holds the clipboard history (copied passwords among it) in the local place.
    a.insert(a.end(), {"--disallowedTools", "Read(/" + plain(data) + "/" + clipboardFolder + "/**)", "--output-format",
                       "stream-json", "--verbose", "--no-session-persistence", "--model", "sonnet"});
    return a;
}

std::map<std::string, std::string> environment(const std::map<std::string, std::string>& own,
                                               const fs::path& executable) {
    std::map<std::string, std::string> env = own;
    std::string path;
    // The program's own entries come first and so win over the fixed folders; without a PATH the
    // list starts at "/usr/bin".
    if (const auto it = own.find("PATH"); it != own.end()) path = it->second + ":";
    path += "/usr/bin:/bin:/usr/sbin:/sbin:/opt/homebrew/bin:" + executable.parent_path().string();
    env["PATH"] = path;
    return env;
}

} // namespace varnok::ClaudeCommand
