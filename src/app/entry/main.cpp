// The process entry: the draft check and the test-window helper are chosen from the arguments and
// the environment before any Qt object exists, so both work without a display.

#include "app/shell/AppProcess.h"
#include "app/shell/ProcessArgs.h"
#include "app/shell/TestWindowHelper.h"
#include "app/views/main/WindowWiring.h"
#include "base/L10n.h"

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
    using namespace varnok;
    const ProcessArgs args = ProcessArgs::scan(argc, argv);
    if (args.check) {
        if (!args.checkPath) {
            std::printf("%s\n", std::string(ProcessArgs::usage).c_str());
            return 2;
        }
        std::printf("%s\n", L("このビルドはまだ下書きを確かめられません").c_str());
        return 1;
    }
    if (const char* value = std::getenv(TestWindowHelper::envKey)) return TestWindowHelper::run(value);
    return AppProcess::run(argc, argv, args, WindowWiring::extensions());
}
