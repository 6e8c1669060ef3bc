// Writes the stopwatch's five cue sounds as 16-bit mono WAV files. Run
// through scripts/synth-sounds; the results are committed, so the build
// never needs this.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr int kRate = 22050;
constexpr double kPi = 3.14159265358979323846;

// A tone gliding from `from` to `to` Hz, with soft edges.
struct Tone {
    double from;
    double to;
    double seconds;
    double gapAfter = 0;
};

std::vector<int16_t> render(const std::vector<Tone> &tones)
{
    std::vector<int16_t> samples;
    for (const Tone &tone : tones) {
        const int count = int(tone.seconds * kRate);
        const int edge = std::min(count / 4, kRate / 200);
        double phase = 0;
        for (int i = 0; i < count; ++i) {
            const double t = double(i) / count;
            const double hz = tone.from + (tone.to - tone.from) * t;
            phase += 2 * kPi * hz / kRate;
            double gain = 1;
            if (i < edge)
                gain = double(i) / edge;
            else if (i > count - edge)
                gain = double(count - i) / edge;
            // A little second harmonic makes it carry over music.
            const double value = 0.8 * std::sin(phase) + 0.2 * std::sin(2 * phase);
            samples.push_back(int16_t(value * gain * 0.6 * 32767));
        }
        samples.insert(samples.end(), std::size_t(tone.gapAfter * kRate), 0);
    }
    return samples;
}

void put32(std::ofstream &out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.put(char((v >> (8 * i)) & 0xff));
}

void put16(std::ofstream &out, uint16_t v)
{
    out.put(char(v & 0xff));
    out.put(char(v >> 8));
}

bool write(const std::string &path, const std::vector<int16_t> &samples)
{
    std::ofstream out(path, std::ios::binary);
    const uint32_t bytes = uint32_t(samples.size() * 2);
    out.write("RIFF", 4);
    put32(out, 36 + bytes);
    out.write("WAVEfmt ", 8);
    put32(out, 16);
    put16(out, 1); // PCM
    put16(out, 1); // mono
    put32(out, kRate);
    put32(out, kRate * 2);
    put16(out, 2);
    put16(out, 16);
    out.write("data", 4);
    put32(out, bytes);
    for (int16_t s : samples)
        put16(out, uint16_t(s));
    return bool(out);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    const std::string dir = argv[1];
    struct Cue {
        const char *name;
        std::vector<Tone> tones;
    };
    const std::vector<Cue> cues = {
        // Get ready: two short mid beeps.
        {"training_start_preparacion", {{660, 660, 0.12, 0.08}, {660, 660, 0.12}}},
        // Go: a rising, longer tone.
        {"training_start_ejecucion", {{700, 1050, 0.35}}},
        // Rest: a falling tone.
        {"training_start_descanso", {{660, 392, 0.45}}},
        // Countdown ticks, one pitch per phase.
        {"training_last_seconds", {{988, 988, 0.1}}},
        {"training_last_seconds2", {{1319, 1319, 0.1}}},
    };
    for (const Cue &cue : cues) {
        const std::string path = dir + "/" + cue.name + ".wav";
        if (!write(path, render(cue.tones))) {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
