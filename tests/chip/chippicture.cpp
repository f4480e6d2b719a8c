// chip_picture PREVIEW.wav CHIP.wav OUT.svg [SECONDS]: the preview and openMSX's recording
// of one program side by side, as docs/measurements.md shows them: the same 30 ms of both waveforms
// from SECONDS on (default 1.5), and under them the level of every 1/30 s of both.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "soundfile.h"

namespace {

// Reads two mono recordings at the same rate, shifts the chip recording by the extra silence
// before its first sound, and builds one SVG string that is written at the end. The top half draws
// the same window of both waveforms, each scaled by the preview's peak in that window, the chip
// also lowered by the median per-frame level difference. The bottom half plots every frame's level
// over the preview's length, the preview raised by that median.
constexpr double kWindowSeconds = 0.03;
constexpr double kFrameSeconds = 1.0 / 30;
constexpr double kFloorDb = -60;

// Returns the index of the first sample louder than 1e-3, or sound.size() when there is none.
std::size_t FirstSound(const std::vector<double>& sound) {
    const auto loud = std::ranges::find_if(sound, [](double sample) { return std::abs(sample) > 1e-3; });
    return static_cast<std::size_t>(loud - sound.begin());
}

double FrameDb(const std::vector<double>& sound, std::size_t first, std::size_t count) {
    double squares = 0;
    for (std::size_t n = first; n < first + count && n < sound.size(); ++n) squares += sound[n] * sound[n];
    // The sum is divided by count even when the sound ends inside the frame, so a cut-off last
    // frame reads quieter. The 1e-30 floor keeps log10 finite on silence, and the result is
    // clamped at -60 dB. Example: a steady amplitude of 0.1 gives a mean square of 0.01, which is
    // -20 dB.
    return std::max(kFloorDb, 10 * std::log10(std::max(squares / static_cast<double>(count), 1e-30)));
}

// A polyline of the samples [first, first + count) of sound, scaled by gain, in a box.
std::string Waveform(const std::vector<double>& sound, std::size_t first, std::size_t count, double gain, double x,
                     double y, double width, double height) {
    std::string points;
    char point[48];
    for (std::size_t n = 0; n < count; ++n) {
        // Samples past the end are drawn as zero, so the line still spans the whole box.
        const double value = first + n < sound.size() ? sound[first + n] * gain : 0.0;
        std::snprintf(point, sizeof point, "%.1f,%.1f ",
                      x + width * static_cast<double>(n) / static_cast<double>(count),
                      y + height / 2 - std::clamp(value, -1.0, 1.0) * height / 2);
        points += point;
    }
    return "<polyline fill=\"none\" stroke=\"#1f5fa8\" stroke-width=\"1\" points=\"" + points + "\"/>\n";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: chip_picture PREVIEW.wav CHIP.wav OUT.svg [SECONDS]\n");
        return 2;
    }
    int previewRate = 0, chipRate = 0;
    const std::vector<double> preview = varnolt::audio::ReadWholeMono(argv[1], previewRate);
    const std::vector<double> chip = varnolt::audio::ReadWholeMono(argv[2], chipRate);
    // Frame and window lengths come from previewRate alone, so they only fit the chip recording
    // when both rates agree.
    if (previewRate != chipRate) {
        std::fprintf(stderr, "chip_picture: the two recordings have different rates\n");
        return 1;
    }
    const double at = argc > 4 ? std::atof(argv[4]) : 1.5;
    // Only a later start of the chip is compensated; if the chip sounds first, the delay stays 0.
    const std::size_t delay = FirstSound(chip) > FirstSound(preview) ? FirstSound(chip) - FirstSound(preview) : 0;

    // Levels per frame, and the chip's level against the preview's, the median difference.
    const auto frameSamples = static_cast<std::size_t>(std::lround(kFrameSeconds * previewRate));
    const std::size_t frames = preview.size() / frameSamples;
    std::vector<double> previewDb(frames), chipDb(frames), differences;
    for (std::size_t f = 0; f < frames; ++f) {
        previewDb[f] = FrameDb(preview, f * frameSamples, frameSamples);
        chipDb[f] = FrameDb(chip, delay + f * frameSamples, frameSamples);
        // Frames where the chip is at or below -40 dB are left out, so silent passages do not pull
        // the median.
        if (chipDb[f] > -40) differences.push_back(chipDb[f] - previewDb[f]);
    }
    std::ranges::sort(differences);
    // For an even count this takes the upper of the two middle values; with no loud frames the
    // gain is 0 dB.
    const double gainDb = differences.empty() ? 0 : differences[differences.size() / 2];
    // Starting above zero keeps 1/peak finite when the window is silent.
    double peak = 1e-9;
    const auto first = static_cast<std::size_t>(at * previewRate);
    // At 44100 Hz the 30 ms window is 1323 samples.
    const auto count = static_cast<std::size_t>(kWindowSeconds * previewRate);
    for (std::size_t n = first; n < first + count && n < preview.size(); ++n)
        peak = std::max(peak, std::abs(preview[n]));

