#include "platform/linux/X11TestWindows.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace varnok::platform {

namespace {

// The process entry's word for the helper.
constexpr std::string_view helperKey = "VARNOK_TESTWINDOW";

bool startsWith(const char* entry, std::string_view name) {
    return std::strncmp(entry, name.data(), name.size()) == 0 && entry[name.size()] == '=';
}

} // namespace

X11TestWindows::~X11TestWindows() {
    while (!children_.empty()) stop(*children_.begin());
}

TestWindowStart X11TestWindows::start(const std::filesystem::path& countFile) {
    // The child is the helper and nothing else: no self-test of its own, always a real X11 window.
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        if (!startsWith(*e, "VARNOK_SELFTEST") && !startsWith(*e, helperKey) &&
            !startsWith(*e, "QT_QPA_PLATFORM"))
            env.emplace_back(*e);
    env.push_back(std::string(helperKey) + "=" + countFile.string());
    env.emplace_back("QT_QPA_PLATFORM=xcb");
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string path = executable.string();
    std::string name = "varnok";
    char* argv[] = {name.data(), nullptr};
    pid_t pid = 0;
    if (const int err = ::posix_spawn(&pid, path.c_str(), nullptr, nullptr, argv, envp.data()); err != 0)
        return {0, std::strerror(err)};
    children_.insert(pid);
    return {pid, {}};
}

void X11TestWindows::stop(std::int32_t pid) {
    if (!children_.erase(pid)) return;
    ::kill(pid, SIGTERM);
    // A second at most for it to go; then it is made to.
    for (int i = 0; i < 100; ++i) {
        const pid_t done = ::waitpid(pid, nullptr, WNOHANG);
        if (done == pid || (done < 0 && errno != EINTR)) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ::kill(pid, SIGKILL);
    while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
}

} // namespace varnok::platform
