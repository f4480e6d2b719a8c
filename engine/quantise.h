// Note and volume quantisation: every frame's first five partials become (note, volume)
// byte pairs in NoteVolumeTable.
#pragma once

#include <cstdint>

#include "worktables.h"

namespace varnolt {

// The volume step of an amount (volume percent x level / 100) is tested exact up to this
// one: 200 % of the full-scale level.
inline constexpr std::int32_t kLargestVolumeAmount = 131070;

struct NoteVolume {
    std::uint8_t note;    // semitones above 16.3516 Hz, modulo 256
    std::uint8_t volume;  // 0 (a rest) .. 15
};

// Clears the level and frequency tables, then fills frames 0 .. frameCount-1.
// Reads: the image. Writes: levelTable (LevelTable), frequencyTable (FrequencyTable).
void BuildLevelAndFrequencyTables(const std::uint8_t* image, int frameCount, std::int32_t levelDivisor,
                                  LevelArray& levelTable, FrequencyArray& frequencyTable);

// Clears the note and volume table, then fills five pairs for each of frames
// 0 .. frameCount-1, from the level and frequency tables as BuildLevelAndFrequencyTables
// leaves them.
// Reads: levelTable, frequencyTable. Writes: noteVolumeTable (NoteVolumeTable).
void QuantiseNotesAndVolumes(int frameCount, int volumePercent, const LevelArray& levelTable,
                             const FrequencyArray& frequencyTable, NoteVolumeArray& noteVolumeTable);

// The unrounded note number of a frequency in hertz: semitones above 16.3516 Hz.
double SemitonesOf(double frequency);

// One partial: F in hertz, L the normalised level, P the volume percent.
NoteVolume QuantiseChannel(double frequency, double level, int volumePercent);

}  // namespace varnolt
