// The sample road's cartridge: the PSG sample player of cartridge/pcmplayer.asm, assembled
// for the rate asked, in bank 0 of an ASCII16 image, and the samples' volumes packed after it.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace varnolt::msx {

// The MSX's clock, of which the player takes a whole number of cycles a sample.
inline constexpr double kPcmClockHertz = 3579545.0;
// Six samples (two of each channel) to three bytes, as many units to a 16 KB bank as fit.
inline constexpr int kPcmSamplesPerUnit = 6;
inline constexpr int kPcmUnitBytes = 3;
inline constexpr int kPcmUnitsPerBank = 5461;

// The players offered: cycles a sample, slowest first.
std::vector<int> PcmPeriods();
double PcmRateOfPeriod(int period);
// The same to the nearest hertz, as the commands name the rates and the samples are
// resampled to (2 ppm off at most).
int PcmHertz(int period);
// Throws std::invalid_argument for a period no player takes.
void RequirePcmPeriod(int period);

// The image: the player for period (one of PcmPeriods) and the volumes, one a sample, sample
// n setting channel n % 3; the last unit filled out with each channel's last volume. Its
// size a power of two of at least two banks. Throws std::invalid_argument for a period not
// offered, a volume above 15 or no volumes; std::length_error past the mapper's 4 MB.
std::string PcmCartridge(int period, std::span<const std::uint8_t> volumes);

// How many samples of the given rate's player the mapper's 4 MB hold.
std::int64_t PcmLongestSamples();

}  // namespace varnolt::msx
