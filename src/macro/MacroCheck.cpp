/*
 * Turns a JSON draft into a macro, or into the reason it cannot be read, and lists what a readable
 * one still lacks. load reads and converts the file, then problems walks the steps with their
 * nested branches, asking the given Machine about files and applications. commandLine prints that
 * same result as text and turns it into an exit status. The folder functions at the end find the
 * drafts and leave archiving and the guide to DraftFolder. No state is kept between calls apart
 * from the constant guide text.
 */
#include "macro/MacroCheck.h"

#include "base/JsonOutline.h"

#include "base/Files.h"
#include "base/Json.h"
#include "base/L10n.h"
#include "base/Text.h"
#include "macro/DraftFile.h"
#include "macro/MacroKinds.h"
#include "store/DraftFolder.h"

#include <algorithm>
#include <system_error>

namespace varnok {

namespace fs = std::filesystem;

namespace MacroCheck {

namespace {

// Replaces only a leading "~": with home "/h", "~/a.txt" becomes "/h/a.txt". Other paths, the
// empty one included, come back as they are.
std::string expandTilde(const std::string& path, const std::string& home) {
    if (!path.empty() && path.front() == '~') return home + path.substr(1);
    return path;
}

} // namespace

// Each "[" becomes a dot and each "]" vanishes: "steps[0].then[1].dx" gives "steps.0.then.1.dx". A
// bracket at the very start adds no dot, so "[2].name" gives "2.name".
std::string codingPath(const std::string& path) {
    std::string out;
    for (char c : path) {
        if (c == '[') {
            if (!out.empty()) out += '.';
        } else if (c != ']') {
            out += c;
        }
    }
    return out;
}

namespace {

bool readsAsAddress(const std::string& entry) {
    const auto colon = entry.find(':');
    if (colon == std::string::npos || colon == 0 || !std::isalpha(static_cast<unsigned char>(entry[0]))) return false;
    for (std::size_t i = 1; i < colon; ++i) {
        const char c = entry[i];
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') return false;
    }
    // The loop variable is unsigned so that bytes of UTF-8 text count as above 0x20 and pass; with
    // a signed char they would be negative and be rejected as control characters.
    for (unsigned char c : entry)
        if (c <= 0x20 || c == 0x7F) return false;
    return true;
}

// Adds messages in the order of the steps, a container's own before those of its branches. The
// prefix carries the way down: the first step in the matching branch of step 2 is numbered
// "2-当てはまる-1".
void walk(const std::vector<MacroStep>& steps, const std::string& prefix, const Machine& machine,
          std::vector<std::string>& out) {
    using K = MacroStep::Kind;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const MacroStep& s = steps[i];
        const std::string number = std::to_string(i + 1);
        const std::string labelText = prefix + number + "（" + label(s.kind) + "）";
        // ifMac is left out because its missing machine names get their own message in the switch.
        if (s.kind != K::ifMac && !s.ownValid()) out.push_back(L("手順 %@: 中身が足りません", labelText));
        switch (s.kind) {
        case K::openPages:
            // Empty entries are passed over, so a blank row is not reported as a bad address.
            for (const auto& u : s.urls)
                if (!u.empty() && !readsAsAddress(u)) out.push_back(L("手順 %@: URL として読めません: %@", labelText, u));
            break;
        case K::openFile:
            // A Machine without an exists function finds nothing, so the path is then reported as
            // not found. An empty path gets no message here.
            if (!s.path.empty() && !(machine.exists && machine.exists(expandTilde(s.path, machine.home))))
                out.push_back(L("手順 %@: この Mac に見つかりません: %@", labelText, s.path));
            break;
        case K::openApp:
            // appPath goes first: when it is given, the bundle identifier is not looked at.
            if (!s.appPath.empty()) {
                if (!(machine.exists && machine.exists(s.appPath)))
                    out.push_back(L("手順 %@: アプリが見つかりません: %@", labelText, s.appPath));
            } else if (s.bundleID && !(machine.knowsApp && machine.knowsApp(*s.bundleID))) {
                out.push_back(L("手順 %@: この Mac に入っていないアプリです: %@", labelText, *s.bundleID));
            }
            break;
        case K::menu:
            if (s.menu.size() < 2)
                out.push_back(L("手順 %@: メニューは [\"ファイル\", \"新規\"] のように2段以上で書いてください", labelText));
            break;
        case K::ifMac:
            if (s.macs.empty()) out.push_back(L("手順 %@: Mac の名前（macs）がありません", labelText));
            break;
        case K::repeatSteps:
            if (s.then.empty()) out.push_back(L("手順 %@: 繰り返す手順（then）がありません", labelText));
            break;
        default: break;
        }
        // Only these kinds are descended into; another kind with nested steps would need its
        // branch here, or its inner steps would go unchecked.
        if (s.kind == K::ifMac || s.kind == K::ifThen) {
            walk(s.then, L("%@%@-当てはまる-", prefix, number), machine, out);
            walk(s.otherwise, L("%@%@-当てはまらない-", prefix, number), machine, out);
        } else if (s.kind == K::repeatSteps) {
            walk(s.then, L("%@%@-繰り返し-", prefix, number), machine, out);
        }
    }
}

} // namespace

Machine thisMachine(std::string home) {
    return Machine{[](const std::string& path) {
                       std::error_code ec;
                       // symlink_status looks at the link itself, so a link whose target is gone
                       // still counts as existing. The error code keeps a failed look-up from
                       // throwing.
                       return fs::exists(fs::symlink_status(path, ec));
                   },
                   [](const std::string&) { return false; }, std::move(home)};
}

// An empty result means the draft can be adopted. The name is trimmed on a copy, and only of
// spaces and tabs, so a name made of just those counts as none; the macro keeps its name as
// written.
std::vector<std::string> problems(const Macro& macro, const Machine& machine) {
    std::vector<std::string> out;
    std::string name = macro.name;
    while (!name.empty() && (name.front() == ' ' || name.front() == '\t')) name.erase(0, 1);
    while (!name.empty() && (name.back() == ' ' || name.back() == '\t')) name.pop_back();
    if (name.empty()) out.push_back(L("名前（name）がありません"));
    if (macro.steps.empty()) out.push_back(L("手順（steps）がありません"));
    walk(macro.steps, "", machine, out);
    return out;
}

// Faults in the file come back in the draft: error when no macro could be made, problems when one
// was made but is incomplete. The steps go from file to bytes to JSON to macro, and each early
// return leaves macro empty.
MacroDraft load(const fs::path& file, const Machine& machine) {
    MacroDraft d;
    d.url = file;
    std::error_code ec;
    const auto time = fs::last_write_time(file, ec);
    // Taken before reading, so a draft that cannot be read still carries its time. It stays empty
    // when the time cannot be had.
    if (!ec)
        d.modified = std::chrono::duration<double>(std::chrono::file_clock::to_sys(time).time_since_epoch()).count();
    DraftFile::Read read = DraftFile::read(file);
    if (read.outcome != DraftFile::Read::Outcome::read) {
        d.error = read.outcome == DraftFile::Read::Outcome::tooLarge ? DraftFile::tooLargeText()
                                                                        : DraftFile::unreadableText();
        return d;
    }
    const std::string& bytes = read.bytes;
    Json json;
    try {
        // A parse error is swallowed on purpose: json then stays a non-object and the checks below
        // choose the message.
        json = parseJson(bytes);
    } catch (const JsonError&) {
    }
    // Must come before the general message, since text nested too deeply also ends as a non-object
    // and would otherwise be called malformed.
    if (!json.is_object() && nestsDeeperThan(bytes, maxJsonDepth)) {
        d.error = L("読めない値があります: %@", L("JSON の入れ子が %@ 段を超えています", std::to_string(maxJsonDepth)));
        return d;
    }
    if (!json.is_object()) {
        d.error = L("JSON のオブジェクトとして読めませんでした（1つのファイルに1つのマクロを、{ } で書いてください）");
        return d;
    }
    // Read before the macro, so the note survives when the macro cannot be converted. A note that
    // is not a string is ignored.
    if (auto note = json.find("note"); note != json.end() && note->is_string()) d.note = note->get<std::string>();
    try {
        d.macro = readJson<Macro>(json);
        d.problems = problems(*d.macro, machine);
    } catch (const JsonError& e) {
        const std::string path = codingPath(e.path());
        // A value of the wrong type gets its own wording; the other kinds of JsonError share one.
        // Both name the place through codingPath.
        if (e.kind() == JsonError::Kind::type) {
            d.error = L("値の形が違います（%@）: %@", path, e.problem());
        } else {
            d.error = L("読めない値があります（%@）: %@", path, e.problem());
        }
    } catch (const std::exception& e) {
        d.error = L("読めませんでした（%@）", std::string(e.what()));
    }
    return d;
}

int commandLine(const std::string& typed, std::ostream& out, const Machine& machine, const fs::path& workingFolder) {
    // The tilde goes first: "~/a.json" would otherwise count as relative and be joined to the
    // working folder.
    fs::path path = expandTilde(typed, machine.home);
    if (path.is_relative()) path = workingFolder / path;
    const MacroDraft d = load(path, machine);
    if (d.error) {
        out << "NG 読めません: " << *d.error << "\n";
        // Returning here also guards the dereference of d.macro below, which is set only when
        // there is no error.
        return 1;
    }
    out << "マクロ「" << d.macro->name << "」 手順 " << d.macro->count() << "つ\n";
    for (const auto& p : d.problems) out << "NG " << p << "\n";
    if (!d.problems.empty()) return 1;
    out << "OK 入れられます\n";
    return 0;
}

} // namespace MacroCheck