    std::string svg =
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"910\" height=\"425\" font-family=\"sans-serif\" "
        "font-size=\"13\">\n<rect width=\"900\" height=\"425\" fill=\"white\"/>\n";
    char text[256];
    std::snprintf(text, sizeof text,
                  "<text x=\"20\" y=\"24\">varnolt preview, %.3f to %.3f s</text>\n"
                  "<text x=\"465\" y=\"24\">openMSX, YM2413 (NukeYKT core), the same 30 ms</text>\n",
                  at, at + kWindowSeconds);
    svg += text;
    svg += "<rect x=\"20\" y=\"34\" width=\"415\" height=\"160\" fill=\"none\" stroke=\"#bbb\"/>\n";
    svg += "<rect x=\"465\" y=\"34\" width=\"415\" height=\"160\" fill=\"none\" stroke=\"#bbb\"/>\n";
    svg += Waveform(preview, first, count, 1 / peak, 20, 34, 415, 160);
    svg += Waveform(chip, delay + first, count, std::pow(10.0, -gainDb / 20) / peak, 465, 34, 415, 160);
    // rfind finds the last stroke of that colour, which is the chip polyline just appended, so
    // this must run before the blue preview level line is appended below.
    svg.replace(svg.rfind("#1f5fa8"), 7, "#c0392b");  // the chip's waveform in the chip's colour

    // The whole piece: level per 1/30 s, the preview raised by the median difference.
    std::snprintf(text, sizeof text,
                  "<text x=\"20\" y=\"230\">Level of every 1/30 s (dB): openMSX (red) and the preview (blue, dashed, "
                  "%+.1f dB)</text>\n",
                  gainDb);
    svg += text;
    svg += "<rect x=\"20\" y=\"240\" width=\"860\" height=\"160\" fill=\"none\" stroke=\"#bbb\"/>\n";
    // Maps 0 dB to y = 240 and -60 dB to y = 400, and spreads the frames evenly across the
    // 860-pixel width.
    const auto levelLine = [&](const std::vector<double>& db, double shift, const char* style) {
        std::string points;
        char point[48];
        for (std::size_t f = 0; f < frames; ++f) {
            const double value = std::clamp(db[f] + shift, kFloorDb, 0.0);
            std::snprintf(point, sizeof point, "%.1f,%.1f ",
                          20 + 860.0 * static_cast<double>(f) / static_cast<double>(frames),
                          240 + 160 * value / kFloorDb);
            points += point;
        }
        return std::string("<polyline fill=\"none\" ") + style + " points=\"" + points + "\"/>\n";
    };
    // Each label sits 4 pixels below its gridline so the text is centred on it.
    for (const int db : {0, -30, -60}) {
        std::snprintf(text, sizeof text,
                      "<text x=\"884\" y=\"%.1f\" font-size=\"11\">%d</text>\n"
                      "<line x1=\"20\" x2=\"880\" y1=\"%.1f\" y2=\"%.1f\" stroke=\"#eee\"/>\n",
                      240 + 160.0 * db / kFloorDb + 4, db, 240 + 160.0 * db / kFloorDb, 240 + 160.0 * db / kFloorDb);
        svg += text;
    }
    // The end label is frames / 30 s, the preview's length rounded down to whole frames.
    std::snprintf(text, sizeof text,
                  "<text x=\"20\" y=\"415\" font-size=\"11\">0 s</text>\n"
                  "<text x=\"850\" y=\"415\" font-size=\"11\">%.1f s</text>\n",
                  static_cast<double>(frames) * kFrameSeconds);
    svg += text;
    svg += levelLine(chipDb, 0, "stroke=\"#c0392b\" stroke-width=\"1.5\"");
    svg += levelLine(previewDb, gainDb, "stroke=\"#1f5fa8\" stroke-width=\"1.5\" stroke-dasharray=\"4 3\"");
    svg += "</svg>\n";
    std::ofstream(argv[3], std::ios::binary) << svg;
    return 0;
}
