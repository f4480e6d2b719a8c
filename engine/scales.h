// Level normalisation, the pitch scale and the log-level scale the later stages work on.
#pragma once

#include <cstdint>

#include "worktables.h"

namespace varnolt {

struct NormalisedLevels {
    int frameCount;             // records before the trailer
    std::int32_t levelDivisor;  // always 65535
};

// Drops the trailer from the count and rescales every level of frames 0 .. N-1 in the
// image so that the file's largest level becomes 65535. A negative level becomes 0.
// Reads and writes: the image. No table.
NormalisedLevels NormaliseLevels(std::uint8_t* image, int recordCount);

// The pitches of partials 0 .. channelCount-1 of frames 0 .. frameCount-1, in thirds of
// a semitone above 8.1758 Hz.
// Reads: the image's frequencies. Writes: pitchTable (PitchTable, or rows of that kind).
void BuildPitchTable(const std::uint8_t* image, int frameCount, int channelCount, PitchRows pitchTable);

// The pitch of one frequency field (tenths of a hertz).
std::int32_t PitchOfFrequencyField(std::int32_t frequencyField);

// logLevelTable[i] = 1000 x ln i, truncated; entry 0 is 0.
// Reads: nothing. Writes: logLevelTable (LogLevelTable), whole, once per process.
void BuildLogLevelTable(LogLevelArray& logLevelTable);

}  // namespace varnolt
