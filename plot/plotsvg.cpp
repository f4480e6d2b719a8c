#include "plotsvg.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string_view>
#include <vector>

#include "analysisfile.h"
#include "conversion.h"
#include "files.h"
#include "plotaxes.h"
#include "quantise.h"
#include "svgwriter.h"
#include "worktables.h"

namespace varnolt::plot {

namespace {

constexpr int kHighestNoteByte = 255;

// Bright, and told apart by colour-blind eyes as well.
constexpr std::array<std::string_view, kNoteVolumeChannels> kChannelColours = {"#d55e00", "#0072b2", "#009e73",
                                                                               "#cc79a7", "#e69f00"};

// Dots are drawn in classes 9 dB apart, the loudest first in this table.
struct DotClass {
    double lowestDecibels;
    double diameter;
    double opacity;
};
constexpr std::array<DotClass, 5> kDotClasses = {
    {{-9, 5, 0.5}, {-18, 4.2, 0.42}, {-27, 3.5, 0.34}, {-36, 2.8, 0.27}, {-1e300, 2.2, 0.2}}};
// Partials closer than this on the page are one dot, the loudest of them: a long file
// has many frames to a pixel.
constexpr double kDotCellPixels = 2;
// A note of one frame in a long file would be a hair nobody sees.
constexpr double kThinnestNotePixels = 1;

const std::uint8_t* NoteVolumeAt(int frame, int channel) {
    return &NoteVolumeTable[static_cast<std::size_t>(frame) * kNoteVolumeFrameBytes +
                            static_cast<std::size_t>(channel) * 2];
}

// Where a partial is drawn as a dot: it could sound at the loudest volume setting, and its
// pitch lies where a note byte can reach. Its position in semitones, or NaN.
double DotSemitones(int frame, int partial) {
    const std::size_t index = static_cast<std::size_t>(frame) * kTablePartials + partial;
    const double frequency = FrequencyTable[index];
    const double level = LevelTable[index];
    if (!(frequency > 0) || QuantiseChannel(frequency, level, kHighestVolume).volume == 0) return NAN;
    const double semitones = SemitonesOf(frequency);
    return semitones < kHighestNoteByte + 0.5 ? semitones : NAN;
}

// The octaves that hold every note played and every dot, at least two of them.
Axes FitAxes(const PlotCaption& caption) {
    int lowest = kHighestNoteByte;
    int highest = 0;
    for (int f = 0; f < caption.frameCount; ++f) {
        for (int k = 0; k < caption.channelCount; ++k) {
            const std::uint8_t* pair = NoteVolumeAt(f, k);
            if (pair[1] == 0) continue;
            lowest = std::min<int>(lowest, pair[0]);
            highest = std::max<int>(highest, pair[0]);
        }
        for (int p = 0; p < kTablePartials; ++p) {
            const double semitones = DotSemitones(f, p);
            if (std::isnan(semitones)) continue;
            const int note = static_cast<int>(std::lround(semitones));
            lowest = std::min(lowest, note);
            highest = std::max(highest, note);
        }
    }
    return AxesForNotes(lowest, highest, caption.frameCount, caption.framesPerSecond);
}

void AppendHeader(std::string& out, const PlotCaption& caption, const Axes& axes) {
    const double seconds = static_cast<double>(caption.frameCount) / caption.framesPerSecond;
    const std::string title = XmlText(caption.fileName) + " · " + Integer(caption.frameCount) + " frames of 1/" +
                              Integer(caption.framesPerSecond) + " s (" + Number(seconds, 1) + " s) · " +
                              Integer(caption.channelCount) + " channels";
    out += "<title>";
    out += title;
    out += "</title>\n";
    AppendText(out, kPlotLeft, 26, "font-size=\"17\" font-weight=\"bold\"", title);
    AppendText(out, kPlotRight, 26, "text-anchor=\"end\" fill=\"#555\"",
               "bars: the notes the program plays, a tie as one bar · gaps: rests");

    // Legend: the channels, the dots, the octaves MML cannot play.
    double x = kPlotLeft;
    constexpr double kLegendY = 52;
    for (int k = 0; k < caption.channelCount; ++k) {
        AppendRect(out, x, kLegendY - 10, 22, 10, "fill=\"" + std::string(kChannelColours[k]) + "\"");
        AppendText(out, x + 28, kLegendY, {}, "channel " + Integer(k + 1));
        x += 104;
    }
    x += 12;
    for (std::size_t c = 0; c < kDotClasses.size(); ++c) {
        out += "<path d=\"M";
        AppendNumber(out, x + 4 + 8 * static_cast<double>(kDotClasses.size() - 1 - c));
        out += ' ';
        AppendNumber(out, kLegendY - 5);
        out += "h0\" stroke=\"#000\" stroke-linecap=\"round\" stroke-width=\"";
        AppendNumber(out, kDotClasses[c].diameter);
        out += "\" stroke-opacity=\"";
        AppendNumber(out, kDotClasses[c].opacity, 2);
        out += "\"/>\n";
    }
    AppendText(out, x + 46, kLegendY, {}, "the analysis' eight partials (larger, darker: louder)");
    if (axes.ShowsUnplayableOctaves()) {
        x += 420;
        AppendRect(out, x, kLegendY - 11, 22, 12, "fill=\"url(#unplayable)\" stroke=\"#bbb\"");
        AppendText(out, x + 28, kLegendY, {}, "beyond O1–O8");
    }
}

// Every partial that could sound, as one dot per cell of the page: one path per loudness
// class, each dot a round cap on an empty segment, a dozen bytes a dot.
void AppendDots(std::string& out, const Axes& axes) {
    const int framesPerColumn = std::max(1, static_cast<int>(std::ceil(kDotCellPixels / axes.FramePixels())));
    // Dots shrink where frames lie close, or they would merge into a grey wall.
    const double dotScale = std::clamp(axes.FramePixels() / 4, 0.5, 1.0);
    const int rowCount = static_cast<int>((kPlotBottom - kPlotTop) / kDotCellPixels) + 1;
    struct Dot {
        double level = -1;
        double y = 0;
    };
    std::vector<Dot> cells(static_cast<std::size_t>(rowCount));
    std::vector<int> touched;
    std::array<std::string, kDotClasses.size()> paths;

    for (int first = 0; first < axes.frameCount; first += framesPerColumn) {
        const int last = std::min(first + framesPerColumn, axes.frameCount);
        for (int f = first; f < last; ++f) {
            for (int p = 0; p < kTablePartials; ++p) {
                const double semitones = DotSemitones(f, p);
                if (std::isnan(semitones)) continue;
                const double y = axes.Y(semitones);
                const int row = std::clamp(static_cast<int>((y - kPlotTop) / kDotCellPixels), 0, rowCount - 1);
                const double level = LevelTable[static_cast<std::size_t>(f) * kTablePartials + p];
                if (cells[row].level < 0) touched.push_back(row);
                if (level > cells[row].level) cells[row] = {level, y};
            }
        }
        const double x = axes.X((first + last) / 2.0);
        for (const int row : touched) {
            const double decibels = 20 * std::log10(cells[row].level / kFullScaleLevel);
            std::size_t c = 0;
            while (decibels < kDotClasses[c].lowestDecibels) ++c;
            std::string& path = paths[c];
            path += 'M';
            AppendNumber(path, x);
            path += ' ';
            AppendNumber(path, cells[row].y);
            path += "h0";
            cells[row] = Dot{};
        }
        touched.clear();
    }
    // The faintest first, so that louder dots lie on top.
    for (std::size_t c = kDotClasses.size(); c-- > 0;) {
        if (paths[c].empty()) continue;
        out += "<path class=\"partials\" fill=\"none\" stroke=\"#000\" stroke-linecap=\"round\" stroke-width=\"";
        AppendNumber(out, kDotClasses[c].diameter * dotScale, 2);
        out += "\" stroke-opacity=\"";
        AppendNumber(out, kDotClasses[c].opacity, 2);
        out += "\" d=\"";
        out += paths[c];
        out += "\"/>\n";
    }
}

// One bar per tied note: consecutive frames of one note with a volume above 0.
void AppendNotes(std::string& out, const Axes& axes, const PlotCaption& caption) {
    const double barHeight = std::max(1.5, 0.7 * axes.SemitonePixels());
    const double secondsPerFrame = 1.0 / caption.framesPerSecond;
    for (int k = 0; k < caption.channelCount; ++k) {
        out += "<g class=\"channel\" data-channel=\"";
        AppendInteger(out, k + 1);
        out += "\" fill=\"";
        out += kChannelColours[k];
        out += "\" fill-opacity=\"0.85\">\n";
        int f = 0;
        while (f < caption.frameCount) {
            const std::uint8_t* start = NoteVolumeAt(f, k);
            if (start[1] == 0) {
                ++f;
                continue;
            }
            const int note = start[0];
            int quietest = start[1];
            int loudest = start[1];
            int end = f + 1;
            for (; end < caption.frameCount; ++end) {
                const std::uint8_t* pair = NoteVolumeAt(end, k);
                if (pair[1] == 0 || pair[0] != note) break;
                quietest = std::min<int>(quietest, pair[1]);
                loudest = std::max<int>(loudest, pair[1]);
            }
            out += "<rect class=\"note\" x=\"";
            AppendNumber(out, axes.X(f), 2);
            out += "\" y=\"";
            AppendNumber(out, axes.Y(note) - barHeight / 2);
            out += "\" width=\"";
            AppendNumber(out, std::max(axes.X(end) - axes.X(f), kThinnestNotePixels), 2);
            out += "\" height=\"";
            AppendNumber(out, barHeight);
            out += "\" data-note=\"";
            AppendInteger(out, note);
            out += "\" data-first-frame=\"";
            AppendInteger(out, f);
            out += "\" data-frames=\"";
            AppendInteger(out, end - f);
            out += "\"><title>channel ";
            AppendInteger(out, k + 1);
            out += ": ";
            out += NoteName(note);
            out += ", frames ";
            AppendInteger(out, f);
            if (end - f > 1) {
                out += "–";
                AppendInteger(out, end - 1);
            }
            out += " (";
            AppendNumber(out, f * secondsPerFrame, 2);
            out += "–";
            AppendNumber(out, end * secondsPerFrame, 2);
            out += " s), V";
            AppendInteger(out, quietest);
            if (loudest != quietest) {
                out += "–";
                AppendInteger(out, loudest);
            }
            out += "</title></rect>\n";
            f = end;
        }
        out += "</g>\n";
    }
}

}  // namespace

std::string BuildPlotSvg(const PlotCaption& caption) {
    const Axes axes = FitAxes(caption);
    std::string out;
    out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"";
    AppendInteger(out, static_cast<long long>(kWidth));
    out += "\" height=\"";
    AppendInteger(out, static_cast<long long>(kHeight));
    out += "\" viewBox=\"0 0 ";
    AppendInteger(out, static_cast<long long>(kWidth));
    out += ' ';
    AppendInteger(out, static_cast<long long>(kHeight));
    out +=
        "\" font-family=\"sans-serif\" font-size=\"13\">\n"
        "<defs><pattern id=\"unplayable\" width=\"6\" height=\"6\" patternUnits=\"userSpaceOnUse\" "
        "patternTransform=\"rotate(45)\"><rect width=\"6\" height=\"6\" fill=\"#f6f6f6\"/>"
        "<line x1=\"0\" y1=\"0\" x2=\"0\" y2=\"6\" stroke=\"#d8d8d8\" stroke-width=\"2\"/></pattern></defs>\n"
        "<rect width=\"100%\" height=\"100%\" fill=\"#fff\"/>\n";
    AppendHeader(out, caption, axes);
    AppendPitchGrid(out, axes);
    AppendTimeAxis(out, axes);
    AppendDots(out, axes);
    AppendNotes(out, axes, caption);
    AppendRect(out, kPlotLeft, kPlotTop, kPlotRight - kPlotLeft, kPlotBottom - kPlotTop,
               "fill=\"none\" stroke=\"#666\"");
    out += "</svg>\n";
    return out;
}

Outcome PlotAnalysisFile(const std::string& path, const ConversionOptions& options, const std::string& output) {
    const ScopedPoolRelease releasePool;
    PreparedNotes notes;
    if (const Outcome prepared = PrepareNotes(path, options, notes); !prepared.Succeeded()) return prepared;
    const std::string svg = BuildPlotSvg({std::filesystem::path(path).filename().string(), notes.frameCount,
                                          notes.framesPerSecond, options.channelCount});
    return WriteFileAtomically(svg, output, "the picture");
}

}  // namespace varnolt::plot
