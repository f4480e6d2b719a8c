#include "pcmencoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <span>
#include <vector>

namespace varnolt::audio {
namespace {

// The least error any writes reach, by the plain search: every state, every volume the
// written channel may take.
double LeastError(const std::vector<double>& wanted) {
    std::vector<double> cost(PcmEncoder::kStates, std::numeric_limits<double>::infinity());
    cost[0] = 0;
    std::vector<double> next(PcmEncoder::kStates);
    std::vector<double> levels(PcmEncoder::kStates);
    for (int s = 0; s < PcmEncoder::kStates; ++s) levels[s] = PsgDacLevel(s >> 8, s >> 4 & 15, s & 15);
    for (std::size_t n = 0; n < wanted.size(); ++n) {
        std::ranges::fill(next, std::numeric_limits<double>::infinity());
        const int shift = 4 * (2 - static_cast<int>(n % 3));
        for (int from = 0; from < PcmEncoder::kStates; ++from) {
            if (std::isinf(cost[from])) continue;
            for (int volume = 0; volume < 16; ++volume) {
                const int to = (from & ~(15 << shift)) | volume << shift;
                const double miss = wanted[n] - levels[to];
                next[to] = std::min(next[to], cost[from] + miss * miss);
            }
        }
        std::swap(cost, next);
    }
    return *std::ranges::min_element(cost);
}

// The volumes' error, replayed from silence.
double ErrorOf(const std::vector<std::uint8_t>& volumes, const std::vector<double>& wanted) {
    std::array<int, 3> held{};
    double error = 0;
    for (std::size_t n = 0; n < volumes.size(); ++n) {
        held[n % 3] = volumes[n];
        const double miss = wanted[n] - PsgDacLevel(held[0], held[1], held[2]);
        error += miss * miss;
    }
    return error;
}

std::vector<double> Wobble(std::size_t length) {
    std::vector<double> wanted(length);
    for (std::size_t n = 0; n < length; ++n) {
        const double t = static_cast<double>(n);
        wanted[n] = 1.4 + 0.9 * std::sin(t * 0.13) + 0.4 * std::sin(t * 1.7 + 0.3) * std::sin(t * 0.011);
    }
    return wanted;
}

std::vector<std::uint8_t> Encode(const std::vector<double>& wanted, std::size_t blockLength, double& error) {
    std::vector<std::uint8_t> volumes;
    PcmEncoder encoder(
        [&](std::span<const std::uint8_t> decided) { volumes.insert(volumes.end(), decided.begin(), decided.end()); });
    for (std::size_t at = 0; at < wanted.size(); at += blockLength) {
        encoder.Add(std::span(wanted).subspan(at, std::min(blockLength, wanted.size() - at)));
    }
    encoder.Finish();
    error = encoder.Error();
    return volumes;
}

// Within the lag the writes are the best there are; past it, decided a lag behind, as good
// to a part in ten thousand. The error it states is that of the volumes it hands on, and the
// blocks the sound comes in change none of them.
TEST(PcmEncoder, FindsTheLeastErrorAndDecidesALagBehind) {
    for (const std::size_t length : {std::size_t{300}, std::size_t{3 * (PcmEncoder::kLag + PcmEncoder::kBlock) + 17}}) {
        SCOPED_TRACE(length);
        const std::vector<double> wanted = Wobble(length);
        double error = 0;
        const std::vector<std::uint8_t> volumes = Encode(wanted, wanted.size(), error);
        ASSERT_EQ(volumes.size(), wanted.size());
        EXPECT_NEAR(ErrorOf(volumes, wanted), error, 1e-9 * error);
        const double least = LeastError(wanted);
        EXPECT_GE(error, least * (1 - 1e-12));
        EXPECT_LE(error, least * (length < PcmEncoder::kLag ? 1 + 1e-12 : 1.0001));
        double again = 0;
        EXPECT_EQ(Encode(wanted, 7, again), volumes);
        EXPECT_EQ(again, error);
    }
}

// A level the DAC makes is reached once each channel has been written twice, and held.
TEST(PcmEncoder, HoldsALevelItCanMake) {
    const std::vector<double> wanted(30, PsgDacLevel(15, 9, 4));
    double error = 0;
    const std::vector<std::uint8_t> volumes = Encode(wanted, wanted.size(), error);
    std::array<int, 3> held{};
    for (std::size_t n = 0; n < volumes.size(); ++n) {
        held[n % 3] = volumes[n];
        if (n >= 5) {
            EXPECT_DOUBLE_EQ(PsgDacLevel(held[0], held[1], held[2]), wanted[n]) << n;
        }
    }
}

}  // namespace
}  // namespace varnolt::audio
