// Every file of the model's registry written as outside input that once crashed or hung a reader:
// the model starts and polls, says what it could not read, and the file's bytes stay as they were
// (or, for the trash, set aside whole under a name of its own).

#include "support/AppModelFixture.h"
#include "base/Sanitizers.h"

#include <utility>

namespace varnok::testing {
namespace {

using Case = std::pair<const char*, std::string>;

std::string repeated(std::string_view piece, std::size_t times) {
    std::string out;
    out.reserve(piece.size() * times);
    for (std::size_t i = 0; i < times; ++i) out += piece;
    return out;
}

// Under AddressSanitizer at -O0 reading 50 MB seven times costs most of a minute; 5 MB still shows
// a reader that copies or rescans the text per byte, and the plain build reads the whole 50 MB.
#if defined(VARNOK_ASAN)
constexpr std::size_t longText = std::size_t(5) << 20;
#else
constexpr std::size_t longText = std::size_t(50) << 20;
#endif

// Made once for the whole run: the long ones are large.
const std::vector<Case>& hostileTexts() {
    static const std::vector<Case> cases = [] {
        constexpr std::size_t deep = 200000;
        std::vector<Case> out;
        out.emplace_back("arrays nested 200,000 deep", std::string(deep, '[') + std::string(deep, ']'));
        out.emplace_back("an entry nested 200,000 deep", "[" + std::string(deep, '[') + std::string(deep, ']') + "]");
        out.emplace_back("objects nested 200,000 deep", repeated("{\"a\":", deep) + "1" + std::string(deep, '}'));
        out.emplace_back("long", "[\"" + std::string(longText, 'x') + "\"]");
        out.emplace_back("cut mid-string", "[{\"name\":\"途中で切");
        out.emplace_back("a NUL", std::string("[{\"name\":\"a\0b\"}]", 16));
        out.emplace_back("not UTF-8", "[{\"name\":\"\xff\xfe\"}]");
        return out;
    }();
    return cases;
}

class FileSweepTest : public ModelFixture {};

TEST_F(FileSweepTest, EveryFileOfTheRegistryReadsBadInputSafely) {
    std::vector<fs::path> files;
    for (const auto& entry : make().files().all()) files.push_back(entry->file());
    dropModel();
    ASSERT_GE(files.size(), 7u);
    for (const fs::path& file : files) {
        for (const auto& [name, text] : hostileTexts()) {
            SCOPED_TRACE(file.filename().string() + ": " + name);
            write(file, text);
            services.log.clear();
            AppModel& m = loaded();
            clock.advance(AppModel::pollInterval);
            // The trash reads quietly and says it in the log; every other kind in a failure notice.
            bool logged = false;
            for (const std::string& line : services.log.lines()) logged = logged || line.find("ゴミ箱") != std::string::npos;
            EXPECT_TRUE((m.notice.get() && m.notice.get()->failed) || logged) << noticeText();
            fs::path aside = file;
            aside += ".damaged";
            if (fs::exists(file)) {
                EXPECT_TRUE(read(file) == text);
                EXPECT_FALSE(fs::exists(aside));
            } else {
                EXPECT_TRUE(read(aside) == text);
            }
            dropModel();
            fs::remove(file);
            fs::remove(aside);
        }
    }
}

} // namespace
} // namespace varnok::testing