namespace MacroDrafts {

fs::path folder(const fs::path& macroDataFolder) { return macroDataFolder / folderName; }

// The error code overloads keep this from throwing: a folder that does not exist gives an empty
// list, and an error on the way ends the walk with the files found so far.
std::vector<fs::path> list(const fs::path& draftsFolder) {
    std::vector<fs::path> out;
    std::error_code ec;
    for (fs::directory_iterator it(draftsFolder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.empty() || name.front() == '.') continue;
        // The extension is lowered first, so "A.JSON" is listed too.
        if (toLowerFull(it->path().extension().string()) == ".json") out.push_back(it->path());
    }
    // Sorted because a directory is walked in no particular order.
    std::sort(out.begin(), out.end(), [](const fs::path& a, const fs::path& b) { return a.filename() < b.filename(); });
    return out;
}

void archive(const fs::path& draft, const fs::path& draftsFolder, const std::string& into, TimePoint now) {
    DraftFolder::archive(draft, draftsFolder, into, now);
}

void installGuide(const fs::path& draftsFolder) { DraftFolder::installGuide(draftsFolder / guideName, guideText(), 0600, 0700); }

// Built on the first call and kept for the life of the process, so the reference stays valid. The
// text tells authors what load accepts, so a change to the step kinds, their keys or the checks,
// such as the two menu levels, belongs here as well. A closing parenthesis directly followed by a
// double quote would end the raw string.
const std::string& guideText() {
    static const std::string text = R"(# マクロの下書きの書き方

このフォルダに JSON のファイルを1つ置くと、Varnok のマクロの画面に「下書き」として出ます。
1つのファイルに1つのマクロを、`{ }` の1つのオブジェクトで書いてください。拡張子は `.json` です。

## 形

```json
{
  "name": "月次の提出",
  "note": "使う人への一言（なくてもかまいません）",
  "steps": [
    { "kind": "openApp", "appPath": "/Applications/Mail.app" },
    { "kind": "wait", "seconds": 1 },
    { "kind": "key", "keys": "cmd+n" },
    { "kind": "text", "text": "{日時:yyyy年M月}分の報告です" }
  ]
}
```

- `name`（名前）と `steps`（手順）は必ず書いてください。
- 書かなかったキーは、ふつうの値になります。書いたキーは、正しい形で書いてください。
  形が違うと、ファイル全体が読めません。
- `note` は下書きを見る人へのメモで、マクロには入りません。

## 手順の種類（kind）

| kind | すること | 主なキー |
|---|---|---|
| `openPages` | ページを開く | `urls`（"https://…" の並び）, `newWindow` |
| `openFile` | ファイル・フォルダを開く | `path` |
| `openApp` | アプリを開く | `appPath` または `bundleID` |
| `placeWindow` | ウインドウを置く | `spot`, `dx`, `dy` |
| `key` | キーを押す | `keys`（"cmd+shift+k" のような文字）または `key` |
| `text` | 文字を入れる | `text` |
| `menu` | メニューを選ぶ | `menu`（["ファイル", "新規"] のように2段以上） |
| `wait` | 待つ | `seconds` |
| `ifMac` | Mac ごとに分ける | `macs`, `then`, `otherwise` |
| `setVar` | 変数に入れる | `varName`, `text` |
| `editText` | 変数の文字を変える | `varName`, `mode`（trim, replace, upper, lower, firstLine）, `find`, `replace` |
| `clipboard` | クリップボード | `mode`（"get" で変数へ、ほかは `text` を入れる）, `varName`, `text` |
| `ask` | 入力してもらう | `varName`, `text`（たずねる文） |
| `confirm` | 続けるか聞く | `text` |
| `notify` | 知らせる | `text` |
| `callMacro` | 別のマクロを動かす | `macro`（マクロの id） |
| `shell` | シェルのコマンド | `text`, `varName`（出力を入れる変数） |
| `ifThen` | 条件で分ける | `mode`（front, running, window, file, var, time, weekday）と条件のキー, `then`, `otherwise` |
| `waitFor` | そろうまで待つ | `mode` と条件のキー, `seconds`（最大） |
| `repeatSteps` | 繰り返す | `count` または `mode` "lines" と `varName`, `then` |
| `fileOp` | ファイルを扱う | `mode`（mkdir, move, copy, rename, trash）, `path`, `dest` |
| `chromeTab` | Chrome のタブ | `mode`（focus, close, url, title）, `text`, `varName` |
| `windowOp` | ウインドウを操作 | `mode`（nextScreen, size, arrangeAll, minimize, close, hideApp）, `dx`, `dy` |
| `click` | クリックする | `mode`（window, screen, image）, `dx`, `dy`, `path`, `clicks` |
| `appleScript` | AppleScript を動かす | `text`, `varName` |

## 文字の中の置き換え

- `{日時:yyyy-MM-dd}` は今の日時になります（`{日時ja:EEEE}` で日本語の曜日）。
- `{変数の名前}` は変数の中身になります。`{クリップボード}` と `{Mac}` も使えます。
- シェルのコマンドや AppleScript では、変数の中身は文字としてそのまま渡り、命令にはなりません。

## 確かめ方

`varnok --check 下書きのファイル` で、入れられるかどうかを確かめられます。
)";
    return text;
}

} // namespace MacroDrafts

} // namespace varnok
