// The command a shell step builds from a hostile value ("form byte, value"), run in the shell the
// program runs steps with: wherever the placeholder stands, the value arrives as data, printed as
// it is and never run, or the step refuses it.

#include "FuzzTarget.h"
#include "ScratchFolder.h"
#include "macro/MacroVars.h"
#include "support/ShellRun.h"

#include <unistd.h>

#include <filesystem>
#include <string>

namespace {

struct Form {
    const char* command;
    const char* before;
    const char* after;
    bool posix;          // dash reads it too
    bool substitution;   // the shell drops the value's last line breaks
};

const Form forms[] = {
    {"printf %s {v}", "", "", true, false},
    {"printf %s \"<{v}>\"", "<", ">", true, false},
    {"printf %s '<{v}>'", "<", ">", true, false},
    {"printf %s $'<{v}>'", "<", ">", false, false},
    {"printf %s \"<$(printf %s {v})>\"", "<", ">", true, true},
    {"printf %s \"<`printf %s {v}`>\"", "<", ">", true, true},
    {"cat <<END\n<{v}>\nEND", "<", ">\n", true, false},
    {"cat <<-END\n\t<{v}>\n\tEND", "<", ">\n", true, false},
    {"cat <<'END'\n<{v}>\nEND", "<", ">\n", true, false},
    {"cat <<< \"<{v}>\"", "<", ">\n", false, false},
    {"case a in (a) printf %s {v};; esac", "", "", true, false},
    {"x={v}; printf %s \"$x\"", "", "", true, false},
    {"printf %s \"${x:-<}\"{v}'>'", "<", ">", true, false},
    {"printf %s ok # {v}", "ok", "", true, false},
};

// The program's rule: zsh where it is installed, else sh.
const char* programShell() { return access("/bin/zsh", X_OK) == 0 ? "/bin/zsh" : "/bin/sh"; }

} // namespace

VARNOK_FUZZ_TARGET(step_shell) {
    using namespace varnok;
    namespace fs = std::filesystem;
    if (input.empty()) return;
    const Form& form = forms[static_cast<unsigned char>(input[0]) % std::size(forms)];
    const bool posixShell = std::string(programShell()) == "/bin/sh";
    if (posixShell && !form.posix) return;
    std::string value(input.substr(1));
    MacroVars::ShellCommand command;
    try {
        command = MacroVars::shellCommand(form.command, {{"v", value}}, MacroVars::Surroundings{});
    } catch (const MacroStepError&) {
        return;
    }
    const fs::path& folder = fuzz::emptyScratchFolder();
    const testing::ShellRan r = testing::runInShell(programShell(), command, folder);
    FUZZ_CHECK(fs::is_empty(folder));   // the value made nothing
    FUZZ_CHECK(r.status == 0);
    if (std::string(form.before) == "ok") {
        FUZZ_CHECK(r.out == "ok");
        return;
    }
    if (form.substitution)
        while (!value.empty() && value.back() == '\n') value.pop_back();
    FUZZ_CHECK(r.out == form.before + value + form.after);
}
