// A stand-in for the `claude` tool: records how it was started and plays a scenario, one command a
// line, so that tests can run the helper against a real child process.
//
//   out TEXT        TEXT and a line break on standard output (\n, \t, \\ and \xHH read as escapes)
//   raw TEXT        TEXT alone, then a flush
//   err TEXT        TEXT and a line break on standard error
//   errbytes N      N bytes on standard error
//   bigline N       a line of N bytes on standard output
//   write PATH TEXT the file, written whole (a tab after PATH, if any, ends it: paths with spaces)
//   sleep MS
//   term ignore     SIGTERM is ignored from now on
//   term await      waits for SIGTERM, which then ends it as it would
//   term zero       waits for SIGTERM, which then ends it with status 0
//   stubborn PATH   a process of its own group that ignores SIGTERM, holds no output and sleeps;
//                   its pid written to PATH
//   grandchild MS   a process of its own group keeps both outputs open for MS
//   crash           ends by SIGABRT
//   exit N
//
// The environment names the scenario (STANDIN_SCENARIO) and the record (STANDIN_RECORD): its
// arguments one a line after "args", then "cwd", "path" and "input" lines.

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {

std::string unescape(const std::string& s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '\\' || i + 1 >= s.size()) {
            out += s[i];
            continue;
        }
        const char c = s[++i];
        if (c == 'n') out += '\n';
        else if (c == 't') out += '\t';
        else if (c == 'x' && i + 2 < s.size()) {
            out += static_cast<char>(std::stoi(s.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else out += c;
    }
    return out;
}

void put(int fd, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0) return;
        done += static_cast<std::size_t>(n);
    }
}

} // namespace

int main(int argc, char** argv) {
    const char* record = std::getenv("STANDIN_RECORD");
    if (record) {
        std::ofstream r(record);
        r << "args\n";
        for (int i = 1; i < argc; ++i) r << argv[i] << '\n' << "--\n";
        char cwd[4096] = {};
        r << "cwd " << (::getcwd(cwd, sizeof cwd) ? cwd : "") << '\n';
        const char* path = std::getenv("PATH");
        r << "path " << (path ? path : "(none)") << '\n';
        std::string input((std::istreambuf_iterator<char>(std::cin)), std::istreambuf_iterator<char>());
        r << "input " << input.size() << '\n';
    }
    const char* scenario = std::getenv("STANDIN_SCENARIO");
    if (!scenario) return 0;
    std::ifstream in(scenario);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string command;
        words >> command;
        std::string rest;
        std::getline(words, rest);
        if (!rest.empty() && rest.front() == ' ') rest.erase(0, 1);
        if (command == "out") put(1, unescape(rest) + "\n");
        else if (command == "raw") put(1, unescape(rest));
        else if (command == "err") put(2, unescape(rest) + "\n");
        else if (command == "errbytes") put(2, std::string(std::stoul(rest), 'e'));
        else if (command == "bigline") put(1, std::string(std::stoul(rest), 'x') + "\n");
        else if (command == "write") {
            const auto tab = rest.find('\t');
            const auto space = tab != std::string::npos ? tab : rest.find(' ');
            std::ofstream f(rest.substr(0, space));
            f << unescape(space == std::string::npos ? "" : rest.substr(space + 1));
        } else if (command == "sleep") ::usleep(static_cast<useconds_t>(std::stoul(rest) * 1000));
        else if (command == "term") {
            if (rest == "ignore") std::signal(SIGTERM, SIG_IGN);
            else if (rest == "zero") {
                std::signal(SIGTERM, [](int) { std::_Exit(0); });
                for (;;) ::pause();
            } else
                for (;;) ::pause();
        } else if (command == "wait") {
            for (;;) ::pause();
        } else if (command == "grandchild") {
            if (::fork() == 0) {
                ::setsid();
                ::usleep(static_cast<useconds_t>(std::stoul(rest) * 1000));
                std::_Exit(0);
            }
        } else if (command == "stubborn") {
            // Ignored before the fork, so that no stop finds the child still without it.
            const auto was = std::signal(SIGTERM, SIG_IGN);
            const pid_t child = ::fork();
            if (child != 0) std::signal(SIGTERM, was);
            if (child == 0) {
                for (int fd = 0; fd < 3; ++fd) ::close(fd);
                ::sleep(60);
                std::_Exit(0);
            }
            std::ofstream(rest) << child << '\n';
        } else if (command == "crash") std::abort();
        else if (command == "exit") return std::stoi(rest);
    }
    return 0;
}
