// The picture of one prepared conversion, as SVG: the partials of the analysis as faint
// dots and over them the notes each channel plays, on a time and note grid.
#pragma once

#include <string>
#include <string_view>

#include "conversion.h"
#include "msxmusic.h"
#include "svgwriter.h"  // XmlText, which writes the caption's file name

namespace varnolt::plot {

struct PlotCaption {
    std::string fileName;  // bytes as given: escaped, and made valid UTF-8, in the picture
    int frameCount = 0;
    int framesPerSecond = 30;
    int channelCount = msx::kDefaultChannelCount;
};

// Reads LevelTable, FrequencyTable and NoteVolumeTable as PrepareNotes left them.
// Each run of frames a channel plays on one note (tied in the program) is one
// <rect class="note"> in that channel's <g class="channel" data-channel="K">, with
// data-note (the note number), data-first-frame and data-frames; rests draw nothing.
std::string BuildPlotSvg(const PlotCaption& caption);

// The stages run as in a conversion, and the picture written to output as the converter
// writes its program. The pool is empty again on every way out.
Outcome PlotAnalysisFile(const std::string& path, const ConversionOptions& options, const std::string& output);

}  // namespace varnolt::plot
