#pragma once
// The other end of a connection for the X11 benchmarks, in place of an X server: it answers the
// connection's setup, the extension queries and every round trip (GetInputFocus), and swallows
// every other request. Events are the benchmark's to send: they carry the sequence of the last
// request, as a server's do.
// It serves on a thread of its own until hold(); from then on the benchmark reads the requests
// itself (serveWaiting), outside the time it measures, so that no hop to the stub's thread lands
// inside the session's time: a real server reads in a process of its own. Round trips need the
// thread: serve() again before one.

#include <xcb/xcb.h>
#include <xcb/xinput.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace varnok::x11bench {

class X11Stub {
public:
    static constexpr std::uint8_t inputOpcode = 131;
    static constexpr std::uint8_t testOpcode = 132;

    X11Stub() {
        if (::socketpair(AF_UNIX, SOCK_STREAM, 0, fds_) != 0) return;
        if (::pipe(wake_) != 0) return;
        serve();
    }
    ~X11Stub() {
        quit_ = true;
        hold();
        ::shutdown(fds_[1], SHUT_RDWR);
        ::close(fds_[1]);
        ::close(wake_[0]);
        ::close(wake_[1]);
    }

    // The thread serves from now on.
    void serve() {
        if (thread_.joinable()) return;
        holding_ = false;
        thread_ = std::thread([this] {
            while (!holding_) {
                pollfd p[2] = {{fds_[1], POLLIN, 0}, {wake_[0], POLLIN, 0}};
                if (::poll(p, 2, -1) <= 0) return;
                if (p[1].revents) break;
                if (!read(false)) return;
            }
        });
    }
    // The thread stops; serveWaiting() reads what the session sends.
    void hold() {
        if (!thread_.joinable()) return;
        holding_ = true;
        const char ch = 1;
        if (::write(wake_[1], &ch, 1) != 1) return;
        thread_.join();
        char drained = 0;
        while (::read(wake_[0], &drained, 1) != 1) {}
    }
    // Reads and answers every request sent so far, without waiting.
    void serveWaiting() {
        while (read(true)) {}
    }

    // The session's end; the session's connection closes it.
    int sessionFd() const { return fds_[0]; }

    // One event of 32 bytes (its sequence is filled in), sent with the others at the next flush.
    template <class E>
    void send(E event) {
        static_assert(sizeof(E) >= 32);
        event.sequence = std::uint16_t(lastRequest_.load());
        if (queued_ + 32 > sizeof queue_) flush();
        std::memcpy(queue_ + queued_, &event, 32);
        queued_ += 32;
    }
    void flush() {
        write(queue_, queued_);
        queued_ = 0;
    }

private:
    void write(const void* bytes, std::size_t n) {
        std::lock_guard g(writing_);
        const char* p = static_cast<const char*>(bytes);
        while (n > 0) {
            const auto w = ::write(fds_[1], p, n);
            if (w <= 0) return;
            p += w;
            n -= std::size_t(w);
        }
    }

    // Reads the requests that came: no allocation, a fixed buffer. False when nothing came (or the
    // connection is gone).
    bool read(bool nowait) {
        {
            const auto n = ::recv(fds_[1], buffer_ + have_, sizeof buffer_ - have_, nowait ? MSG_DONTWAIT : 0);
            if (n <= 0) return false;
            auto& buffer = buffer_;
            auto& have = have_;
            auto& setupSeen = setupSeen_;
            auto& sequence = sequence_;
            have += std::size_t(n);
            std::size_t at = 0;
            for (;;) {
                if (!setupSeen) {
                    if (have - at < 12) break;
                    std::uint16_t name = 0, data = 0;
                    std::memcpy(&name, buffer + at + 6, 2);
                    std::memcpy(&data, buffer + at + 8, 2);
                    const std::size_t whole = 12 + ((name + 3u) & ~3u) + ((data + 3u) & ~3u);
                    if (have - at < whole) break;
                    at += whole;
                    setupSeen = true;
                    answerSetup();
                    continue;
                }
                if (have - at < 4) break;
                std::uint16_t units = 0;
                std::memcpy(&units, buffer + at + 2, 2);
                const std::size_t whole = std::size_t(units) * 4;
                if (whole == 0 || have - at < whole) break;
                const std::uint8_t opcode = std::uint8_t(buffer[at]);
                ++sequence;
                lastRequest_ = sequence;
                if (opcode == XCB_QUERY_EXTENSION) answerExtension(sequence, buffer + at);
                else if (opcode == XCB_GET_INPUT_FOCUS) answerFocus(sequence);
                at += whole;
            }
            std::memmove(buffer, buffer + at, have - at);
            have -= at;
        }
        return true;
    }

    void answerSetup() {
        xcb_setup_t setup{};
        setup.status = 1;
        setup.protocol_major_version = 11;
        setup.length = (sizeof setup - 8) / 4;
        setup.resource_id_base = 0x00400000;
        setup.resource_id_mask = 0x001fffff;
        setup.maximum_request_length = 65535;
        setup.bitmap_format_scanline_unit = 32;
        setup.bitmap_format_scanline_pad = 32;
        setup.min_keycode = 8;
        setup.max_keycode = 255;
        write(&setup, sizeof setup);
    }

    void answerExtension(std::uint32_t sequence, const char* request) {
        std::uint16_t length = 0;
        std::memcpy(&length, request + 4, 2);
        const char* name = request + 8;
        unsigned char reply[32] = {};
        reply[0] = 1;
        const std::uint16_t s = std::uint16_t(sequence);
        std::memcpy(reply + 2, &s, 2);
        const bool input = length == 15 && std::memcmp(name, "XInputExtension", 15) == 0;
        const bool test = length == 5 && std::memcmp(name, "XTEST", 5) == 0;
        reply[8] = input || test;
        reply[9] = input ? inputOpcode : test ? testOpcode : 0;
        write(reply, 32);
    }

    void answerFocus(std::uint32_t sequence) {
        unsigned char reply[32] = {};
        reply[0] = 1;
        const std::uint16_t s = std::uint16_t(sequence);
        std::memcpy(reply + 2, &s, 2);
        write(reply, 32);
    }

    int fds_[2] = {-1, -1};
    int wake_[2] = {-1, -1};
    std::thread thread_;
    std::atomic<bool> quit_{false};
    std::atomic<bool> holding_{false};
    char buffer_[1 << 16];
    std::size_t have_ = 0;
    bool setupSeen_ = false;
    std::uint32_t sequence_ = 0;
    std::atomic<std::uint32_t> lastRequest_{0};
    std::mutex writing_;
    char queue_[32 * 64];
    std::size_t queued_ = 0;
};

} // namespace varnok::x11bench
