#include "plotaxes.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "mmlwriter.h"
#include "svgwriter.h"

namespace varnolt::plot {

namespace {

// A round step that puts at most a dozen ticks on the time axis.
double TimeStep(double seconds) {
    constexpr std::array<double, 14> kSteps = {0.1, 0.2, 0.5, 1, 2, 5, 10, 15, 30, 60, 120, 300, 600, 1200};
    for (const double step : kSteps) {
        if (seconds / step <= 12) return step;
    }
    return kSteps.back();
}

}  // namespace

bool IsPlayableOctave(int octave) { return octave >= kLowestPlayableOctave && octave <= kHighestPlayableOctave; }

std::string OctaveName(int octave) { return "O" + Integer(octave); }

std::string NoteName(int note) {
    return OctaveName(note / kNotesPerOctave) + " " + std::string(kNoteNames[note % kNotesPerOctave]);
}

Axes AxesForNotes(int lowestNote, int highestNote, int frameCount, int framesPerSecond) {
    Axes axes{kLowestPlayableOctave, kHighestPlayableOctave - kLowestPlayableOctave + 1, std::max(frameCount, 1),
              framesPerSecond};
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
        AppendRect(out, kPlotLeft, top, kPlotRight - kPlotLeft, bottom - top, "fill=\"" + std::string(fill) + "\"");
        // Semitone lines only where they stand apart.
        if (semitone >= 4) {
            for (int n = 1; n < kNotesPerOctave; ++n) {
                const double y = axes.Y(octave * kNotesPerOctave + n - 0.5);
                AppendLine(out, kPlotLeft, y, kPlotRight, y, "stroke=\"#e4e4e4\" stroke-width=\"0.6\"");
            }
        }
        AppendText(out, kPlotLeft - 8, (top + bottom) / 2 + 5, "text-anchor=\"end\" font-size=\"14\"",
                   OctaveName(octave));
    }
    for (int i = 0; i <= axes.octaveCount; ++i) {
        const double y = axes.Y((axes.lowestOctave + i) * kNotesPerOctave - 0.5);
        AppendLine(out, kPlotLeft, y, kPlotRight, y, "stroke=\"#9a9a9a\" stroke-width=\"1\"");
    }
    out += "<text transform=\"translate(16 ";
    AppendNumber(out, (kPlotTop + kPlotBottom) / 2);
    out += ") rotate(-90)\" text-anchor=\"middle\" fill=\"#555\">octave (O4 A = 440 Hz)</text>\n";
}

void AppendTimeAxis(std::string& out, const Axes& axes) {
    const double seconds = static_cast<double>(axes.frameCount) / axes.framesPerSecond;
    const double step = TimeStep(seconds);
    const int decimals = step < 1 ? 1 : 0;
    for (int i = 0; i * step <= seconds + 1e-9; ++i) {
        const double x = axes.X(i * step * axes.framesPerSecond);
        AppendLine(out, x, kPlotTop, x, kPlotBottom + 5, "stroke=\"#000\" stroke-opacity=\"0.12\"");
        AppendText(out, x, kPlotBottom + 20, "text-anchor=\"middle\"", Number(i * step, decimals));
    }
    AppendText(out, (kPlotLeft + kPlotRight) / 2, kPlotBottom + 42, "text-anchor=\"middle\" fill=\"#555\"", "time (s)");
}

}  // namespace varnolt::plot
