// The command a shell step builds from a hostile value ("form byte, value"), run in the shell the
// program runs steps with: wherever the placeholder stands, the value arrives as data, printed as
// it is and never run, or the step refuses it.

#include "FuzzTarget.h"
#include "ScratchFolder.h"
#include "macro/MacroVars.h"

#include <cerrno>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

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

struct Ran {
    int status = -1;
    std::string out;
};

Ran run(const varnok::MacroVars::ShellCommand& command, const std::filesystem::path& folder) {
    int fds[2];
    if (::pipe(fds) != 0) return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const std::string script = "cd '" + folder.string() + "' || exit 99\n" + command.text;
    const char* shell = programShell();
    char* argv[] = {const_cast<char*>(shell), const_cast<char*>("-c"), const_cast<char*>(script.c_str()), nullptr};
    std::vector<std::string> pairs;
    for (char** e = environ; e && *e; ++e) pairs.emplace_back(*e);
    for (const auto& [name, value] : command.environment) pairs.push_back(name + "=" + value);
    std::vector<char*> envp;
    for (std::string& p : pairs) envp.push_back(p.data());
    envp.push_back(nullptr);
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, shell, &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    Ran r;
    char buf[4096];
    // The fuzzer's own timer signal interrupts the reads and the wait.
    for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) != 0;) {
        if (n > 0) r.out.append(buf, static_cast<std::size_t>(n));
        else if (errno != EINTR) break;
    }
    ::close(fds[0]);
    if (rc != 0) return r;
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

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
    const Ran r = run(command, folder);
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
