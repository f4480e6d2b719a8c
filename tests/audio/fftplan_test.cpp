// The FFTW wrapper: its plan works on its own arrays, and plans can be made from many threads.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <thread>
#include <vector>

#include "fftplan.h"

namespace varnolt::audio {
namespace {

TEST(RealFft, TransformsWhatIsWrittenToItsInput) {
    struct Case {
        int length;
        int bin;
    };
    // Odd, even, a power of two and the analyser's usual size.
    for (const Case c : {Case{1, 0}, Case{2, 1}, Case{15, 4}, Case{16, 5}, Case{100, 49}, Case{8192, 1234}}) {
        SCOPED_TRACE(c.length);
        RealFft fft(c.length);
        ASSERT_EQ(fft.Length(), c.length);
        const int bins = c.length / 2 + 1;
        // The input starts zeroed: padding left unwritten adds nothing.
        fft.Execute();
        for (int k = 0; k < bins; ++k) {
            EXPECT_EQ(fft.Output()[k][0], 0.0);
            EXPECT_EQ(fft.Output()[k][1], 0.0);
        }
        // A constant of 0.25 and a cosine of amplitude 0.5 at one bin: N/4 at 0 Hz, N/4 at that bin.
        for (int n = 0; n < c.length; ++n) {
            fft.Input()[n] = 0.25 + 0.5 * std::cos(2 * std::numbers::pi * c.bin * n / c.length);
        }
        fft.Execute();
        const double tolerance = 1e-9 * c.length;
        for (int k = 0; k < bins; ++k) {
            double expected = 0.0;
            if (k == 0) expected += 0.25 * c.length;
            if (k == c.bin) expected += (2 * k == c.length || k == 0 ? 0.5 : 0.25) * c.length;
            EXPECT_NEAR(fft.Output()[k][0], expected, tolerance) << "bin " << k;
            EXPECT_NEAR(fft.Output()[k][1], 0.0, tolerance) << "bin " << k;
        }
    }
}

TEST(RealFft, PlansAndFreesFromManyThreadsAtOnce) {
    constexpr int kThreads = 4;
    std::vector<int> failures(kThreads);
    std::vector<std::thread> threads;
    threads.reserve(kThreads);
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t, &failures] {
            for (int round = 0; round < 300; ++round) {
                // Lengths that differ between threads, so each plans afresh.
                const int length = 2 + (round * kThreads + t) % 97;
                RealFft fft(length);
                fft.Input()[1] = 1.0;
                fft.Execute();
                // An impulse at sample 1: every bin has magnitude 1.
                for (int k = 0; k <= length / 2; ++k) {
                    if (std::abs(std::hypot(fft.Output()[k][0], fft.Output()[k][1]) - 1.0) > 1e-12) ++failures[t];
                }
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    for (int t = 0; t < kThreads; ++t) EXPECT_EQ(failures[t], 0) << "thread " << t;
}

}  // namespace
}  // namespace varnolt::audio
