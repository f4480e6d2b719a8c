#include "conversion.h"

#include <algorithm>
#include <iterator>

#include "analysisfile.h"
#include "files.h"
#include "mmlwriter.h"
#include "paths.h"
#include "quantise.h"
#include "scales.h"
#include "tracking.h"
#include "worktables.h"

namespace varnolt {

static_assert(std::int64_t{kHighestVolume} * kFullScaleLevel / 100 <= kLargestVolumeAmount,
              "every volume and level gives an amount whose volume step is tested");

Outcome ConvertAnalysisFile(std::string_view pathText, const ConversionOptions& options,
                            const ProgramWrittenFunction& programWritten) {
    return ConvertAnalysisFileAt(TrimPathText(pathText), options, programWritten);
}

Outcome ConvertAnalysisFileAt(const std::string& path, const ConversionOptions& options,
                              const ProgramWrittenFunction& programWritten) {
    if (!NamesADatFile(path)) return {OutcomeKind::NotADatFile};
    Outcome written;
    const Outcome made = MakeProgram(path, options, [&](const WrittenProgram& program) {
        written = WriteFileAtomically(program.text, OutputPathFor(path), "the program text");
        if (written.Succeeded() && programWritten) programWritten(program);
    });
    return made.Succeeded() ? written : made;
}

namespace {

// Both kinds of analysis, once PrepareNotes has its image in the pool.
template <typename Source>
Outcome MakeProgramOf(const Source& analysis, const ConversionOptions& options, const ProgramWrittenFunction& take) {
    const ScopedPoolRelease releasePool;
    PreparedNotes notes;
    if (const Outcome prepared = PrepareNotes(analysis, options, notes); !prepared.Succeeded()) return prepared;
    const int textLength =
        WriteMmlProgram(notes.frameCount, options.channelCount, notes.framesPerSecond, NoteVolumeTable, TextBuffer);
    take({std::string_view(TextBuffer.data(), static_cast<std::size_t>(textLength)), notes.frameCount,
          notes.framesPerSecond});
    return {OutcomeKind::Done};
}

// The checks and every stage before the writer, on the image of an analysis of length
// bytes, in the pool and followed by its zero tail, wherever it came from.
Outcome PrepareImage(std::uint8_t* image, std::int32_t length, const ConversionOptions& options,
                     PreparedNotes& prepared) {
    // Bytes after the last whole record are ignored.
    const int recordCount = length / kRecordBytes;
    if (recordCount == 0) return {OutcomeKind::NoData};
    if (recordCount > kMaxRecords) return {OutcomeKind::TooMuchData};

    std::int32_t framesPerSecond = 0;
    const std::int32_t frameRateCode =
        LoadInt32(image + static_cast<std::ptrdiff_t>(recordCount - 1) * kRecordBytes + kFrameRateCodeOffset);
    if (const Outcome rate = FrameRateToPlay(frameRateCode, options.framesPerSecond, framesPerSecond);
        !rate.Succeeded())
        return rate;

    // Each stage's last arguments are the tables it reads (const) and then those it writes.
    const int frameCount = recordCount - 1;
    const NormalisedLevels levels = NormaliseAndTrack(image, frameCount, options.channelCount, PitchTable);
    BuildLevelAndFrequencyTables(image, frameCount, levels.levelDivisor, LevelTable, FrequencyTable);
    QuantiseNotesAndVolumes(frameCount, options.volumePercent, LevelTable, FrequencyTable, NoteVolumeTable);
    prepared = {frameCount, framesPerSecond};
    return {OutcomeKind::Done};
}

// The image of either kind of analysis in the pool, followed by its zero tail.
Outcome LoadImage(const std::string& path, std::uint8_t*& image, std::int32_t& length) {
    return LoadAnalysisFile(path, kZeroTailBytes, image, length);
}

// Its frames copied as a file's would be read, then the trailer and the zero tail.
Outcome LoadImage(const Analysis& analysis, std::uint8_t*& image, std::int32_t& length) {
    if (analysis.frames.size() >= static_cast<std::size_t>(kMaxRecords)) return {OutcomeKind::TooMuchData};
    const AnalysisBytes frames(reinterpret_cast<const std::uint8_t*>(analysis.frames.data()),
                               analysis.frames.size() * kRecordBytes);
    const Outcome copied = CopyAnalysisBytes(frames, kRecordBytes + kZeroTailBytes, image, length);
    if (!copied.Succeeded()) return copied;
    StoreInt32(image + length + kFrameRateCodeOffset, analysis.frameRateCode);
    length += kRecordBytes;
    return copied;
}

template <typename Source>
Outcome PrepareNotesOf(const Source& analysis, const ConversionOptions& options, PreparedNotes& prepared) {
    prepared = {};
    std::uint8_t* image = nullptr;
    std::int32_t length = 0;
    if (const Outcome loaded = LoadImage(analysis, image, length); !loaded.Succeeded()) return loaded;
    return PrepareImage(image, length, options, prepared);
}

}  // namespace

Outcome MakeProgram(const std::string& path, const ConversionOptions& options, const ProgramWrittenFunction& take) {
    return MakeProgramOf(path, options, take);
}

Outcome MakeProgram(const Analysis& analysis, const ConversionOptions& options, const ProgramWrittenFunction& take) {
    return MakeProgramOf(analysis, options, take);
}

Outcome PrepareNotes(const std::string& path, const ConversionOptions& options, PreparedNotes& prepared) {
    return PrepareNotesOf(path, options, prepared);
}

Outcome PrepareNotes(const Analysis& analysis, const ConversionOptions& options, PreparedNotes& prepared) {
    return PrepareNotesOf(analysis, options, prepared);
}

Outcome FrameRateToPlay(std::int32_t frameRateCode, std::int32_t chosen, std::int32_t& framesPerSecond) {
    framesPerSecond = chosen;
    if (chosen == kFrameRateOfTheFile) {
        const bool known = std::find(std::begin(kFrameRates), std::end(kFrameRates), frameRateCode) !=
                           std::end(kFrameRates);
        if (frameRateCode != 0 && !known) return {OutcomeKind::FrameRateMismatch, frameRateCode};
        framesPerSecond = frameRateCode == 0 ? kDefaultFrameRate : frameRateCode;
    } else if (frameRateCode != 0 && frameRateCode != chosen) {
        return {OutcomeKind::FrameRateMismatch, frameRateCode};
    }
    return {OutcomeKind::Done};
}

NormalisedLevels NormaliseAndTrack(std::uint8_t* image, int frameCount, int channelCount, PitchRows pitchTable) {
    const NormalisedLevels levels = NormaliseLevels(image, frameCount + 1);
    BuildPitchTable(image, frameCount, channelCount, pitchTable);
    BuildLogLevelTable(LogLevelTable);
    BuildPermutationTable(channelCount, PermutationTable);
    TrackChannels(image, frameCount, channelCount, LogLevelTable, PermutationTable, pitchTable);
    return levels;
}

}  // namespace varnolt
