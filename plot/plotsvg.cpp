#include "plotsvg.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "analysisfile.h"
#include "conversion.h"
#include "files.h"
#include "plotaxes.h"
#include "quantise.h"
#include "svgwriter.h"
#include "translation.h"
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
// has many frames to a pixel. Where its notes are merged, cells are larger, or the dots
// would outweigh the rest of the picture several times.
constexpr double kDotCellPixels = 2;
constexpr double kMergedDotCellPixels = 3;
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

// The octaves that hold every note played and every dot of the frames drawn, at least two
// of them.
Axes FitAxes(const PlotCaption& caption, const Frames& frames) {
    int lowest = kHighestNoteByte;
    int highest = 0;
    const int end = std::min(frames.firstFrame + frames.frameCount, caption.frameCount);
    for (int f = frames.firstFrame; f < end; ++f) {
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
    return AxesForNotes(lowest, highest, frames);
}

constexpr double kTitleSize = 17;
constexpr double kTitleBaseline = 26;
constexpr double kLegendBaseline = 52;
constexpr double kLegendRowHeight = 22;
constexpr double kLegendGap = 16;
// From the last legend row's baseline to the plot.
constexpr double kLegendToPlot = 20;
constexpr double kSwatchWidth = 22;
constexpr double kSwatchToText = 6;

// "name · 8 frames of 1/30 s (0.3 s) · 3 channels", with %1 still in it for the name.
std::string TitlePattern(const PlotCaption& caption) {
    const std::string fps = Integer(caption.framesPerSecond);
    const std::string channels = Integer(caption.channelCount);
    const auto seconds = [&](int frames) { return static_cast<double>(frames) / caption.framesPerSecond; };
    if (!caption.part) {
        return FillIn(Translate("%1 · %2 frames of 1/%3 s (%4 s) · %5 channels"),
                      {"%1", Integer(caption.frameCount), fps, Number(seconds(caption.frameCount), 1), channels});
    }
    const FrameRange part = *caption.part;
    return FillIn(Translate("%1 · %2–%3 s of %4 s · frames %5–%6 of 1/%7 s · %8 channels"),
                  {"%1", Number(seconds(part.first), 2), Number(seconds(part.first + part.count), 2),
                   Number(seconds(caption.frameCount), 2), Integer(part.first), Integer(part.first + part.count - 1),
                   fps, channels});
}

// One entry of the legend: its width, and how it is drawn at x with its text's baseline at y.
struct LegendEntry {
    double width;
    std::function<void(std::string& out, double x, double y)> draw;
};

LegendEntry ChannelEntry(int k) {
    const std::string text = FillIn(Translate("channel %1"), {Integer(k + 1)});
    return {kSwatchWidth + kSwatchToText + TextWidth(text, 13), [k, text](std::string& out, double x, double y) {
                AppendRect(out, x, y - 10, kSwatchWidth, 10, "fill=\"" + std::string(kChannelColours[k]) + "\"");
                AppendText(out, x + kSwatchWidth + kSwatchToText, y, {}, XmlContent(text));
            }};
}

LegendEntry DotsEntry() {
    constexpr double kTextOffset = 46;
    const std::string text = Translate("the analysis' eight partials (larger, darker: louder)");
    return {kTextOffset + TextWidth(text, 13), [text](std::string& out, double x, double y) {
                for (std::size_t c = 0; c < kDotClasses.size(); ++c) {
                    out += "<path d=\"M";
                    AppendNumber(out, x + 4 + 8 * static_cast<double>(kDotClasses.size() - 1 - c));
                    out += ' ';
                    AppendNumber(out, y - 5);
                    out += "h0\" stroke=\"#000\" stroke-linecap=\"round\" stroke-width=\"";
                    AppendNumber(out, kDotClasses[c].diameter);
                    out += "\" stroke-opacity=\"";
                    AppendNumber(out, kDotClasses[c].opacity, 2);
                    out += "\"/>\n";
                }
                AppendText(out, x + kTextOffset, y, {}, XmlContent(text));
            }};
}

LegendEntry UnplayableEntry() {
    const std::string text = Translate("beyond O1–O8");
    return {kSwatchWidth + kSwatchToText + TextWidth(text, 13), [text](std::string& out, double x, double y) {
                AppendRect(out, x, y - 11, kSwatchWidth, 12, "fill=\"url(#unplayable)\" stroke=\"#bbb\"");
                AppendText(out, x + kSwatchWidth + kSwatchToText, y, {}, XmlContent(text));
            }};
}

LegendEntry NoteEntry(std::string text) {
    const double width = TextWidth(text, 13);
    return {width, [text = std::move(text)](std::string& out, double x, double y) {
                AppendText(out, x, y, "fill=\"#555\"", XmlContent(text));
            }};
}

// The title on the first row, shortened in its file name where it would run past the plot;
// the note on what bars and gaps mean beside it where it fits, else in the legend, whose
// entries flow over as many rows as they need. Returns where the plot begins.
double AppendHeader(std::string& out, const PlotCaption& caption, const Axes& axes) {
    const double plotWidth = axes.frames.plotWidth;
    const std::string pattern = TitlePattern(caption);
    const double nameRoom = plotWidth - TextWidth(FillIn(pattern, {""}), kTitleSize, true);
    const std::string title = FillIn(pattern, {ShortenedToWidth(caption.fileName, nameRoom, kTitleSize, true)});
    out += "<title>";
    out += XmlText(FillIn(pattern, {caption.fileName}));
    out += "</title>\n";
    const double titleWidth = TextWidth(title, kTitleSize, true);
    AppendText(out, kPlotLeft, kTitleBaseline, "font-size=\"17\" font-weight=\"bold\"", XmlText(title));

    std::vector<LegendEntry> entries;
    entries.reserve(static_cast<std::size_t>(caption.channelCount) + 4);
    for (int k = 0; k < caption.channelCount; ++k) entries.push_back(ChannelEntry(k));
    entries.push_back(DotsEntry());
    if (axes.ShowsUnplayableOctaves()) entries.push_back(UnplayableEntry());
    const std::string bars = Translate("bars: the notes the program plays, a tie as one bar · gaps: rests");
    if (titleWidth + 2 * kLegendGap + TextWidth(bars, 13) <= plotWidth) {
        AppendText(out, axes.PlotRight(), kTitleBaseline, "text-anchor=\"end\" fill=\"#555\"", XmlContent(bars));
    } else {
        entries.push_back(NoteEntry(bars));
    }
    const int merged = axes.frames.framesPerColumn;
    if (merged > 1) {
        entries.push_back(
            NoteEntry(FillIn(Translate("notes merged: each bar shows the loudest note of every %1 "
                                       "frames (%2 s); --start and --duration draw a part frame by "
                                       "frame"),
                             {Integer(merged), Number(static_cast<double>(merged) / caption.framesPerSecond, 2)})));
    }

    double x = kPlotLeft;
    double y = kLegendBaseline;
    for (const LegendEntry& entry : entries) {
        if (x > kPlotLeft && x + entry.width > axes.PlotRight()) {
            x = kPlotLeft;
            y += kLegendRowHeight;
        }
        entry.draw(out, x, y);
        x += entry.width + kLegendGap;
    }
    return y + kLegendToPlot;
}

// Every partial that could sound, as one dot per cell of the page: one path per loudness
// class, each dot a round cap on an empty segment, a dozen bytes a dot. Where notes are
// merged, a dot below another of its class in the same column moves from it ("m0 12.3h0"),
// for a third fewer bytes.
void AppendDots(std::string& out, const Axes& axes, int end) {
    const bool merged = axes.frames.framesPerColumn > 1;
    const double cell = merged ? kMergedDotCellPixels : kDotCellPixels;
    const int framesPerColumn = std::max(1, static_cast<int>(std::ceil(cell / axes.FramePixels())));
    // Dots shrink where frames lie close, or they would merge into a grey wall.
    const double dotScale = std::clamp(axes.FramePixels() / 4, 0.5, 1.0);
    const int rowCount = static_cast<int>(kPlotHeight / cell) + 1;
    struct Dot {
        double level = -1;
        double y = 0;
    };
    std::vector<Dot> cells(static_cast<std::size_t>(rowCount));
    std::vector<int> touched;
    std::array<std::string, kDotClasses.size()> paths;
    // Per class, the column of its last dot and that dot's y in tenths of a pixel.
    std::array<int, kDotClasses.size()> lastColumn;
    lastColumn.fill(-1);
    std::array<long, kDotClasses.size()> lastTenths{};

    for (int first = axes.frames.firstFrame; first < end; first += framesPerColumn) {
        const int last = std::min(first + framesPerColumn, end);
        for (int f = first; f < last; ++f) {
            for (int p = 0; p < kTablePartials; ++p) {
                const double semitones = DotSemitones(f, p);
                if (std::isnan(semitones)) continue;
                const double y = axes.Y(semitones);
                const int row = std::clamp(static_cast<int>((y - axes.plotTop) / cell), 0, rowCount - 1);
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
            if (merged) {
                const long tenths = std::lround(cells[row].y * 10);
                if (lastColumn[c] == first) {
                    path += "m0 ";
                    AppendNumber(path, static_cast<double>(tenths - lastTenths[c]) / 10);
                } else {
                    path += 'M';
                    AppendNumber(path, x);
                    path += ' ';
                    AppendNumber(path, static_cast<double>(tenths) / 10);
                }
                lastColumn[c] = first;
                lastTenths[c] = tenths;
            } else {
                path += 'M';
                AppendNumber(path, x);
                path += ' ';
                AppendNumber(path, cells[row].y);
            }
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

double BarHeight(const Axes& axes) { return std::max(1.5, 0.7 * axes.SemitonePixels()); }

void OpenChannel(std::string& out, int k) {
    out += "<g class=\"channel\" data-channel=\"";
    AppendInteger(out, k + 1);
    out += "\" fill=\"";
    out += kChannelColours[k];
    out += "\" fill-opacity=\"0.85\">\n";
}

// "2–3" of two numbers, "2" of one.
std::string Span(const std::string& from, const std::string& to) { return from == to ? from : from + "–" + to; }

// One bar per tied note: consecutive frames of one note with a volume above 0.
void AppendNotes(std::string& out, const Axes& axes, const PlotCaption& caption, int end) {
    const double barHeight = BarHeight(axes);
    const double secondsPerFrame = 1.0 / caption.framesPerSecond;
    const std::string titlePattern = Translate("channel %1: %2, frames %3 (%4 s), V%5");
    for (int k = 0; k < caption.channelCount; ++k) {
        OpenChannel(out, k);
        int f = axes.frames.firstFrame;
        while (f < end) {
            const std::uint8_t* start = NoteVolumeAt(f, k);
            if (start[1] == 0) {
                ++f;
                continue;
            }
            const int note = start[0];
            int quietest = start[1];
            int loudest = start[1];
            int last = f + 1;
            for (; last < end; ++last) {
                const std::uint8_t* pair = NoteVolumeAt(last, k);
                if (pair[1] == 0 || pair[0] != note) break;
                quietest = std::min<int>(quietest, pair[1]);
                loudest = std::max<int>(loudest, pair[1]);
            }
            out += "<rect class=\"note\" x=\"";
            AppendNumber(out, axes.X(f), 2);
            out += "\" y=\"";
            AppendNumber(out, axes.Y(note) - barHeight / 2);
            out += "\" width=\"";
            AppendNumber(out, std::max(axes.X(last) - axes.X(f), kThinnestNotePixels), 2);
            out += "\" height=\"";
            AppendNumber(out, barHeight);
            out += "\" data-note=\"";
            AppendInteger(out, note);
            out += "\" data-first-frame=\"";
            AppendInteger(out, f);
            out += "\" data-frames=\"";
            AppendInteger(out, last - f);
            out += "\"><title>";
            out += FillIn(titlePattern, {Integer(k + 1), NoteName(note), Span(Integer(f), Integer(last - 1)),
                                         Number(f * secondsPerFrame, 2) + "–" + Number(last * secondsPerFrame, 2),
                                         Span(Integer(quietest), Integer(loudest))});
            out += "</title></rect>\n";
            f = last;
        }
        out += "</g>\n";
    }
}

// The notes where a column of a pixel or so holds several frames: per column the loudest note played
// in it (the first of equally loud ones), a run of columns on one note one segment of a
// path, a column without a note a gap. Hover titles would outweigh the picture, and at a
// pixel a column nobody could aim at one.
void AppendMergedNotes(std::string& out, const Axes& axes, const PlotCaption& caption, int end) {
    const int framesPerColumn = axes.frames.framesPerColumn;
    const int first = axes.frames.firstFrame;
    const int columnCount = (end - first + framesPerColumn - 1) / framesPerColumn;
    // The loudest note of column c, or -1.
    const auto columnNote = [&](int k, int c) {
        int note = -1;
        int volume = 0;
        const int last = std::min(first + (c + 1) * framesPerColumn, end);
        for (int f = first + c * framesPerColumn; f < last; ++f) {
            const std::uint8_t* pair = NoteVolumeAt(f, k);
            if (pair[1] > volume) {
                volume = pair[1];
                note = pair[0];
            }
        }
        return note;
    };
    for (int k = 0; k < caption.channelCount; ++k) {
        OpenChannel(out, k);
        out += "<path class=\"merged-notes\" fill=\"none\" stroke=\"";
        out += kChannelColours[k];
        out += "\" stroke-opacity=\"0.85\" stroke-width=\"";
        AppendNumber(out, BarHeight(axes));
        out += "\" d=\"";
        int c = 0;
        while (c < columnCount) {
            const int note = columnNote(k, c);
            int next = c + 1;
            if (note >= 0) {
                while (next < columnCount && columnNote(k, next) == note) ++next;
                const double x = axes.X(first + c * framesPerColumn);
                out += 'M';
                AppendNumber(out, x, 2);
                out += ' ';
                AppendNumber(out, axes.Y(note));
                out += 'h';
                AppendNumber(out, axes.X(std::min(first + next * framesPerColumn, end)) - x, 2);
            }
            c = next;
        }
        out += "\"/>\n</g>\n";
    }
}

}  // namespace

std::optional<FrameRange> FramesOfPart(const PlotPart& part, int frameCount, int framesPerSecond) {
    // A hair of tolerance: 1.0 s at 1/30 s begins frame 30, whatever the rounding of 1.0 * 30.
    constexpr double kTolerance = 1e-6;
    const double startFrame = std::floor(part.startSeconds * framesPerSecond + kTolerance);
    if (startFrame >= frameCount) return std::nullopt;
    double endFrame = frameCount;
    if (part.durationSeconds) {
        const double last = std::ceil((part.startSeconds + *part.durationSeconds) * framesPerSecond - kTolerance);
        endFrame = std::clamp(last, startFrame + 1, endFrame);
    }
    const int first = static_cast<int>(startFrame);
    return FrameRange{first, static_cast<int>(endFrame) - first};
}

std::string BuildPlotSvg(const PlotCaption& caption) {
    const FrameRange shown = caption.part.value_or(FrameRange{0, caption.frameCount});
    Axes axes = FitAxes(caption, FramesAcross(shown.first, shown.count, caption.framesPerSecond));
    std::string header;
    axes.plotTop = AppendHeader(header, caption, axes);
    const auto pageWidth = static_cast<long long>(std::ceil(axes.PageWidth()));
    const auto pageHeight = static_cast<long long>(std::ceil(axes.PageHeight()));

    std::string out;
    out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"";
    AppendInteger(out, pageWidth);
    out += "\" height=\"";
    AppendInteger(out, pageHeight);
    out += "\" viewBox=\"0 0 ";
    AppendInteger(out, pageWidth);
    out += ' ';
    AppendInteger(out, pageHeight);
    out += "\" font-family=\"sans-serif\" font-size=\"13\"";
    if (axes.frames.framesPerColumn > 1) {
        out += " data-frames-per-column=\"";
        AppendInteger(out, axes.frames.framesPerColumn);
        out += '"';
    }
    out +=
        ">\n"
        "<defs><pattern id=\"unplayable\" width=\"6\" height=\"6\" patternUnits=\"userSpaceOnUse\" "
        "patternTransform=\"rotate(45)\"><rect width=\"6\" height=\"6\" fill=\"#f6f6f6\"/>"
        "<line x1=\"0\" y1=\"0\" x2=\"0\" y2=\"6\" stroke=\"#d8d8d8\" stroke-width=\"2\"/></pattern></defs>\n"
        "<rect width=\"100%\" height=\"100%\" fill=\"#fff\"/>\n";
    out += header;
    AppendPitchGrid(out, axes);
    AppendTimeAxis(out, axes);
    // An analysis of no frame has one on its axis, and nothing in it.
    const int end = std::min(axes.EndFrame(), caption.frameCount);
    AppendDots(out, axes, end);
    if (axes.frames.framesPerColumn > 1) {
        AppendMergedNotes(out, axes, caption, end);
    } else {
        AppendNotes(out, axes, caption, end);
    }
    AppendRect(out, kPlotLeft, axes.plotTop, axes.frames.plotWidth, kPlotHeight, "fill=\"none\" stroke=\"#666\"");
    out += "</svg>\n";
    return out;
}

PlotOutcome PlotAnalysisFile(const std::string& path, const ConversionOptions& options,
                             const std::optional<PlotPart>& part, const std::string& output) {
    const ScopedPoolRelease releasePool;
    PreparedNotes notes;
    if (const Outcome prepared = PrepareNotes(path, options, notes); !prepared.Succeeded())
        return {prepared, std::nullopt};
    PlotCaption caption{std::filesystem::path(path).filename().string(), notes.frameCount, notes.framesPerSecond,
                        options.channelCount, std::nullopt};
    if (part) {
        caption.part = FramesOfPart(*part, notes.frameCount, notes.framesPerSecond);
        if (!caption.part) {
            return {{OutcomeKind::Done}, static_cast<double>(notes.frameCount) / notes.framesPerSecond};
        }
    }
    return {WriteFileAtomically(BuildPlotSvg(caption), output, "the picture"), std::nullopt};
}

}  // namespace varnolt::plot
