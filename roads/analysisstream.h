// The register stream of an analysis file itself, for the cartridge and the VGM file: no
// BASIC between, so up to eight channels, each partial's own pitch (not the nearest
// semitone) and the volume register's whole 45 dB in 3 dB steps.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "analysis.h"
#include "analysisfile.h"
#include "conversion.h"
#include "msxmusic.h"
#include "outcome.h"
#include "registerstream.h"

namespace varnolt::msx {

// Eight partials a frame, eight channels at most (the chip has nine).
inline constexpr int kMostAnalysisChannels = kPartialsPerFrame;
inline constexpr int kDefaultAnalysisChannels = kMostAnalysisChannels;
inline constexpr int kChipChannels = 9;
// Levels further down than this under the file's loudest partial are keyed off: the
// volume register's fifteenth step is its last.
inline constexpr double kQuietestDecibels = 45.0;
// The longest analysis in memory a stream is made of (a recording's, for the cartridge):
// the longest sound Varnolt makes (kLongestScoreMinutes, 25). Speech at 1/60 s takes about
// 110 KB a minute of the cartridge's 4 MB; a stream busier than the cartridge holds is
// refused when its image is made.
inline constexpr double kLongestAnalysisSeconds = kLongestScoreMinutes * 60.0;

// A stream made, with what it plays.
struct AnalysisStream {
    RegisterStream stream;
    std::int64_t soundingEndSample = 0;  // the end of the last frame in which a channel sounds
    int frameCount = 0;
    std::int32_t framesPerSecond = 0;  // as chosen, or as the analysis states it
    int fmChannels = 0;                // the FM channels it plays, from 0
    bool psg = false;                  // whether it writes the PSG too
};

// What a channel beside the tracked ones plays in one frame: its level, 1 for the
// analysis' loudest partial, and its pitch.
struct FrameTone {
    double level = 0.0;
    double hertz = 0.0;
};

// The analysis file read (ReadAnalysisFile), or the analysis in memory, any length: levels normalised and the first options.channelCount
// (1 .. kMostAnalysisChannels) partials of every frame tracked as convert does; then
// partial k of each frame plays on channel k, voice 63, from the frame's whole tick (the
// frame rate one of kFrameRates: 4, 3, 2 or 1 ticks a frame). Pitch: the nearest F-number
// and block (ChipPitchOfFrequency). Volume: the register step nearest the level's
// distance in dB under the file's loudest partial, volume percent applied as convert does;
// a level more than kQuietestDecibels down, or a pitch the chip has not, keys the channel
// off. A channel sounding in the frame before is held (pitch and volume change with the
// key down); one silent before keys on. The stream begins with voice 63's registers and
// writes a register the first time and then only when its value changes; every key is let
// go at the end. Throws std::invalid_argument for a channel count out of range.
// The analysis is taken by value: the stages rewrite its frames in place.
Outcome StreamOfAnalysis(const std::string& path, const ConversionOptions& options, AnalysisStream& made);
// furtherChannels, when given, play on the channels after the tracked ones, one FrameTone
// a frame each (as many as the analysis has frames), up to the chip's nine channels in all.
Outcome StreamOfAnalysis(Analysis analysis, const ConversionOptions& options, AnalysisStream& made,
                         std::span<const std::vector<FrameTone>> furtherChannels = {});

// The volume register's attenuation (0 .. 15) nearest a level at decibels under full
// scale, or -1 (keyed off) for one more than kQuietestDecibels down.
int AttenuationOfDecibels(double decibelsDown);

}  // namespace varnolt::msx
