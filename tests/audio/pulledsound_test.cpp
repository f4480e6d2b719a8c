// Sounds a renderer pushes, pulled a block at a time from a thread of its own.
#include "pulledsound.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <vector>

namespace varnolt::audio {
namespace {

// A renderer that counts up from 0 in blocks of the sizes given (reusing one buffer, as the
// chip's renderers do), empty blocks among them.
PulledSound::Renderer Counting(const std::vector<std::size_t>& sizes) {
    return [sizes](const msx::SampleSink& sink) {
        std::vector<double> block;
        double next = 0;
        for (const std::size_t size : sizes) {
            block.resize(size);
            for (double& sample : block) sample = next++;
            sink(block);
        }
    };
}

std::vector<double> PullAll(PulledSound& sound) {
    std::vector<double> samples;
    for (std::span<const double> block = sound.Next(); !block.empty(); block = sound.Next())
        samples.insert(samples.end(), block.begin(), block.end());
    return samples;
}

TEST(PulledSound, HandsEveryBlockInOrderWhileOthersArePulledBesideIt) {
    PulledSound first(Counting({3, 0, 5, 1}));
    PulledSound second(Counting({1, 1, 1, 1, 1, 1, 1, 1, 1}));
    PulledSound empty(Counting({}));
    std::vector<double> a;
    std::vector<double> b;
    // In lockstep: a block of each in turn, as the fidelity pulls them.
    for (bool more = true; more;) {
        const std::span<const double> x = first.Next();
        const std::span<const double> y = second.Next();
        a.insert(a.end(), x.begin(), x.end());
        b.insert(b.end(), y.begin(), y.end());
        more = !x.empty() || !y.empty();
    }
    EXPECT_EQ(a, (std::vector<double>{0, 1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(b, (std::vector<double>{0, 1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_TRUE(PullAll(empty).empty());
    EXPECT_TRUE(first.Next().empty()) << "ended stays ended";
    // Pulled alone, to its end.
    PulledSound alone(Counting({2, 0, 0, 3}));
    EXPECT_EQ(PullAll(alone), (std::vector<double>{0, 1, 2, 3, 4}));
}

TEST(PulledSound, GivesTheRenderersFailureAfterItsBlocks) {
    PulledSound failing([](const msx::SampleSink& sink) {
        const std::vector<double> block{1.0, 2.0};
        sink(block);
        throw std::runtime_error("out of notes");
    });
    EXPECT_EQ(failing.Next().size(), 2U);
    EXPECT_THROW(failing.Next(), std::runtime_error);
    EXPECT_TRUE(failing.Next().empty());
}

TEST(PulledSound, StopsARendererNobodyPullsToItsEnd) {
    std::atomic<int> handed = 0;
    {
        // Endless: only stopping it ends the test.
        PulledSound endless([&](const msx::SampleSink& sink) {
            const std::vector<double> block(16, 0.5);
            for (;;) {
                sink(block);
                ++handed;
            }
        });
        EXPECT_EQ(endless.Next().size(), 16U);
        EXPECT_EQ(endless.Next().size(), 16U);
    }
    EXPECT_LE(handed.load(), 2) << "a block is rendered only once the one before is taken";
    // Never pulled at all.
    PulledSound unpulled(Counting({4, 4}));
}

}  // namespace
}  // namespace varnolt::audio
