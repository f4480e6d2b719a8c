// The conversion of one analysis into its program: every stage in order, from an analysis
// file or from an analysis in memory.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "analysis.h"
#include "analysisfile.h"
#include "msxmusic.h"
#include "outcome.h"
#include "scales.h"
#include "worktables.h"

namespace varnolt {

inline constexpr std::int32_t kLowestVolume = 20;  // percent
inline constexpr std::int32_t kHighestVolume = 200;
inline constexpr std::int32_t kDefaultVolume = 100;  // the dialog's

// The frame durations a program can be made for, in frames per second.
inline constexpr std::int32_t kFrameRates[] = {15, 20, 30, 60};
inline constexpr std::int32_t kDefaultFrameRate = 30;  // the dialog's
// Not a frame rate: the one the analysis file states (kDefaultFrameRate where it states none).
inline constexpr std::int32_t kFrameRateOfTheFile = 0;

struct ConversionOptions {
    std::int32_t volumePercent = kDefaultVolume;            // kLowestVolume .. kHighestVolume
    std::int32_t framesPerSecond = kDefaultFrameRate;       // one of kFrameRates, or kFrameRateOfTheFile
    std::int32_t channelCount = msx::kDefaultChannelCount;  // one of msx::kChannelCounts
};

// A program just made: its bytes (valid until the next conversion starts) and what it plays.
struct WrittenProgram {
    std::string_view text;
    int frameCount = 0;
    std::int32_t framesPerSecond = 0;
};

// Sees a program once its file holds it.
using ProgramWrittenFunction = std::function<void(const WrittenProgram& program)>;

// The path text trimmed and checked as the dialog does, the analysis file loaded and every
// stage run, the program written beside it and handed to programWritten, if given. The
// block pool is empty again on every way out.
Outcome ConvertAnalysisFile(std::string_view pathText, const ConversionOptions& options,
                            const ProgramWrittenFunction& programWritten = nullptr);
// The same of a path trimmed already, as TrimPathText leaves it.
Outcome ConvertAnalysisFileAt(const std::string& path, const ConversionOptions& options,
                              const ProgramWrittenFunction& programWritten = nullptr);

// The program of the analysis file at path, or of the analysis in memory (within the
// file's limits, as though it were one), made as ConvertAnalysisFile makes it and handed to
// take instead of written. The block pool is empty again on every way out.
Outcome MakeProgram(const std::string& path, const ConversionOptions& options, const ProgramWrittenFunction& take);
Outcome MakeProgram(const Analysis& analysis, const ConversionOptions& options, const ProgramWrittenFunction& take);

// Loads the analysis file (or copies the analysis, which is checked as a file's is), checks
// it and runs every stage before the writer: on success NoteVolumeTable holds what the
// program plays and LevelTable and FrequencyTable the partials it comes from, for
// prepared.frameCount frames. A frame rate the analysis states must be the one chosen, or,
// where its own is asked for, one of kFrameRates: any other is FrameRateMismatch. The
// image stays in the block pool until the caller releases it (ScopedPoolRelease).
struct PreparedNotes {
    int frameCount = 0;
    std::int32_t framesPerSecond = 0;  // as chosen, or as the analysis states it
};
Outcome PrepareNotes(const std::string& path, const ConversionOptions& options, PreparedNotes& prepared);
Outcome PrepareNotes(const Analysis& analysis, const ConversionOptions& options, PreparedNotes& prepared);

// The frame rate a program of an analysis that states frameRateCode plays at, chosen as
// ConversionOptions::framesPerSecond: the chosen one, which the analysis must state or
// leave unsaid, or, where its own is asked for, the one it states (kDefaultFrameRate where
// it states none), one of kFrameRates. Any other is FrameRateMismatch.
Outcome FrameRateToPlay(std::int32_t frameRateCode, std::int32_t chosen, std::int32_t& framesPerSecond);

// The stages every road runs first, in place on frameCount frames of an image: levels
// normalised, then the first channelCount partials of every frame tracked, their pitches
// in pitchTable. Afterwards each frame's partial k plays on channel k.
NormalisedLevels NormaliseAndTrack(std::uint8_t* image, int frameCount, int channelCount, PitchRows pitchTable);

}  // namespace varnolt
