/*
 * Holds the guide to writing drafts as one Japanese Markdown text, which installGuide puts into
 * the drafts folder. It goes from the shape of the file to the spelling of keys, then to each list
 * with its keys and defaults, and ends with examples and the command that checks a draft. Nothing
 * here reads a draft: the names, ranges and defaults in the text are promises, and they have to
 * change together with the code that reads drafts.
 */
#include "claude/SettingDrafts.h"

namespace varnok::SettingDrafts {

// Builds the text at the first call and returns a reference to that one string, so callers need no
// copy and may hold the reference until static objects are destroyed at exit. When several threads
// make the first call together, the language lets just one of them build it.
const std::string& guideText() {
    // A raw string: quotes, backslashes and line breaks reach the file as typed, which the key
    // list needs for its backslash and the JSON examples for their quotes. The literal ends at the
    // first ASCII closing parenthesis directly followed by a double quote, so that pair must not
    // occur in the guide; the full-width parentheses around quoted examples do not count. The
    // heading stands right behind the opening parenthesis so that the file does not begin with an
    // empty line. The action table has 18 rows and the sentence above it says so; a new kind
    // changes both.
    static const std::string text = R"(# 設定の下書きの書き方

このフォルダに JSON のファイルを置くと、Varnok のキーの入れ替え・キーの割り当て・パレット・ランチャーの
画面に「下書き」として出ます。使う人が中身を見てから入れるので、今の設定がすぐに変わることはありません。
拡張子は `.json` です。1つのファイルに、いくつの設定を書いてもかまいません。

## ファイルの形

`{ }` の1つのオブジェクトに、次のキーを書きます。`rules`・`palettes`・`entries` のどれか1つは必ず書いてください。

| キー | 中身 |
|---|---|
| `note` | 下書きを見る人へのメモ（文字）。設定には入りません |
| `rules` | キーの入れ替えと割り当ての並び |
| `palettes` | パレットの並び |
| `entries` | ランチャー（キーでアプリを開く）の並び |

`steps` を書くと、マクロの下書きとして扱われ、このフォルダでは読めません。マクロは「マクロの下書き」のフォルダへ置いてください。
今の設定を直すときは、その設定の `id` をそのまま写してください。同じ `id` のものと入れ替わります。
`id` を書かなければ、新しく足されます。

## キーと修飾キーの書き方

- キーは小文字の名前で書きます: `a`〜`z`、`0`〜`9`、`-` `=` `[` `]` `;` `'` `,` `.` `/` `\` `` ` ``、
  `return` `enter` `tab` `space` `delete` `forwarddelete` `escape`（`esc`）、`left` `right` `up` `down`、
  `home` `end` `pageup` `pagedown`、`kana` `eisu`、`f1`〜`f12`。
- 修飾キーは `+` でつなぎます: `cmd`（`command`）・`shift`・`opt`（`option`、`alt`）・`ctrl`（`control`）。
  例: `"cmd+shift+t"`、`"ctrl+opt+shift+cmd+o"`。
- 割り当ての元のキー（`rules` の `key`）だけは、左右を分けた名前も使えます:
  `lctrl` `rctrl` `lshift` `rshift` `lopt` `ropt` `lcmd` `rcmd`、`fn`、`capslock`、
  押している間だけ働く `kana`・`eisu`（`"kana+h"` は かな を押しながら h）。
  `"rcmd"` だけなら右⌘ そのもの、`"ctrl+shift+t"` は左右どちらの ⌃⇧ でも、`"rcmd+k"` は右⌘ だけです。
- 足す修飾キー（動作の `mods`）は `"ctrl+opt+shift+cmd"` のように書きます。`fn` も使えます。

## 割り当て（rules）

| キー | 中身 | 書かなければ |
|---|---|---|
| `key` | 元のキー（上の書き方） | 必ず書く |
| `do` | 押したときの動作（下の表） | 必ず書く |
| `trigger` | 押し方: `press`（押したら）、`alone`（単独で）、`hold`（押している間）、`tapHold`（短く・長く）、`double`（2回）、`simultaneous`（同時押し）、`longPress`（長押し） | `press` |
| `hold` | `tapHold` で押し続けたときの動作 | `tapHold` なら必ず書く |
| `second` | `simultaneous` のもう1つのキー | `simultaneous` なら必ず書く |
| `longPress` | 長押しの秒数（0.2〜3） | 0.5 |
| `apps` | 働くアプリのバンドル ID の並び | すべてのアプリ |
| `scope` | `all`・`only`（そのアプリだけ）・`except`（そのアプリ以外） | `apps` があれば `only` |
| `appNames` | バンドル ID から表示名へ（この Mac にないアプリの名前） | なし |
| `enabled` | 使うかどうか | `true` |
| `id` | 直す割り当ての id | 新しい割り当て |

修飾キー（⌘ ⇧ ⌥ ⌃ fn）を元のキーにしたときは `press`・`alone`・`hold`・`tapHold`・`double` だけ、
ほかのキー（capslock も）は `press`・`hold`・`tapHold`・`double`・`simultaneous`・`longPress` だけが使えます。

### 動作（do と hold）

`kind` に、次の18種類のどれかを書きます。

| kind | すること | 主なキー |
|---|---|---|
| `key` | キーを送る | `key`（"cmd+shift+t"） |
| `modifiers` | 修飾キーを足す | `mods`（"ctrl+opt+shift+cmd"） |
| `sequence` | キーを順に送る | `keys`（["cmd+a", "cmd+c"]） |
| `steps` | キー・文字・待ちを順に | `steps`（[{ "key": "cmd+x" }, { "text": "「" }, { "seconds": 0.1 }]） |
| `heading` | Markdown の見出し | `amount`（1〜6） |
| `menu` | メニューを選ぶ | `menu`（["ファイル", "新規"] のように2段以上） |
| `text` | 文字を入れる | `text`（`{日時:yyyy-MM-dd}` で今日の日付） |
| `palette` | パレットを出す | `palette`（パレットの名前か id） |
| `macro` | マクロを動かす | `macro`（マクロの名前か id） |
| `macroFinder` | マクロを名前で選ぶ小窓 | なし |
| `clipboard` | クリップボードの履歴の小窓 | なし |
| `system` | 音量・明るさなど | `system`（volumeUp, volumeDown, mute, playPause, next, previous, brightnessUp, brightnessDown, missionControl, lockScreen, screenshotArea など） |
| `click` | クリック | `button`（left, right, middle, back, forward） |
| `scroll` | スクロール | `direction`（up, down, left, right）, `amount`（行） |
| `move` | マウスを動かす | `direction`, `amount`（px） |
| `window` | ウインドウを置く | `window`（leftHalf, rightHalf, maximize, center, nextScreen など） |
| `present` | プレゼンの道具 | `present`（draw など） |
| `none` | 何もしない | なし |

`palette` には、同じ下書きの `palettes` で作るパレットの名前も書けます。

## パレット（palettes）

| キー | 中身 |
|---|---|
| `name` | パレットの名前。今のパレットと同じ名前なら、そのパレットの最後に項目を足します |
| `id` | 今のパレットの id なら、そのパレットを丸ごと置き換えます |
| `items` | 項目の並び |

項目は `kind` で分けます: `text`（`title` と `text`）、`open`（`title` と `targets`: URL やパスの並び）、
`macro`（`title` と `macro`: マクロの名前か id）、`header`（見出し、`title` だけ）。
`macro` にマクロの名前だけを書けば、マクロの項目になり、名前が `title` になります。

## ランチャー（entries）

| キー | 中身 | 書かなければ |
|---|---|---|
| `app` | アプリのバンドル ID か、"/" や "~" で始まるパス | 必ず書く |
| `key` | 開くキー（"ctrl+opt+shift+cmd+o"） | キーなし |
| `tap` | 押す回数: `single`・`double`・`triple` | `single` |
| `title` | 名前 | アプリの名前 |
| `openPath` | アプリで開くファイルやフォルダ | なし |
| `enabled` | 使うかどうか | `true` |
| `id` | 直すランチャーの id | 新しいランチャー |

## 例

キーの入れ替え:

```json
{ "rules": [
  { "key": "rcmd", "trigger": "alone", "do": { "kind": "key", "key": "kana" } },
  { "key": "lcmd", "trigger": "alone", "do": { "kind": "key", "key": "eisu" } }
] }
```

キーの割り当て:

```json
{ "rules": [
  { "key": "ctrl+shift+t", "apps": ["md.obsidian"], "appNames": { "md.obsidian": "Obsidian" },
    "do": { "kind": "text", "text": "{日時:yyyy-MM-dd}" } }
] }
```

パレット:

```json
{ "palettes": [
  { "name": "メールの文面", "items": [
    { "title": "お礼", "text": "ありがとうございます。" },
    { "title": "確認", "text": "ご確認をお願いいたします。" }
  ] }
],
  "rules": [ { "key": "f5", "do": { "kind": "palette", "palette": "メールの文面" } } ] }
```

ランチャー:

```json
{ "entries": [
  { "app": "/Applications/Obsidian.app", "key": "ctrl+opt+shift+cmd+o" }
] }
```

## 確かめ方

書き終えたら `varnok --check 下書きのファイル` で確かめてください。
「OK 入れられます」と出れば入れられます。「NG」の行は直してください。「注意」の行は、入れる前に使う人が確かめます。
)";
    return text;
}

} // namespace varnok::SettingDrafts
