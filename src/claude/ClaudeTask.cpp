/*
 * Words a task in two ways and says which family of drafts it belongs to. title gives the short
 * status text shown during a run, prompt gives the request handed to the tool, and both choose by
 * kind. Which fields are read depends on the kind: macro for fix, explain and repair, file and
 * problems for retry, area for setting.
 */
#include "claude/ClaudeTask.h"

#include "base/L10n.h"
#include "base/Text.h"
#include "claude/SettingDrafts.h"

namespace varnok {

namespace {

// Empty when the task has no macro, so a title can be made without a check.
std::string macroName(const ClaudeTask& task) { return task.macro ? task.macro->name : std::string(); }

std::string reference(const Macro& macro) { return L("マクロ「%@」（id: %@）", macro.name, macro.id.string()); }

// No line break follows the last item: "a" and "b" give "- a\n- b", and an empty list gives an
// empty text.
std::string dashList(const std::vector<std::string>& items) {
    std::string out;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i) out += '\n';
        out += "- " + items[i];
    }
    return out;
}

std::string joinLines(const std::vector<std::string>& lines) { return joined(lines, "\n"); }

} // namespace

std::string ClaudeTask::title() const {
    switch (kind) {
    case Kind::build: return L("新しいマクロを組んでいます");
    case Kind::fix: return L("「%@」を直しています", macroName(*this));
    case Kind::explain: return L("「%@」を読んでいます", macroName(*this));
    case Kind::repair: return L("「%@」の止まったところを調べています", macroName(*this));
    case Kind::retry: return L("点検で見つかったところを直しています");
    case Kind::setting: return L("%@の下書きを作っています", label(area));
    }
    return {};
}

std::string ClaudeTask::prompt(const MacroCheck::Machine& machine) const {
    // Stands in when the task has no macro, so the cases need no null check. It must outlive the
    // reference m.
    const Macro none;
    const Macro& m = macro ? *macro : none;
    switch (kind) {
    case Kind::build: return L("次の頼みで、マクロの下書きを1つ作ってください。\n頼み: %@", text);
    case Kind::fix:
        return L("%@ を直した下書きを作ってください。macros.json からこのマクロを写し、id は変えずに直します。"
                 "note に何を変えたかを書いてください。\n頼み: %@",
                 reference(m), text);
    case Kind::explain:
        return L("%@ が何をするかを、macros.json を読んで、手順の順に日本語で短く説明してください。"
                 "書き方の「説明する・点検する」に当たる気になるところがあれば、最後に箇条書きで挙げてください。"
                 "下書きは作らないでください。",
                 reference(m));
    case Kind::repair: {
        // Checked at the time of asking, against the given machine, while lines holds the record
        // of the run that stopped.
        const std::vector<std::string> found = MacroCheck::problems(m, machine);
        const std::string part = found.empty()
                                     ? L("今の手順で、この Mac に見つからない場所・アプリはありません。")
                                     : L("アプリがこの Mac で調べた今の手順の気になるところ:\n") + dashList(found);
        return L("%@ が止まりました。動いた記録（新しいものが下）:\n%@\n%@\n原因を1〜2行で説明し、"
                 "マクロの手順で直せるものは、同じ id の下書きにしてください。"
                 "許可がない（refused）など手順で直せないときは、下書きを作らず、何をすればよいかを書いてください。",
                 reference(m), joinLines(lines), part);
    }
    case Kind::retry:
        // Names the file without its folder.
        return L("下書き「%@」をアプリで点検したところ、次の直すところがありました。\n%@\n"
                 "同じファイルを直して上書きしてください。この Mac にないものが、ほかの Mac 用として正しいときは、"
                 "そのままにして note に理由を書いてください。",
                 file.filename().string(), dashList(problems));
    case Kind::setting:
        return L("次の頼みで、「%@」の設定の下書きを1つ作ってください。今あるものを直す頼みなら、"
                 "今の設定のファイルからそれを id ごと写して直します。\n頼み: %@",
                 label(area), text);
    }
    return {};
}

bool ClaudeTask::isSetting() const {
    if (kind == Kind::setting) return true;
    // A retry has no mark of its own for macro or setting, so the name of the file's parent folder
    // decides. ClaudeHelper picks the drafts folder and the check after the run by this answer.
    return kind == Kind::retry && file.parent_path().filename() == SettingDrafts::folderName;
}

} // namespace varnok
