// The order of a frame's peaks, whose first m the converter's channels play.
#include "partialpick.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace varnolt::audio {
namespace {

struct PickCase {
    std::string name;
    std::vector<Partial> peaks;  // loudest first, as the analyser gives them
    int maxPartials;
    std::vector<double> expected;  // frequencies, in the order picked
};

std::ostream& operator<<(std::ostream& out, const PickCase& pick) { return out << pick.name; }

class ClosestPick : public ::testing::TestWithParam<PickCase> {};

TEST_P(ClosestPick, OrdersTheFramesPeaks) {
    const PickCase& pick = GetParam();
    PartialFrames frames{pick.peaks, {}};
    PickPartials(frames, PartialPick::Closest, 22050, pick.maxPartials);
    std::vector<double> frequencies;
    for (const Partial& partial : frames[0]) frequencies.push_back(partial.frequency);
    EXPECT_EQ(frequencies, pick.expected);
    EXPECT_TRUE(frames[1].empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, ClosestPick,
                         ::testing::Values(
                             // 1010 Hz lies within the window's main lobe of 1000 Hz: a channel there adds
                             // little that the first does not already play.
                             PickCase{
                                 "NeighbourAfterAPeakApart", {{1000, 0.2}, {1010, 0.19}, {3000, 0.1}}, 2, {1000, 3000}},
                             // Above octave 8 and under C of octave 1 the converter writes rests: they come
                             // after a peak that sounds, the louder of them first.
                             PickCase{"RestsLast", {{9000, 0.3}, {20, 0.25}, {440, 0.1}}, 3, {440, 9000, 20}}),
                         [](const ::testing::TestParamInfo<PickCase>& info) { return info.param.name; });

TEST(LoudestPick, KeepsTheAnalysersOrder) {
    PartialFrames frames{{{1000, 0.2}, {1010, 0.19}, {3000, 0.1}}};
    PickPartials(frames, PartialPick::Loudest, 22050, 2);
    ASSERT_EQ(frames[0].size(), 2u);
    EXPECT_EQ(frames[0][0].frequency, 1000);
    EXPECT_EQ(frames[0][1].frequency, 1010);
}

TEST(PartialPick, IsNamedOnTheCommandLine) {
    EXPECT_EQ(PartialPickNamed("loudest"), PartialPick::Loudest);
    EXPECT_EQ(PartialPickNamed("closest"), PartialPick::Closest);
    EXPECT_EQ(PartialPickNamed("Closest"), std::nullopt);
}

}  // namespace
}  // namespace varnolt::audio
