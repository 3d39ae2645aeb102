// Writes the program's own end and warning sounds as short WAV files (44.1 kHz, 16-bit mono) into
// the folder given: "Glass", "Hero", "Ping", "Submarine", "Purr" and "Tink", made from plain tones
// so that no other system's sound files are needed.

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr int kRate = 44100;

struct Tone {
    double from;      // Hz at the start
    double to;        // Hz at the end
    double seconds;
    double decay;     // per second, of the envelope
    double tremolo;   // Hz; 0 for none
};

std::vector<std::int16_t> render(const Tone& t) {
    const int n = static_cast<int>(t.seconds * kRate);
    std::vector<std::int16_t> out(static_cast<std::size_t>(n));
    double phase = 0;
    for (int i = 0; i < n; ++i) {
        const double time = static_cast<double>(i) / kRate;
        const double f = t.from + (t.to - t.from) * time / t.seconds;
        phase += 2 * M_PI * f / kRate;
        double env = std::exp(-t.decay * time) * std::min(1.0, time * 200);   // 5 ms attack
        if (t.tremolo > 0) env *= 0.6 + 0.4 * std::sin(2 * M_PI * t.tremolo * time);
        const double fadeOut = std::min(1.0, (t.seconds - time) * 100);      // 10 ms release
        out[static_cast<std::size_t>(i)] = static_cast<std::int16_t>(std::lround(0.5 * 32767 * env * fadeOut * std::sin(phase)));
    }
    return out;
}

void put32(std::ofstream& o, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) o.put(static_cast<char>((v >> (8 * i)) & 0xFF));
}
void put16(std::ofstream& o, std::uint16_t v) {
    o.put(static_cast<char>(v & 0xFF));
    o.put(static_cast<char>(v >> 8));
}

bool write(const std::string& path, const std::vector<std::int16_t>& samples) {
    std::ofstream o(path, std::ios::binary | std::ios::trunc);
    if (!o) return false;
    const std::uint32_t bytes = static_cast<std::uint32_t>(samples.size() * 2);
    o.write("RIFF", 4);
    put32(o, 36 + bytes);
    o.write("WAVEfmt ", 8);
    put32(o, 16);
    put16(o, 1);   // PCM
    put16(o, 1);   // mono
    put32(o, kRate);
    put32(o, kRate * 2);
    put16(o, 2);
    put16(o, 16);
    o.write("data", 4);
    put32(o, bytes);
    for (std::int16_t s : samples) put16(o, static_cast<std::uint16_t>(s));
    return static_cast<bool>(o);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make-sounds FOLDER\n");
        return 2;
    }
    const std::string folder = argv[1];
    const std::pair<const char*, Tone> sounds[] = {
        {"Glass", {1318.5, 1318.5, 0.6, 6, 0}},
        {"Hero", {523.3, 784.0, 0.5, 3, 0}},
        {"Ping", {1760, 1760, 0.35, 9, 0}},
        {"Submarine", {233.1, 220, 0.7, 4, 0}},
        {"Purr", {110, 110, 0.45, 3, 24}},
        {"Tink", {2637, 2637, 0.12, 25, 0}},
    };
    for (const auto& [name, tone] : sounds)
        if (!write(folder + "/" + name + ".wav", render(tone))) {
            std::fprintf(stderr, "make-sounds: cannot write %s/%s.wav\n", folder.c_str(), name);
            return 1;
        }
    return 0;
}
