// The WAV file written a block at a time against libsndfile's own (EncodeWav).
#include "soundfile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace varnolt::audio {
namespace {

// Builds the same 16-bit WAV two ways, in one call through EncodeWav and as a header followed by
// blocks through AppendPcm16Samples, and requires identical bytes for one and two channels at
// three rates.
TEST(Pcm16Wav, IsEncodeWavByteForByteHoweverCut) {
    // Where a rounding could go either way: halves at 32 and at 16 bits, just under full
    // scale and beyond it, signed zeros and the tiniest magnitudes.
    constexpr double kBit32 = 1.0 / 2147483648.0;
    std::vector<double> samples = {0.0,
                                   -0.0,
                                   1e-300,
                                   -1e-300,
                                   1.0,
                                   -1.0,
                                   1.5,
                                   -1.5,
                                   1.0 - kBit32 / 2,
                                   1.0 - kBit32,
                                   -1.0 + kBit32 / 2,
                                   65535.5 * kBit32,
                                   65534.5 * kBit32,
                                   65535.4 * kBit32,
                                   -65535.5 * kBit32,
                                   -65536.5 * kBit32,
                                   -0.5 * kBit32,
                                   -1.5 * kBit32,
                                   0.5 / 32767,
                                   -0.5 / 32767,
                                   0.3,
                                   -0.3};
    // Whole 16-bit steps around zero, plus points halfway between steps on both the 32768 and the
    // 32767 scale, so exact ties arise whichever scale the encoder uses; k takes 81 values, adding
    // 243 samples.
    for (int k = -40; k <= 40; ++k) {
        samples.push_back(k / 32768.0);
        samples.push_back((k + 0.5) / 32768.0);
        samples.push_back((k + 0.5) / 32767.0);
    }
    // A fixed seed keeps the 20000 random samples the same on every run, and the range of ±1.2
    // includes values past full scale.
    std::mt19937 random(5);
    std::uniform_real_distribution<double> anywhere(-1.2, 1.2);
    for (int i = 0; i < 20000; ++i) samples.push_back(anywhere(random));

    for (const int channels : {1, 2}) {
        for (const int rate : {8000, 44100, 192000}) {
            // Drops a trailing odd sample in stereo so the count divides into whole frames: 22 +
            // 243 + 20000 = 20265 samples, of which stereo keeps 20264.
            std::vector<double> whole(samples.begin(),
                                      samples.end() - static_cast<std::ptrdiff_t>(samples.size() % channels));
            const std::string expected = EncodeWav(whole, channels, rate, WavSamples::Pcm16);
            // The header is given frames, so the sample count is divided by the channel count.
            std::string bytes = Pcm16WavHeader(channels, rate, static_cast<std::int64_t>(whole.size()) / channels);
            ASSERT_EQ(bytes.size(), kPcm16WavHeaderBytes);
            // Blocks of 777 leave a shorter last block, and in stereo, since 777 is odd, a block
            // ends between the two channels of a frame.
            for (std::size_t first = 0; first < whole.size(); first += 777) {
                AppendPcm16Samples(std::span(whole).subspan(first, std::min<std::size_t>(777, whole.size() - first)),
                                   bytes);
            }
            ASSERT_EQ(bytes.size(), expected.size());
            for (std::size_t i = 0; i < expected.size(); ++i) {
                // Two bytes per sample after the header, so a mismatch is reported with the input
                // value that produced it; header bytes report sample 0.
                const std::size_t sample = i < kPcm16WavHeaderBytes ? 0 : (i - kPcm16WavHeaderBytes) / 2;
                ASSERT_EQ(bytes[i], expected[i]) << "byte " << i << " (sample " << whole[sample] << "), " << channels
                                                 << " channels at " << rate << " Hz";
            }
        }
    }
    // No sound at all is a header alone.
    EXPECT_EQ(Pcm16WavHeader(1, 44100, 0), EncodeWav({}, 1, 44100, WavSamples::Pcm16));
}

}  // namespace
}  // namespace varnolt::audio
