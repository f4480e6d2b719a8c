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

Outcome ConvertAnalysisFile(std::string_view pathText, const ConversionOptions& options,
                            const ProgramWrittenFunction& programWritten) {
    const std::string path = TrimPathText(pathText);
    if (!NamesADatFile(path)) return {OutcomeKind::NotADatFile};
    Outcome written;
    const Outcome made = MakeProgram(path, options, [&](const WrittenProgram& program) {
        written = WriteFileAtomically(program.text, OutputPathFor(path), "the program text");
        if (written.Succeeded() && programWritten) programWritten(program);
    });
    return made.Succeeded() ? written : made;
}

Outcome MakeProgram(const std::string& path, const ConversionOptions& options, const ProgramWrittenFunction& take) {
    const ScopedPoolRelease releasePool;
    PreparedNotes notes;
    if (const Outcome prepared = PrepareNotes(path, options, notes); !prepared.Succeeded()) return prepared;
    const int textLength = WriteMmlProgram(notes.frameCount, options.channelCount, notes.framesPerSecond);
    take({std::string_view(TextBuffer.data(), static_cast<std::size_t>(textLength)), notes.frameCount,
          notes.framesPerSecond});
    return {OutcomeKind::Done};
}

Outcome PrepareNotes(const std::string& path, const ConversionOptions& options, PreparedNotes& prepared) {
    prepared = {};
    std::uint8_t* image = nullptr;
    std::int32_t fileLength = 0;
    if (const Outcome loaded = LoadAnalysisFile(path, kZeroTailBytes, image, fileLength); !loaded.Succeeded()) {
        return loaded;
    }

    // Bytes after the last whole record are ignored.
    const int recordCount = fileLength / kRecordBytes;
    if (recordCount == 0) return {OutcomeKind::NoData};
    if (recordCount > kMaxRecords) return {OutcomeKind::TooMuchData};

    const std::int32_t frameRateCode =
        LoadInt32(image + static_cast<std::ptrdiff_t>(recordCount - 1) * kRecordBytes + kFrameRateCodeOffset);
    std::int32_t framesPerSecond = options.framesPerSecond;
    if (framesPerSecond == kFrameRateOfTheFile) {
        const bool known = std::find(std::begin(kFrameRates), std::end(kFrameRates), frameRateCode) !=
                           std::end(kFrameRates);
        if (frameRateCode != 0 && !known) return {OutcomeKind::FrameRateMismatch, frameRateCode};
        framesPerSecond = frameRateCode == 0 ? kDefaultFrameRate : frameRateCode;
    } else if (frameRateCode != 0 && frameRateCode != framesPerSecond) {
        return {OutcomeKind::FrameRateMismatch, frameRateCode};
    }

    const NormalisedLevels levels = NormaliseLevels(image, recordCount);
    BuildPitchTable(image, levels.frameCount, options.channelCount);
    BuildLogLevelTable();
    BuildPermutationTable(options.channelCount);
    TrackChannels(image, levels.frameCount, options.channelCount);
    BuildLevelAndFrequencyTables(image, levels.frameCount, levels.levelDivisor);
    QuantiseNotesAndVolumes(levels.frameCount, options.volumePercent);
    prepared = {levels.frameCount, framesPerSecond};
    return {OutcomeKind::Done};
}

}  // namespace varnolt
