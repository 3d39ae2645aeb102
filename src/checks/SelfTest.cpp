#include "checks/SelfTest.h"

#include "base/Sanitizers.h"
#include "base/Uuid.h"
#include "platform/ProcessMemory.h"

#include <charconv>
#include <cmath>
#include <clocale>
#include <cstdio>
#include <locale.h>
#include <fstream>
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

#if defined(VARNOK_ASAN)
// The sanitizer runtime's own call (g++ ships no header that declares it).
extern "C" void __sanitizer_purge_allocator();
#endif

namespace varnok::SelfTest {

namespace {
std::string shortest(double v) {
    if (std::isnan(v)) return "nan";
    if (std::isinf(v)) return v > 0 ? "inf" : "-inf";
    char buf[64];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
    if (ec != std::errc()) return "nan";
    return std::string(buf, end);
}
} // namespace

std::string number(double v) {
    std::string s = shortest(v);
    if (std::isfinite(v) && s.find_first_of(".e") == std::string::npos) s += ".0";
    return s;
}

std::string point(platform::Point p) { return "(" + number(p.x) + ", " + number(p.y) + ")"; }

std::string rect(const platform::Rect& r) {
    return "(" + number(r.x) + ", " + number(r.y) + ", " + number(r.width) + ", " + number(r.height) + ")";
}

std::string frameText(const platform::Rect& r) {
    return "{{" + shortest(r.x) + ", " + shortest(r.y) + "}, {" + shortest(r.width) + ", " + shortest(r.height) + "}}";
}

std::string boolText(bool b) { return b ? "true" : "false"; }

namespace {
// Qt sets the process locale from the environment; the checks' texts keep the full stop whatever it is.
class CNumbers {
public:
    CNumbers() : c_(::newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(0))), old_(c_ ? ::uselocale(c_) : nullptr) {}
    ~CNumbers() {
        if (!c_) return;
        ::uselocale(old_);
        ::freelocale(c_);
    }
    CNumbers(const CNumbers&) = delete;
    CNumbers& operator=(const CNumbers&) = delete;

private:
    locale_t c_;
    locale_t old_;
};
} // namespace

namespace {
// As long as the pattern makes it: a title cut by a buffer would end mid-character.
template <typename... Numbers>
std::string printed(const char* pattern, Numbers... numbers) {
    CNumbers c;
    const int length = std::snprintf(nullptr, 0, pattern, numbers...);
    if (length <= 0) return {};
    std::string out(static_cast<std::size_t>(length), '\0');
    std::snprintf(out.data(), out.size() + 1, pattern, numbers...);
    return out;
}
} // namespace

std::string format(const char* pattern, double v) { return printed(pattern, v); }

std::string format(const char* pattern, double a, double b) { return printed(pattern, a, b); }

std::optional<std::filesystem::path> makePrivateFolder(const std::string& prefix) {
    std::error_code ec;
    const std::filesystem::path base = std::filesystem::temp_directory_path(ec);
    if (ec) return std::nullopt;
    for (int attempt = 0; attempt < 3; ++attempt) {
        const std::filesystem::path folder = base / (prefix + Uuid::random().string());
        // mkdir fails on a name that exists, whoever made it.
        if (::mkdir(folder.c_str(), 0700) == 0) return folder;
        if (errno != EEXIST) return std::nullopt;
    }
    return std::nullopt;
}

double footprintMB(platform::ProcessMemory& memory) {
#if defined(VARNOK_ASAN)
    // AddressSanitizer keeps freed memory in its quarantine to catch late uses; it is not ours.
    __sanitizer_purge_allocator();
#endif
    return memory.footprintMB();
}

Task<void> wait(Scheduler& scheduler, double seconds, CancelToken cancel) {
    try {
        co_await sleep(scheduler, seconds, cancel);
    } catch (const Cancelled&) {
    }
}

} // namespace varnok::SelfTest
