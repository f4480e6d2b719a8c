#include "pcmcartridge.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "cartridgerom.h"
#include "chipfiles.h"
#include "z80timing.h"

namespace varnolt::msx {
namespace {

struct VolumeWrite {
    std::int64_t cycle;
    int reg;
    int value;
};

// The image run as an MSX runs it, from its INIT to its end: the PSG's writes, each a
// register selected and then written.
std::vector<VolumeWrite> RunOnTheZ80(const std::string& image) {
    const std::vector<std::uint8_t> page1(image.begin(), image.begin() + kRomBankBytes);
    testing::Z80Timing z80(page1, [&](int bank, std::uint16_t offset) {
        const std::size_t at = static_cast<std::size_t>(bank) * kRomBankBytes + offset;
        return at < image.size() ? static_cast<std::uint8_t>(image[at]) : std::uint8_t{0xFF};
    });
    z80.Run(static_cast<std::uint16_t>(page1[2] | page1[3] << 8), 100'000'000);
    std::vector<VolumeWrite> writes;
    int selected = -1;
    for (const testing::PortWrite& write : z80.Writes()) {
        if (write.port == 0xA0) selected = write.value;
        if (write.port == 0xA1) writes.push_back({write.cycle, selected, write.value});
    }
    return writes;
}

// Every player offered writes every sample in order, channel after channel, each exactly
// its period after the one before, across the bank switches, and then silences the PSG.
TEST(PcmCartridge, EverySampleComesItsPeriodAfterTheLast) {
    // Two banks and a part of a third, the count not a whole unit.
    const std::size_t samples = std::size_t{2} * kPcmUnitsPerBank * kPcmSamplesPerUnit + std::size_t{6 * 7 + 4};
    std::vector<std::uint8_t> volumes(samples);
    for (std::size_t n = 0; n < samples; ++n) volumes[n] = static_cast<std::uint8_t>((n * 7 + n / 5) % 16);
    ASSERT_EQ(PcmPeriods().size(), 3u);
    for (const int period : PcmPeriods()) {
        SCOPED_TRACE(period);
        const std::string image = PcmCartridge(period, volumes);
        EXPECT_EQ(image.size(), 4 * kRomBankBytes);
        const std::vector<VolumeWrite> writes = RunOnTheZ80(image);
        // The mixer (tones and noise off, the MSX's port bits) and the volumes at 0 first.
        ASSERT_GE(writes.size(), 4u);
        EXPECT_EQ(writes[0].reg, 7);
        EXPECT_EQ(writes[0].value, 0xBF);
        const std::size_t first = 4;
        const std::size_t padded = (samples + 5) / 6 * 6;
        ASSERT_EQ(writes.size(), first + padded + 3);
        for (std::size_t n = 0; n < padded; ++n) {
            const VolumeWrite& write = writes[first + n];
            ASSERT_EQ(write.reg, 8 + static_cast<int>(n % 3)) << n;
            ASSERT_EQ(write.value, n < samples ? volumes[n] : volumes[n - 3]) << n;
            if (n > 0) {
                ASSERT_EQ(write.cycle - writes[first + n - 1].cycle, period) << n;
            }
        }
        for (std::size_t c = 0; c < 3; ++c) {
            EXPECT_EQ(writes[first + padded + c].reg, 8 + static_cast<int>(c));
            EXPECT_EQ(writes[first + padded + c].value, 0);
        }
    }
}

TEST(PcmCartridge, RefusesWhatItCannotPlay) {
    const std::vector<std::uint8_t> one(1, 3);
    EXPECT_THROW(PcmCartridge(100, one), std::invalid_argument);
    EXPECT_THROW(PcmCartridge(PcmPeriods()[0], {}), std::invalid_argument);
    EXPECT_THROW(PcmCartridge(PcmPeriods()[0], std::vector<std::uint8_t>{16}), std::invalid_argument);
    EXPECT_NO_THROW(PcmCartridge(PcmPeriods()[0], std::vector<std::uint8_t>(PcmLongestSamples(), 1)));
    EXPECT_THROW(PcmCartridge(PcmPeriods()[0], std::vector<std::uint8_t>(PcmLongestSamples() + 1, 1)),
                 std::length_error);
}

}  // namespace
}  // namespace varnolt::msx
