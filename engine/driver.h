// The conversion of one analysis file into its program, from the dialog's raw inputs
// (RunConversion) or from options already read (ConvertAnalysisFile).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "outcome.h"

namespace varnolt {

// The dialog's inputs, all of them raw.
struct ConversionInputs {
    std::string pathText;    // path field, bytes as typed or browsed
    std::string volumeText;  // volume field, as typed
    bool unit15Selected = false;
    bool unit20Selected = false;
    bool unit30Selected = false;
    bool unit60Selected = false;
    bool ch4Selected = false;  // neither ch4 nor ch5: three channels
    bool ch5Selected = false;
};

inline constexpr std::int32_t kLowestVolume = 20;  // percent
inline constexpr std::int32_t kHighestVolume = 200;

// The frame durations a program can be made for, in frames per second.
inline constexpr std::int32_t kFrameRates[] = {15, 20, 30, 60};
inline constexpr std::int32_t kDefaultFrameRate = 30;  // the dialog's
// Not a frame rate: the one the analysis file states (kDefaultFrameRate where it states none).
inline constexpr std::int32_t kFrameRateOfTheFile = 0;

struct ConversionOptions {
    std::int32_t volumePercent = 100;                  // 20 .. 200
    std::int32_t framesPerSecond = kDefaultFrameRate;  // one of kFrameRates, or kFrameRateOfTheFile
    std::int32_t channelCount = 4;                     // 3, 4 or 5
};

enum class MessageKind {
    Warning,  // exclamation icon: the two input checks
    Plain,    // no icon: every other outcome, success included
};

// Shows one modal message and returns when it is dismissed.
using ShowMessageFunction = std::function<void(const std::string& text, MessageKind kind)>;

// A program just made: its bytes (valid until the next conversion starts) and what it plays.
struct WrittenProgram {
    std::string_view text;
    int frameCount = 0;
    std::int32_t framesPerSecond = 0;
};

// Sees a program once its file holds it.
using ProgramWrittenFunction = std::function<void(const WrittenProgram& program)>;

// One press of the convert button: ends in exactly one call of showMessage, except when
// the operating system fails a read, write or close after a successful open; that
// std::system_error leaves this function and no message is shown. A conversion that
// succeeds calls programWritten, if given, before its message.
void RunConversion(const ConversionInputs& inputs, const ShowMessageFunction& showMessage,
                   const ProgramWrittenFunction& programWritten = nullptr);

// The path text trimmed and checked as the dialog does, the analysis file loaded and every
// stage run, the program written beside it and handed to programWritten, if given. The
// block pool is empty again on every way out.
Outcome ConvertAnalysisFile(std::string_view pathText, const ConversionOptions& options,
                            const ProgramWrittenFunction& programWritten = nullptr);

// The program of the analysis file at path, made as ConvertAnalysisFile makes it and
// handed to take instead of written. The block pool is empty again on every way out.
Outcome MakeProgram(const std::string& path, const ConversionOptions& options, const ProgramWrittenFunction& take);

// Loads the analysis file, checks it and runs every stage before the writer: on success
// NoteVolumeTable holds what the program plays and LevelTable and FrequencyTable the
// partials it comes from, for prepared.frameCount frames. A frame rate the file states
// must be the one chosen, or, where the file's own is asked for, one of kFrameRates:
// any other is FrameRateMismatch. The loaded image stays in the block
// pool until the caller releases it (ScopedPoolRelease).
struct PreparedNotes {
    int frameCount = 0;
    std::int32_t framesPerSecond = 0;  // as chosen, or as the file states it
};
Outcome PrepareNotes(const std::string& path, const ConversionOptions& options, PreparedNotes& prepared);

// The volume field read as ReadVolumeText reads it; nullopt when that is not a percentage
// from kLowestVolume to kHighestVolume.
std::optional<std::int32_t> VolumePercentOf(std::string_view volumeText);

// The volume field read as the C library's atoi would, but with no overflow: leading
// white space, one sign, digits up to the first non-digit, no digit giving 0. nullopt
// when the digits leave the 32-bit range.
std::optional<std::int32_t> ReadVolumeText(std::string_view text);

// The path without the single-byte white space at its end.
std::string TrimPathText(std::string_view pathText);

// The name check of the path field: it must end in "dat", in any case.
bool NamesADatFile(std::string_view path);

// The output beside the input: ".dat" (any case) replaced by the extension; a path that
// ends in "dat" without the dot keeps its whole name and gets the extension appended.
std::string OutputPathFor(const std::string& path, std::string_view extension = ".txt");

}  // namespace varnolt
