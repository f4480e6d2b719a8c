#include "driver.h"

#include <algorithm>
#include <cctype>
#include <iterator>

#include "analysisfile.h"
#include "files.h"
#include "mmlwriter.h"
#include "quantise.h"
#include "scales.h"
#include "tracking.h"
#include "worktables.h"

namespace varnolt {

namespace {

bool IsSingleByteWhiteSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool EndsWithIgnoringAsciiCase(std::string_view text, std::string_view ending) {
    if (text.size() < ending.size()) return false;
    const std::string_view tail = text.substr(text.size() - ending.size());
    for (std::size_t i = 0; i < ending.size(); ++i) {
        const char c = tail[i];
        const char lower = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
        if (lower != ending[i]) return false;
    }
    return true;
}

int ChannelCountOf(const ConversionInputs& inputs) {
    int channelCount = 3;
    if (inputs.ch4Selected) channelCount = 4;
    if (inputs.ch5Selected) channelCount = 5;
    return channelCount;
}

// The last selected button wins; none selected (only when called without the dialog)
// means the dialog's default, 1/30 s.
int FramesPerSecondOf(const ConversionInputs& inputs) {
    int framesPerSecond = kDefaultFrameRate;
    if (inputs.unit15Selected) framesPerSecond = 15;
    if (inputs.unit20Selected) framesPerSecond = 20;
    if (inputs.unit30Selected) framesPerSecond = 30;
    if (inputs.unit60Selected) framesPerSecond = 60;
    return framesPerSecond;
}

}  // namespace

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

std::optional<std::int32_t> ReadVolumeText(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && IsSingleByteWhiteSpace(text[i])) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    std::int64_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        if (value > 2147483648LL) return std::nullopt;
    }
    if (negative) value = -value;
    if (value > 2147483647LL) return std::nullopt;
    return static_cast<std::int32_t>(value);
}

std::string TrimPathText(std::string_view pathText) {
    // Trail bytes of double-byte characters are never white space, so this cannot cut one.
    std::size_t end = pathText.size();
    while (end > 0 && IsSingleByteWhiteSpace(pathText[end - 1])) --end;
    return std::string(pathText.substr(0, end));
}

bool NamesADatFile(std::string_view path) { return EndsWithIgnoringAsciiCase(path, "dat"); }

std::string OutputPathFor(const std::string& path, std::string_view extension) {
    const std::string_view kept =
        EndsWithIgnoringAsciiCase(path, ".dat") ? std::string_view(path).substr(0, path.size() - 4) : path;
    // Cutting four bytes off "mydat" would name another file, possibly in another folder.
    return std::string(kept) + std::string(extension);
}

std::optional<std::int32_t> VolumePercentOf(std::string_view volumeText) {
    const std::optional<std::int32_t> volume = ReadVolumeText(volumeText);
    if (!volume || *volume < kLowestVolume || *volume > kHighestVolume) return std::nullopt;
    return volume;
}

void RunConversion(const ConversionInputs& inputs, const ShowMessageFunction& showMessage,
                   const ProgramWrittenFunction& programWritten) {
    // The volume field is checked before the path field, as the dialog always has.
    const std::optional<std::int32_t> volume = VolumePercentOf(inputs.volumeText);
    Outcome outcome{OutcomeKind::VolumeOutOfRange};
    if (volume) {
        const ConversionOptions options{*volume, FramesPerSecondOf(inputs), ChannelCountOf(inputs)};
        outcome = ConvertAnalysisFile(inputs.pathText, options, programWritten);
    }
    showMessage(OutcomeText(outcome), IsInputWarning(outcome) ? MessageKind::Warning : MessageKind::Plain);
}

}  // namespace varnolt
