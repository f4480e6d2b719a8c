// The picture of one prepared conversion, as SVG: the partials of the analysis as faint
// dots and over them the notes each channel plays, on a time and note grid.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "conversion.h"
#include "msxmusic.h"
#include "svgwriter.h"  // XmlText, which writes the caption's file name

namespace varnolt::plot {

// A run of a sound's frames.
struct FrameRange {
    int first = 0;
    int count = 0;
    bool operator==(const FrameRange&) const = default;
};

// A part of the sound in its own seconds, as --start and --duration give it.
struct PlotPart {
    double startSeconds = 0;
    std::optional<double> durationSeconds;  // to the end when not given
};

// The frames that hold any of the part, or nullopt when it starts at or past the end of
// frameCount frames.
std::optional<FrameRange> FramesOfPart(const PlotPart& part, int frameCount, int framesPerSecond);

struct PlotCaption {
    std::string fileName;  // bytes as given: escaped, and made valid UTF-8, in the picture
    int frameCount = 0;    // of the whole sound
    int framesPerSecond = 30;
    int channelCount = msx::kDefaultChannelCount;
    std::optional<FrameRange> part;  // drawn alone, and named in the title, when given
};

// Reads LevelTable, FrequencyTable and NoteVolumeTable as PrepareNotes left them, and
// draws their texts in the language Translate gives.
// Each run of frames a channel plays on one note (tied in the program) is one
// <rect class="note"> in that channel's <g class="channel" data-channel="K">, with
// data-note (the note number), data-first-frame and data-frames; rests draw nothing.
// Where more frames than kWidestPlot pixels are drawn, the svg element has
// data-frames-per-column="N", and each channel's notes are one <path class="merged-notes">:
// per column of N frames (a pixel or a little more) the loudest note played in them, a run of equal ones one
// segment, a silent column a gap.
std::string BuildPlotSvg(const PlotCaption& caption);

// What became of a plot: the outcome of the conversion or of the write; or, when the part
// starts at or past the end of the sound, its length in seconds (and nothing written).
struct PlotOutcome {
    Outcome outcome;
    std::optional<double> startPastEndOf;
};

// The stages run as in a conversion, and the picture (of the part, when given) written to
// output as the converter writes its program. The pool is empty again on every way out.
PlotOutcome PlotAnalysisFile(const std::string& path, const ConversionOptions& options,
                             const std::optional<PlotPart>& part, const std::string& output);

}  // namespace varnolt::plot
