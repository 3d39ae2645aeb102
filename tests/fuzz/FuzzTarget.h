#pragma once
// A fuzz target is one function of arbitrary bytes. Built with libFuzzer (VARNOK_FUZZER) each
// target file is a fuzzer of its own; in the ordinary tests the same function replays every stored
// input of its seeds folder, so a crash found once stays a regression case without clang.
//
// A body catches only the errors its reader promises (JsonError and the like): anything else that
// escapes is a fault, and so is a broken FUZZ_CHECK.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace varnok::fuzz {

using Body = void (*)(std::string_view input);

struct Target {
    std::string name;
    Body body;
};

// Every target linked into this executable, in no particular order.
std::vector<Target>& targets();

struct Registration {
    Registration(const char* name, Body body) { targets().push_back({name, body}); }
};

// A broken property: the fuzzer aborts with the message; a replay reports it as a failure.
void fail(const char* what, const char* file, int line);

} // namespace varnok::fuzz

#define FUZZ_CHECK(cond)                                                    \
    do {                                                                    \
        if (!(cond)) ::varnok::fuzz::fail(#cond, __FILE__, __LINE__);       \
    } while (0)

#ifdef VARNOK_FUZZER
#define VARNOK_FUZZ_TARGET(name)                                                                   \
    static void varnokFuzz_##name(std::string_view input);                                         \
    extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {            \
        varnokFuzz_##name(std::string_view(reinterpret_cast<const char*>(data), size));            \
        return 0;                                                                                  \
    }                                                                                              \
    static void varnokFuzz_##name(std::string_view input)
#else
#define VARNOK_FUZZ_TARGET(name)                                                                   \
    static void varnokFuzz_##name(std::string_view input);                                         \
    static const ::varnok::fuzz::Registration varnokFuzzRegistration_##name(#name, &varnokFuzz_##name); \
    static void varnokFuzz_##name(std::string_view input)
#endif
