/*
 * Supplies the suites with fixed answers, repeatable images, checks over whole lists, and readers
 * for click files and menus. The frame checks build on actionFrame and insideFixedScreen, so they
 * share one window and one screen. Undecodable macro JSON and unusable click files come back as
 * none or -1, so a suite can compare them like other values. Menu reading is split in two:
 * readMenus moves the blocking readMenusNow onto the accessibility queue and awaits its answer.
 */
#include "selftest/suites/SuiteHelpers.h"

#include "base/Files.h"
#include "base/Json.h"
#include "base/Scheduler.h"
#include "base/Text.h"
#include "platform/AXWindows.h"
#include "window/MenuSelect.h"
#include "window/WindowGeometry.h"

#include <charconv>
#include <exception>
#include <fstream>
#include <memory>
#include <system_error>

namespace varnok::SelfTest {

bool allStepsValid(const std::vector<MacroStep>& steps) {
    for (const MacroStep& s : steps)
        if (!s.isValid()) return false;
    return true;
}

bool isFinder(std::string_view bundleID) { return bundleID == "com.apple.finder"; }

std::string fixedFileAnswer() { return "/試し/試し.txt"; }

bool pathExists(std::string_view path) { return path == "/tmp/ある"; }

bool mentionsRepeatSteps(const std::vector<std::string>& texts) {
    for (const std::string& t : texts)
        if (t.find("繰り返す手順") != std::string::npos) return true;
    return false;
}

GrayImage pattern(int w, int h, std::uint32_t seed) {
    GrayImage img;
    // Negative sizes become 0 and give an empty image, not a huge unsigned allocation.
    img.w = std::max(w, 0);
    img.h = std::max(h, 0);
    img.px.resize(static_cast<std::size_t>(img.w) * static_cast<std::size_t>(img.h));
    std::uint32_t x = seed;
    for (std::uint8_t& b : img.px) {
        // Unsigned arithmetic wraps at 32 bits, so a seed gives the same bytes on any machine. The
        // top byte is used because the low bits of such a sequence repeat after short periods.
        x = x * 1664525u + 1013904223u;
        b = static_cast<std::uint8_t>(x >> 24);
    }
    auto at = [&img](int cx, int cy) -> std::uint8_t& { return img.px[std::size_t(cy) * std::size_t(img.w) + std::size_t(cx)]; };
    // Going row by row in place, the upper and left inner neighbours are already smoothed while
    // the lower and right ones are still raw. Changing the loop order or writing to a copy would
    // change the pixels. An image under 3 pixels in either direction has no inner pixels and stays
    // raw.
    for (int y = 1; y + 1 < img.h; ++y)
        for (int cx = 1; cx + 1 < img.w; ++cx)
            at(cx, y) = static_cast<std::uint8_t>((int(at(cx, y - 1)) + at(cx, y + 1) + at(cx - 1, y) + at(cx + 1, y)) / 4);
    return img;
}

std::optional<GrayImage> imageFromBytes(std::string_view bytes) {
    constexpr std::size_t n = std::size_t(bytesImageWidth) * bytesImageHeight;
    // 16 × 8 needs 128 bytes: 127 give none, and bytes after the 128th are ignored.
    if (bytes.size() < n) return std::nullopt;
    GrayImage img;
    img.w = bytesImageWidth;
    img.h = bytesImageHeight;
    img.px.assign(bytes.begin(), bytes.begin() + std::ptrdiff_t(n));
    return img;
}

bool validWithoutDays(const MacroTrigger& trigger) {
    MacroTrigger copy = trigger;
    copy.days.clear();
    return copy.isValid();
}

std::optional<std::string> typeIn(std::string_view text, const AbbrWatch::Abbrs& abbrs, bool ascii) {
    std::optional<std::string> last;
    std::string buffer;
    const std::size_t count = graphemeCount(text);
    std::size_t done = 0;
    for (std::size_t i = 1; i <= count; ++i) {
        // The prefix length grows by one whole character per round, and the part past done is that
        // character. For "aあ" it is 1, then 4, so the second piece is the three bytes of "あ".
        const std::size_t upTo = graphemePrefix(text, i).size();
        const std::string_view ch = text.substr(done, upTo - done);
        done = upTo;
        std::int64_t code = 0;
        // Ordinary characters go in with code 0 and their text; the three key symbols go in with
        // their code and no text, so the symbol itself is never typed.
        std::string_view chars = ch;
        if (ch == "⌫") code = 51, chars = {};
        else if (ch == "⏎") code = 36, chars = {};
        else if (ch == "␣") code = 49, chars = {};
        // The returned buffer must feed the next call, as it carries what has been typed so far.
        AbbrWatch::Fed fed = AbbrWatch::feed(buffer, code, false, chars, ascii, abbrs);
        buffer = std::move(fed.buffer);
        // A later hit replaces an earlier one, while a key without a hit leaves it in place.
        if (fed.hit) last = std::move(fed.hit);
    }
    return last;
}

std::optional<Macro> macroFromData(std::string_view json) {
    try {
        return decodeJson<Macro>(json);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::optional<platform::Rect> actionFrame(WindowAction action) {
    return WindowGeometry::frame(action, fixedWindow, {fixedScreen});
}

bool roundTrips(const std::vector<platform::Rect>& rects) {
    for (const platform::Rect& r : rects)
        if (WindowGeometry::fromAX(WindowGeometry::toAX(r, fixedPrimaryHeight), fixedPrimaryHeight) != r) return false;
    return true;
}

bool insideFixedScreen(const platform::Rect& r) {
    const platform::Rect& s = fixedScreen;
    // Touching edges count as inside: the fixed screen contains itself, as 33 + 923 = 956 on both
    // sides. Negative sizes are refused because they could pass the far-edge tests.
    return r.width >= 0 && r.height >= 0 && r.x >= s.x && r.y >= s.y && r.x + r.width <= s.x + s.width &&
           r.y + r.height <= s.y + s.height;
}

bool allInsideScreen(const std::vector<std::optional<platform::Rect>>& rects) {
    for (const auto& r : rects)
        if (!r || !insideFixedScreen(*r)) return false;
    return true;
}

bool allActionsInside(const std::vector<WindowAction>& actions) {
    for (WindowAction a : actions) {
        const auto r = actionFrame(a);
        if (!r || !insideFixedScreen(*r)) return false;
    }
    return true;
}

bool actionsHaveSpots(const std::vector<WindowAction>& actions) {
    for (WindowAction a : actions) {
        if (a == WindowAction::maximize) continue;
        // Goes from the action to a spot by name and back through action(), so a spot whose name
        // matches but which maps to another action fails.
        const auto spot = caseNamed<WindowSpot>(caseName(a));
        if (!spot || action(*spot) != a) return false;
    }
    return true;
}

std::vector<WindowAction> actionsOf(const std::vector<WindowActionSection>& groups) {
    std::vector<WindowAction> out;
    for (const WindowActionSection& g : groups) out.insert(out.end(), g.actions.begin(), g.actions.end());
    return out;
}

std::vector<WindowAction> actionsOf(const std::vector<WindowSpot>& spots) {
    std::vector<WindowAction> out;
    // Spots without an action are left out, so the result can be shorter than the input.
    for (WindowSpot s : spots)
        if (const auto a = action(s)) out.push_back(*a);
    return out;
}

int clicks(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return -1;
    std::string text;
    try {
        text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    } catch (const std::exception&) {
        // A folder in its place opens but cannot be read.
        return -1;
    }
    if (text.empty() || !isValidUtf8(text)) return -1;
    std::string_view digits = text;
    // from_chars takes a minus but no plus, so one sign is stripped by hand. A second sign is
    // refused below, or "+-5" would be read as a number.
    bool negative = false;
    if (digits.front() == '+' || digits.front() == '-') {
        negative = digits.front() == '-';
        digits.remove_prefix(1);
    }
    if (digits.empty() || digits.front() == '+' || digits.front() == '-') return -1;
    long long value = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // The whole text must be digits: "12" gives 12, but "12" followed by a newline gives -1.
    if (ec != std::errc() || end != digits.data() + digits.size()) return -1;
    // The parsed value cannot be negative here, so negating it cannot overflow. The wider type
    // lets 2147483648 parse and then be refused by the range test instead of wrapping.
    value = negative ? -value : value;
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max()) return -1;
    return int(value);
}

std::optional<std::size_t> screenUnder(const std::vector<SnapScreen>& screens, platform::Point point) {
    for (std::size_t i = 0; i < screens.size(); ++i)
        if (screens[i].full.contains(point)) return i;
    return std::nullopt;
}

CleanUp::CleanUp(std::function<void()> terminateChild, std::filesystem::path file)
    : terminate_(std::move(terminateChild)), file_(std::move(file)) {}

// The child is told to end before its file is removed. The callback must not throw, because an
// exception leaving a destructor ends the process.
CleanUp::~CleanUp() {
    if (terminate_) terminate_();
    removeFile(file_);
}

void removeFile(const std::filesystem::path& path) {
    if (path.empty()) return;
    std::error_code ec;
    // Also takes a folder with its contents, and the error code keeps file-system failures from
    // throwing.
    std::filesystem::remove_all(path, ec);
}

MenuReading readMenusNow(platform::AXWindows& ax, std::int32_t pid) {
    MenuReading r;
    const std::vector<MenuSelect::Node> tree = MenuSelect::tree(ax, pid, MenuSelect::treeDepth);
    r.topLevel = tree.size();
    std::string top;
    for (const MenuSelect::Node& menu : tree) {
        if (menu.children.empty()) continue;
        top = menu.title;
        r.path = {menu.title};
        // If all children have submenus, the path keeps one title, the lookup below is skipped and
        // found stays false.
        for (const MenuSelect::Node& child : menu.children)
            if (child.children.empty()) {
                r.path.push_back(child.title);
                break;
            }
        break;
    }
    if (r.path.size() >= 2) {
        try {
            MenuSelect::find(ax, r.path, pid);
            r.found = true;
        } catch (const std::exception&) {
            r.found = false;
        }
    }
    try {
        // Counterpart to the lookup above: a find that accepted any title would leave
        // impossibleThrew false. The top title is empty when no menu has children.
        MenuSelect::find(ax, {top, std::string(impossibleItem)}, pid);
    } catch (const std::exception&) {
        r.impossibleThrew = true;
    }
    return r;
}

Task<MenuReading> readMenus(Scheduler& scheduler, platform::AXWindows& ax, std::int32_t pid) {
    std::function<void(std::function<void(MenuReading)>)> begin = [&ax, pid](std::function<void(MenuReading)> reply) {
        // Shared by the work and the reply, so the reading outlives whichever lambda is destroyed
        // first. The seam is held by reference and must outlive the task.
        auto reading = std::make_shared<MenuReading>();
        ax.offMain("selftest-menu", [&ax, pid, reading] { *reading = readMenusNow(ax, pid); },
                   [reading, reply] { reply(*reading); });
    };
    const std::optional<MenuReading> got = co_await completion<MenuReading>(scheduler, std::move(begin));
    // Without an answer the result is a default reading: no menus and both flags false.
    co_return got.value_or(MenuReading{});
}

PlaceFolders placeSetup(const std::filesystem::path& root, std::string_view bundleID) {
    std::error_code ec;
    // The root itself stays: it was made private, and one made again by its name could be anyone's.
    for (auto it = std::filesystem::directory_iterator(root, ec); !ec && it != std::filesystem::directory_iterator();
         it.increment(ec)) {
        // A separate error code, so an entry that cannot be removed does not end the loop over the
        // others.
        std::error_code gone;
        std::filesystem::remove_all(it->path(), gone);
    }
    const std::filesystem::path old = root / "Varnok";
    // Comes before the file is written, since opening a stream does not create folders.
    std::filesystem::create_directories(old / "クリップボード", ec);
    {
        std::ofstream out(old / "macros.json", std::ios::binary | std::ios::trunc);
        out << "[]";
    }
    // The empty last part adds a trailing separator. The new folder is only named here, not
    // created.
    return {old, root / std::string(bundleID) / ""};
}

} // namespace varnok::SelfTest
