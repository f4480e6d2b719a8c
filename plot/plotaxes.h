// The picture's page and its two axes: where a frame and a note are drawn, the octave
// bands with their names, and the time ticks in seconds.
#pragma once

#include <string>

#include "msxmusic.h"

namespace varnolt::plot {

// The picture has one fixed size; a viewer scales it through the viewBox.
inline constexpr double kWidth = 1200;
inline constexpr double kHeight = 660;
inline constexpr double kPlotLeft = 64;
inline constexpr double kPlotRight = kWidth - 20;
inline constexpr double kPlotTop = 72;
inline constexpr double kPlotBottom = kHeight - 56;

inline constexpr int kNotesPerOctave = 12;
using msx::kHighestPlayableOctave;
using msx::kLowestPlayableOctave;

bool IsPlayableOctave(int octave);

// "O4", and "O4 A" for note 57: as the notes' titles and the octave axis name them.
std::string OctaveName(int octave);
std::string NoteName(int note);

// The scales: frames across, notes up, over the octaves shown.
struct Axes {
    int lowestOctave;  // the bottom band
    int octaveCount;
    int frameCount;  // at least 1, so that an empty file still has a time axis
    int framesPerSecond;

    double X(double frame) const { return kPlotLeft + frame * (kPlotRight - kPlotLeft) / frameCount; }
    // Note n is drawn centred on Y(n); octave o spans notes 12o - 0.5 .. 12o + 11.5.
    double Y(double note) const {
        const double lowest = lowestOctave * kNotesPerOctave - 0.5;
        return kPlotBottom - (note - lowest) * SemitonePixels();
    }
    double SemitonePixels() const { return (kPlotBottom - kPlotTop) / (octaveCount * kNotesPerOctave); }
    double FramePixels() const { return (kPlotRight - kPlotLeft) / frameCount; }
    bool ShowsUnplayableOctaves() const {
        return !IsPlayableOctave(lowestOctave) || !IsPlayableOctave(lowestOctave + octaveCount - 1);
    }
};

// The octaves that hold the notes lowestNote to highestNote, at least two of them; O1 to O8
// when there are none (lowestNote above highestNote).
Axes AxesForNotes(int lowestNote, int highestNote, int frameCount, int framesPerSecond);

// The octave bands, named, with semitone lines where they stand apart; the time axis
// below, a tick at each round step.
void AppendPitchGrid(std::string& out, const Axes& axes);
void AppendTimeAxis(std::string& out, const Axes& axes);

}  // namespace varnolt::plot
