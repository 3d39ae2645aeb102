// Writes the large configuration (1,000 launcher entries and 1,000 rules unless told, and the macros
// and palettes asked for) into a folder, for scripts/bench-startup to start the real program over.

#include "LargeConfig.h"
#include "platform/virtual/VirtualServices.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <string>

int main(int argc, char** argv) {
    using namespace varnok;
    if (argc < 2 || argc > 5) {
        std::fprintf(stderr, "usage: make-large-config FOLDER [COUNT [MACROS [PALETTES]]]\n");
        return 2;
    }
    try {
        const std::filesystem::path folder = std::filesystem::absolute(argv[1]);
        const int count = argc >= 3 ? std::stoi(argv[2]) : 1000;
        const int macros = argc >= 4 ? std::stoi(argv[3]) : 0;
        const int palettes = argc >= 5 ? std::stoi(argv[4]) : 0;
        std::filesystem::create_directories(folder);
        platform::VirtualServices services(folder);
        platform::Platform p = services.platform();
        const Store store(p);
        bench::writeLargeConfig(store, folder, count, macros, palettes);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "make-large-config: %s\n", e.what());
        return 1;
    }
    return 0;
}
