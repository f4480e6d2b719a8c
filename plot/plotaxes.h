// The picture's page and its two axes: where a frame and a note are drawn, the octave
// bands with their names, and the time ticks in seconds.
#pragma once

#include <string>

#include "msxmusic.h"

namespace varnolt::plot {

// The page grows to the right with the length of the sound and downwards with the rows of
// its legend; the plot keeps its margins and its height. A viewer scales it through the
// viewBox.
inline constexpr double kPlotLeft = 64;
inline constexpr double kRightMargin = 20;
inline constexpr double kPlotHeight = 532;
inline constexpr double kBottomMargin = 56;
// The narrowest plot, as wide as a short sound has always been drawn, and the widest: past
// it the frames of a pixel column are merged.
inline constexpr double kNarrowestPlot = 1116;
inline constexpr double kWidestPlot = 4800;
// How wide a second is drawn between the two: speech stays apart at 1/30 s frames.
inline constexpr double kPixelsPerSecond = 40;

inline constexpr int kNotesPerOctave = 12;
using msx::kHighestPlayableOctave;
using msx::kLowestPlayableOctave;

bool IsPlayableOctave(int octave);

// "O4", and "O4 A" for note 57: as the notes' titles and the octave axis name them.
std::string OctaveName(int octave);
std::string NoteName(int note);

// The frames drawn, from the sound's firstFrame on: frameCount of them (at least 1, so
// that an empty file still has a time axis) across the plot, framesPerColumn to a column
// of a pixel or a little more (above 1 only where the plot would have to be wider than
// kWidestPlot).
struct Frames {
    int firstFrame = 0;
    int frameCount = 1;
    int framesPerSecond = 30;
    int framesPerColumn = 1;
    double plotWidth = kNarrowestPlot;
};

// kPixelsPerSecond between the narrowest and the widest plot, a pixel a frame at least up
// to the widest; past it the widest, with the fewest whole frames to a column that fit.
Frames FramesAcross(int firstFrame, int frameCount, int framesPerSecond);

// The scales: frames across, notes up, over the octaves shown.
struct Axes {
    int lowestOctave;  // the bottom band
    int octaveCount;
    Frames frames;
    double plotTop = 72;  // below the title and the legend

    double PlotRight() const { return kPlotLeft + frames.plotWidth; }
    double PlotBottom() const { return plotTop + kPlotHeight; }
    double PageWidth() const { return PlotRight() + kRightMargin; }
    double PageHeight() const { return PlotBottom() + kBottomMargin; }
    int EndFrame() const { return frames.firstFrame + frames.frameCount; }

    double X(double frame) const {
        return kPlotLeft + (frame - frames.firstFrame) * frames.plotWidth / frames.frameCount;
    }
    // Note n is drawn centred on Y(n); octave o spans notes 12o - 0.5 .. 12o + 11.5.
    double Y(double note) const {
        const double lowest = lowestOctave * kNotesPerOctave - 0.5;
        return PlotBottom() - (note - lowest) * SemitonePixels();
    }
    double SemitonePixels() const { return kPlotHeight / (octaveCount * kNotesPerOctave); }
    double FramePixels() const { return frames.plotWidth / frames.frameCount; }
    bool ShowsUnplayableOctaves() const {
        return !IsPlayableOctave(lowestOctave) || !IsPlayableOctave(lowestOctave + octaveCount - 1);
    }
};

// The octaves that hold the notes lowestNote to highestNote, at least two of them; O1 to O8
// when there are none (lowestNote above highestNote).
Axes AxesForNotes(int lowestNote, int highestNote, const Frames& frames);

// The octave bands, named, with semitone lines where they stand apart; the time axis
// below, a tick at each round step, in the sound's own seconds.
void AppendPitchGrid(std::string& out, const Axes& axes);
void AppendTimeAxis(std::string& out, const Axes& axes);

}  // namespace varnolt::plot
