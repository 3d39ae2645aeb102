// Writes the large configuration (1,000 launcher entries and 1,000 rules unless told) into a folder,
// for scripts/bench-startup to start the real program over.

#include "LargeConfig.h"
#include "platform/virtual/VirtualServices.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <string>

int main(int argc, char** argv) {
    using namespace varnok;
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: make-large-config FOLDER [COUNT]\n");
        return 2;
    }
    try {
        const std::filesystem::path folder = std::filesystem::absolute(argv[1]);
        const int count = argc == 3 ? std::stoi(argv[2]) : 1000;
        std::filesystem::create_directories(folder);
        platform::VirtualServices services(folder);
        platform::Platform p = services.platform();
        const Store store(p);
        bench::writeLargeConfig(store, folder, count);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "make-large-config: %s\n", e.what());
        return 1;
    }
    return 0;
}
