// The sample road: a recording played through the PSG's volumes by the sample player
// (pcmcartridge.h): read as every road reads it, resampled to the player's rate, scaled
// into the DAC's range and encoded (PcmEncoder); and the cartridge's sound, as the preview
// renders it.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "fmvoice.h"

namespace varnolt::roads {

// The player offered by default: 238 cycles a sample, 15040 Hz, the clearest (held-out
// speech: STOI 0.964, against 0.943 at 11048 Hz and 0.906 at 7990 Hz).
inline constexpr int kDefaultPcmPeriod = 238;
// The DAC rises from 0 (where the player starts and ends) to the silence's level over this
// long, and falls back at the end, so that neither end clicks.
inline constexpr double kPcmRampSeconds = 0.05;

struct PcmSamples {
    bool tooLong = false;  // more samples than the cartridge holds; then there are none
    double recordingSeconds = 0.0;
    int period = 0;
    std::vector<std::uint8_t> volumes;  // one a sample, sample n for channel n % 3
};

// Called now and then with the recording's samples read so far, of all (twice over: the
// loudest sample is found first).
using PcmProgressFunction = std::function<void(std::int64_t done, std::int64_t total)>;

// The recording at path as the player for period (one of msx::PcmPeriods) plays it. Throws
// audio::SoundFileError where it cannot be read, std::invalid_argument for a period not offered.
PcmSamples PcmOfRecording(const std::string& path, int period, const PcmProgressFunction& progress = nullptr);

// The sound of the volumes as the player plays them, at sampleRate: the PSG's three channels
// at those volumes, each write period cycles of the MSX's clock after the one before,
// through the PSG's model and the output's high-pass, mixed so that the DAC's whole range
// fits in full scale; handed to sink in blocks.
void RenderPcmInBlocks(std::span<const std::uint8_t> volumes, int period, int sampleRate, const msx::SampleSink& sink);
// How many samples that makes: to the last write's period, then the high-pass' tail.
std::int64_t RenderedPcmLength(std::size_t volumeCount, int period, int sampleRate);

}  // namespace varnolt::roads
