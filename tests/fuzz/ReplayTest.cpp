// Replays every stored input of every fuzz target: the seeds and each crash a fuzzer once found.

#include "FuzzTarget.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace varnok::fuzz {

namespace {

namespace fs = std::filesystem;

// Runs fuzz targets over stored files as ordinary tests. Targets gather in the list behind
// targets(), and each one's name selects its folder under VARNOK_FUZZ_SEEDS. A broken property
// reaches fail(), which throws this type instead of aborting, so the replay loop records the
// failure and goes on to the next file.
struct PropertyFailure : std::logic_error {
    using std::logic_error::logic_error;
};

fs::path seedsOf(const std::string& name) { return fs::path(VARNOK_FUZZ_SEEDS) / name; }

std::string bytesOf(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A missing folder sets ec and yields an empty list, which the seed test reports as no seeds.
std::vector<fs::path> inputsOf(const std::string& name) {
    std::vector<fs::path> out;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(seedsOf(name), ec))
        if (e.is_regular_file()) out.push_back(e.path());
    // Directory order is unspecified; sorting keeps replays in the same order.
    std::sort(out.begin(), out.end());
    return out;
}

} // namespace

std::vector<Target>& targets() {
    // Built on the first call, so static initialisers in other files can use it in whatever order
    // they run.
    static std::vector<Target> all;
    return all;
}

void fail(const char* what, const char* file, int line) {
    throw PropertyFailure(std::string(what) + " (" + file + ":" + std::to_string(line) + ")");
}

TEST(FuzzInputs, EveryTargetHasSeedsAndEverySeedFolderATarget) {
    // With no targets, the loops in both tests would pass without checking anything.
    ASSERT_FALSE(targets().empty());
    for (const Target& t : targets()) EXPECT_FALSE(inputsOf(t.name).empty()) << t.name << " has no seeds";
    for (const auto& e : fs::directory_iterator(VARNOK_FUZZ_SEEDS)) {
        // A plain file at the top level counts as a name too, and fails unless a target matches.
        const std::string name = e.path().filename().string();
        EXPECT_TRUE(std::any_of(targets().begin(), targets().end(), [&](const Target& t) { return t.name == name; }))
            << "seeds without a target: " << name;
    }
}

TEST(FuzzInputs, EveryStoredInputReplaysWithoutAFault) {
    for (const Target& t : targets()) {
        for (const fs::path& file : inputsOf(t.name)) {
            SCOPED_TRACE(t.name + "/" + file.filename().string());
            try {
                // The temporary string lives until body returns, so views into it hold during the
                // call.
                t.body(bytesOf(file));
            } catch (const std::exception& e) {
                ADD_FAILURE() << "escaped: " << e.what();
            } catch (...) {
                ADD_FAILURE() << "escaped: an exception of an unknown type";
            }
        }
    }
}

} // namespace varnok::fuzz
