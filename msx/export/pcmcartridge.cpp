#include "pcmcartridge.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <stdexcept>

#include "cartridgerom.h"
#include "pcmplayers.h"

namespace varnolt::msx {

namespace {

// Where the player keeps the count of units after the first, three bytes, low first.
constexpr std::size_t kUnitsAt = 0x3FFD;

}  // namespace

std::vector<int> PcmPeriods() {
    std::vector<int> periods;
    periods.reserve(kPcmPlayers.size());
    for (const PcmPlayerImage& player : kPcmPlayers) periods.push_back(player.period);
    return periods;
}

double PcmRateOfPeriod(int period) { return kPcmClockHertz / period; }

int PcmHertz(int period) { return static_cast<int>(std::lround(PcmRateOfPeriod(period))); }

void RequirePcmPeriod(int period) {
    if (std::ranges::find(kPcmPlayers, period, &PcmPlayerImage::period) == kPcmPlayers.end())
        throw std::invalid_argument("no player takes " + std::to_string(period) + " cycles a sample");
}

std::int64_t PcmLongestSamples() {
    return static_cast<std::int64_t>(kRomMaxBanks - 1) * kPcmUnitsPerBank * kPcmSamplesPerUnit;
}

std::string PcmCartridge(int period, std::span<const std::uint8_t> volumes) {
    RequirePcmPeriod(period);
    const auto player = std::ranges::find(kPcmPlayers, period, &PcmPlayerImage::period);
    if (volumes.empty()) throw std::invalid_argument("no samples");
    if (std::ranges::any_of(volumes, [](std::uint8_t v) { return v > 15; }))
        throw std::invalid_argument("a volume above 15");
    const std::size_t units = (volumes.size() + kPcmSamplesPerUnit - 1) / kPcmSamplesPerUnit;
    const std::size_t banks = 1 + (units + kPcmUnitsPerBank - 1) / kPcmUnitsPerBank;
    if (banks > kRomMaxBanks) {
        throw std::length_error("the samples take " + std::to_string(banks) + " banks of 16 KB with the player; " +
                                "an ASCII16 cartridge has at most " + std::to_string(kRomMaxBanks) + " (4 MB)");
    }
    std::string image(std::bit_ceil(banks) * kRomBankBytes, static_cast<char>(0xFF));
    std::ranges::copy(player->bytes, image.begin());
    const std::size_t after = units - 1;
    for (std::size_t i = 0; i < 3; ++i) image[kUnitsAt + i] = static_cast<char>(after >> (8 * i) & 0xFF);
    std::vector<std::uint8_t> padded(volumes.begin(), volumes.end());
    while (padded.size() % kPcmSamplesPerUnit != 0)
        padded.push_back(padded.size() >= 3 ? padded[padded.size() - 3] : 0);
    for (std::size_t unit = 0; unit < units; ++unit) {
        const std::size_t at = kRomBankBytes * (1 + unit / kPcmUnitsPerBank) +
                               kPcmUnitBytes * (unit % kPcmUnitsPerBank);
        for (std::size_t b = 0; b < kPcmUnitBytes; ++b) {
            const std::size_t n = unit * kPcmSamplesPerUnit + 2 * b;
            image[at + b] = static_cast<char>(padded[n] << 4 | padded[n + 1]);
        }
    }
    return image;
}

}  // namespace varnolt::msx
