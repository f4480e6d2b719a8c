#include "plotaxes.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>

#include "mmlwriter.h"
#include "svgwriter.h"
#include "translation.h"

namespace varnolt::plot {

namespace {

// The round steps of the time axis, in seconds.
constexpr std::array<double, 15> kSteps = {0.1, 0.2, 0.5, 1, 2, 5, 10, 15, 30, 60, 120, 300, 600, 1200, 3600};
// Ticks stand at least this far apart: a dozen across the narrowest plot.
constexpr double kTickSpacing = kNarrowestPlot / 12;
constexpr double kTickLabelGap = 12;

int StepDecimals(double step) { return step < 1 ? 1 : 0; }

// The smallest round step whose ticks stand kTickSpacing apart and whose labels (the widest
// is the last second's) do not meet.
double TimeStep(double pixelsPerSecond, double lastSecond) {
    for (const double step : kSteps) {
        const double spacing = step * pixelsPerSecond;
        const double label = TextWidth(Number(lastSecond, StepDecimals(step)), 13);
        if (spacing >= kTickSpacing - 1e-6 && spacing >= label + kTickLabelGap) return step;
    }
    return kSteps.back();
}

}  // namespace

bool IsPlayableOctave(int octave) { return octave >= kLowestPlayableOctave && octave <= kHighestPlayableOctave; }

std::string OctaveName(int octave) { return "O" + Integer(octave); }

std::string NoteName(int note) {
    return OctaveName(note / kNotesPerOctave) + " " + std::string(kNoteNames[note % kNotesPerOctave]);
}

Frames FramesAcross(int firstFrame, int frameCount, int framesPerSecond) {
    Frames frames{firstFrame, std::max(frameCount, 1), framesPerSecond};
    const double count = frames.frameCount;
    frames.plotWidth = std::clamp(count / framesPerSecond * kPixelsPerSecond, kNarrowestPlot, kWidestPlot);
    // A frame narrower than a pixel would draw its notes over its neighbours'.
    if (count > frames.plotWidth) frames.plotWidth = std::min(count, kWidestPlot);
    // Past the widest, the plot keeps its width and a column of whole frames takes a pixel
    // or a little more.
    if (count > kWidestPlot) frames.framesPerColumn = static_cast<int>(std::ceil(count / kWidestPlot));
    return frames;
}

Axes AxesForNotes(int lowestNote, int highestNote, const Frames& frames) {
    Axes axes{kLowestPlayableOctave, kHighestPlayableOctave - kLowestPlayableOctave + 1, frames};
    if (lowestNote <= highestNote) {
        axes.lowestOctave = lowestNote / kNotesPerOctave;
        axes.octaveCount = std::max(highestNote / kNotesPerOctave - axes.lowestOctave + 1, 2);
    }
    return axes;
}

void AppendPitchGrid(std::string& out, const Axes& axes) {
    const double semitone = axes.SemitonePixels();
    for (int i = 0; i < axes.octaveCount; ++i) {
        const int octave = axes.lowestOctave + i;
        const double bottom = axes.Y(octave * kNotesPerOctave - 0.5);
        const double top = axes.Y(octave * kNotesPerOctave + 11.5);
        const std::string_view fill = !IsPlayableOctave(octave) ? "url(#unplayable)"
                                                                : (octave % 2 == 0 ? "#f3f3f3" : "#fbfbfb");
        AppendRect(out, kPlotLeft, top, axes.frames.plotWidth, bottom - top, "fill=\"" + std::string(fill) + "\"");
        // Semitone lines only where they stand apart.
        if (semitone >= 4) {
            for (int n = 1; n < kNotesPerOctave; ++n) {
                const double y = axes.Y(octave * kNotesPerOctave + n - 0.5);
                AppendLine(out, kPlotLeft, y, axes.PlotRight(), y, "stroke=\"#e4e4e4\" stroke-width=\"0.6\"");
            }
        }
        AppendText(out, kPlotLeft - 8, (top + bottom) / 2 + 5, "text-anchor=\"end\" font-size=\"14\"",
                   OctaveName(octave));
    }
    for (int i = 0; i <= axes.octaveCount; ++i) {
        const double y = axes.Y((axes.lowestOctave + i) * kNotesPerOctave - 0.5);
        AppendLine(out, kPlotLeft, y, axes.PlotRight(), y, "stroke=\"#9a9a9a\" stroke-width=\"1\"");
    }
    out += "<text transform=\"translate(16 ";
    AppendNumber(out, (axes.plotTop + axes.PlotBottom()) / 2);
    out += ") rotate(-90)\" text-anchor=\"middle\" fill=\"#555\">";
    out += XmlContent(Translate("octave (O4 A = 440 Hz)"));
    out += "</text>\n";
}

void AppendTimeAxis(std::string& out, const Axes& axes) {
    const Frames& frames = axes.frames;
    const double first = static_cast<double>(frames.firstFrame) / frames.framesPerSecond;
    const double last = static_cast<double>(axes.EndFrame()) / frames.framesPerSecond;
    const double step = TimeStep(frames.plotWidth / (last - first), last);
    const int decimals = StepDecimals(step);
    const double bottom = axes.PlotBottom();
    for (auto i = static_cast<long long>(std::ceil(first / step - 1e-9)); static_cast<double>(i) * step <= last + 1e-9;
         ++i) {
        const double x = axes.X(static_cast<double>(i) * step * frames.framesPerSecond);
        AppendLine(out, x, axes.plotTop, x, bottom + 5, "stroke=\"#000\" stroke-opacity=\"0.12\"");
        // A label at the page's edge moves in, not off it.
        const std::string label = Number(static_cast<double>(i) * step, decimals);
        const double half = TextWidth(label, 13) / 2 + 2;
        AppendText(out, std::clamp(x, half, axes.PageWidth() - half), bottom + 20, "text-anchor=\"middle\"", label);
    }
    AppendText(out, kPlotLeft + frames.plotWidth / 2, bottom + 42, "text-anchor=\"middle\" fill=\"#555\"",
               XmlContent(Translate("time (s)")));
}

}  // namespace varnolt::plot
