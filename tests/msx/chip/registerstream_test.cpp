// The register writes PLAY #2 makes.
#include "registerstream.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace varnolt::msx {

// gtest finds this printer by argument-dependent lookup in the type's namespace and uses it for
// failure messages, showing each write as {sample, 0xreg, 0xvalue}; the bytes go through int so
// they print as numbers, not characters, and std::dec is restored so later output on the stream is
// decimal again.
void PrintTo(const RegisterWrite& write, std::ostream* out) {
    *out << "{" << write.sample << ", 0x" << std::hex << int{write.reg} << ", 0x" << int{write.value} << std::dec
         << "}";
}

namespace {

// Shorthand for the samples in one tick: every expected write below falls on a multiple of it, or
// one sample after.
constexpr std::int64_t kTick = kSamplesPerTick;

// The instrument's eight writes at the start, which every stream begins with: both operators
// MULT 2 and sustained, the modulator fully attenuated, the carrier at once to full level,
// held, let go at rate 15.
std::vector<RegisterWrite> Instrument() {
    // Entry r is the value written to register r, so the array's order is the register order.
    const std::uint8_t registers[] = {0x22, 0x22, 0x3F, 0x00, 0xF0, 0xF0, 0x00, 0x0F};
    std::vector<RegisterWrite> writes;
    // All eight fall at sample 0, ahead of any note's first writes at sample 1.
    for (std::uint8_t r = 0; r < 8; ++r) writes.push_back({0, r, registers[r]});
    return writes;
}

// Takes the tail by value and appends it after the instrument's writes, so each case lists only
// what its own notes do.
std::vector<RegisterWrite> After(std::vector<RegisterWrite> tail) {
    std::vector<RegisterWrite> writes = Instrument();
    writes.insert(writes.end(), tail.begin(), tail.end());
    return writes;
}

TEST(RegisterStream, WritesWhatEachScoreMakesTheChipDo) {
    // A of octave 4: F-number 290 = 0x122 in block 3; V15 is volume register 0, V12 is 1.
    const struct {
        const char* what;
        std::vector<ChannelScore> score;
        // Read from these values, the 0x2n byte 0x17 is key bit 0x10, plus block 3 shifted left
        // one (0x06), plus the F-number's ninth bit (0x01); key off, 0x07, clears only 0x10.
        std::vector<RegisterWrite> writes;
        // Taken from the running total of lengths: 2.4, 4.8 and 7.2 ticks land on 2, 4 and 7, the
        // whole ticks of each total.
        std::int64_t endSample;
    } cases[] = {
        {"a note alone: pitch, volume, key on a sample after the tick, key off at its end",
         {{{2, 57, 15, false}}},
         After({{1, 0x10, 0x22}, {1, 0x30, 0x00}, {1, 0x20, 0x17}, {2 * kTick, 0x20, 0x07}}),
         2 * kTick},
        {"a tie to another pitch and volume: the key stays down",
         {{{1, 57, 15, true}, {1, 59, 12, false}}},  // B of octave 4: F-number 326 = 0x146
         After({{1, 0x10, 0x22},
                {1, 0x30, 0x00},
                {1, 0x20, 0x17},
                {kTick, 0x10, 0x46},
                {kTick, 0x30, 0x01},
                {2 * kTick, 0x20, 0x07}}),
         2 * kTick},
        {"the same note struck again: key off at the tick, key on a sample later",
         {{{1, 57, 15, false}, {1, 57, 15, false}}},
         After({{1, 0x10, 0x22},
                {1, 0x30, 0x00},
                {1, 0x20, 0x17},
                {kTick, 0x20, 0x07},
                {kTick + 1, 0x20, 0x17},
                {2 * kTick, 0x20, 0x07}}),
         2 * kTick},
        {"a rest lets go, and a tie into a rest ties nothing",
         {{{1, 57, 15, true}, {1, -1, 0, false}, {1, 9 * 12 - 12, 15, false}}},  // then C of octave 8
         After({{1, 0x10, 0x22},
                {1, 0x30, 0x00},
                {1, 0x20, 0x17},
                {kTick, 0x20, 0x07},
                {2 * kTick + 1, 0x10, 0xAC},
                {2 * kTick + 1, 0x20, 0x1E},
                {3 * kTick, 0x20, 0x0E}}),
         3 * kTick},
        {"two channels, in time order; a channel that only rests writes nothing",
         {{{1, -1, 0, false}, {1, 24, 3, false}}, {{1, 57, 15, false}}, {{2, -1, 0, false}}},
         After({{1, 0x11, 0x22},
                {1, 0x31, 0x00},
                {1, 0x21, 0x17},
                {kTick, 0x21, 0x07},
                {kTick + 1, 0x10, 0xAC},
                {kTick + 1, 0x30, 0x06},
                {kTick + 1, 0x20, 0x12},
                {2 * kTick, 0x20, 0x02}}),
         2 * kTick},
        {"lengths carry their rounding: 2.4 ticks end at ticks 2, 4 and 7",
         {{{2.4, 57, 15, false}, {2.4, 57, 15, false}, {2.4, 57, 15, false}}},
         After({{1, 0x10, 0x22},
                {1, 0x30, 0x00},
                {1, 0x20, 0x17},
                {2 * kTick, 0x20, 0x07},
                {2 * kTick + 1, 0x20, 0x17},
                {4 * kTick, 0x20, 0x07},
                {4 * kTick + 1, 0x20, 0x17},
                {7 * kTick, 0x20, 0x07}}),
         7 * kTick},
    };
    // Whole vectors are compared, so a write out of order, missing or doubled fails the case.
    for (const auto& c : cases) {
        const RegisterStream stream = StreamOfScore(c.score);
        EXPECT_EQ(stream.writes, c.writes) << c.what;
        EXPECT_EQ(stream.endSample, c.endSample) << c.what;
    }
}

}  // namespace
}  // namespace varnolt::msx
