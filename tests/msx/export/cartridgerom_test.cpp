// The cartridge image that plays a register stream: its header, its stream bytes read back
// as the Z80 player reads them, across banks, and the mapper's limit.
#include "cartridgerom.h"

#include <gtest/gtest.h>

#include <bit>
#include <stdexcept>
#include <vector>

namespace varnolt::msx {
namespace {

constexpr std::int64_t kTick = kSamplesPerTick;

struct TimedWrite {
    std::int64_t tick = 0;
    std::uint8_t reg = 0;
    std::uint8_t value = 0;
    Chip chip = Chip::Fm;
    bool operator==(const TimedWrite&) const = default;
};

struct Playback {
    std::vector<TimedWrite> writes;
    std::int64_t endTick = 0;
};

// What the player does with the image: bytes from bank 1 on, each bank following the
// one before it.
Playback Play(const std::string& image) {
    Playback played;
    std::int64_t tick = 0;
    for (std::size_t at = kRomBankBytes; at < image.size();) {
        const auto byte = static_cast<std::uint8_t>(image[at++]);
        if (byte == kRomEnd) {
            played.endTick = tick;
            return played;
        }
        if (byte >= kRomWaitBase) {
            tick += byte - kRomWaitBase + 1;
        } else if (at < image.size()) {
            const bool psg = byte >= kRomPsgBase;
            played.writes.push_back({tick, static_cast<std::uint8_t>(psg ? byte - kRomPsgBase : byte),
                                     static_cast<std::uint8_t>(image[at++]), psg ? Chip::Psg : Chip::Fm});
        }
    }
    ADD_FAILURE() << "the stream has no end byte";
    return played;
}

std::vector<TimedWrite> TicksOf(const RegisterStream& stream) {
    std::vector<TimedWrite> writes;
    for (const RegisterWrite& write : stream.writes) {
        writes.push_back({write.sample / kTick, write.reg, write.value, write.chip});
    }
    return writes;
}

// Voice 63's instrument at sample 0, then A of octave 4 (F-number 290, block 3) on channel
// 0 from tick 0; at tick 120 a struck B (key off, then a sample later the new pitch and
// key on); a rest from tick 420 and the end at tick 430.
RegisterStream SmallStream() {
    RegisterStream stream;
    const std::uint8_t instrument[] = {0x22, 0x22, 0x3F, 0x00, 0xF0, 0xF0, 0x00, 0x0F};
    for (std::uint8_t reg = 0; reg < 8; ++reg) stream.writes.push_back({0, reg, instrument[reg]});
    stream.writes.push_back({0, 0x10, 0x22});
    stream.writes.push_back({0, 0x30, 0xF0});
    stream.writes.push_back({0, 0x20, 0x17});
    stream.writes.push_back({120 * kTick, 0x20, 0x07});
    stream.writes.push_back({120 * kTick + 1, 0x10, 0x45});
    stream.writes.push_back({120 * kTick + 1, 0x20, 0x17});
    stream.writes.push_back({420 * kTick, 0x20, 0x07});
    stream.endSample = 430 * kTick;
    return stream;
}

TEST(CartridgeRom, HeaderPlayerAndStreamBytes) {
    const std::string image = CartridgeRomOfStream(SmallStream());
    ASSERT_EQ(image.size(), 2 * kRomBankBytes);

    // "AB", INIT 4010h in bank 0 (page 1), no BASIC statement, device or text.
    const std::string header(image, 0, 16);
    EXPECT_EQ(header, std::string("AB\x10\x40", 4) + std::string(12, '\0'));

    const std::vector<std::uint8_t> expected = {
        0x00, 0x22, 0x01, 0x22, 0x02, 0x3F, 0x03, 0x00, 0x04, 0xF0, 0x05,
        0xF0, 0x06, 0x00, 0x07, 0x0F, 0x10, 0x22, 0x30, 0xF0, 0x20, 0x17,  // tick 0
        0xF7,                                                              // 120 ticks
        0x20, 0x07, 0x10, 0x45, 0x20, 0x17,  // key off before key on, in the stream's order
        0xFE, 0xFE, 0xAD,                    // 127 + 127 + 46 = 300 ticks
        0x20, 0x07,                          // tick 420
        0x89,                                // 10 ticks
        0xFF};
    const std::string bytes(image, kRomBankBytes, expected.size());
    EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin(), bytes.end()), expected);
    // The rest of the bank is filler, never read.
    EXPECT_EQ(image.find_first_not_of('\xFF', kRomBankBytes + expected.size()), std::string::npos);
}

TEST(CartridgeRom, PlaysEachWriteAtItsTickAndStopsAtTheEnd) {
    struct Case {
        const char* what;
        RegisterStream stream;
        std::int64_t endTick;
    };
    RegisterStream late = SmallStream();
    late.endSample = 400 * kTick;  // before the last write: the player stops after it
    RegisterStream offTick = SmallStream();
    offTick.endSample = 430 * kTick + 700;  // within tick 430
    // The PSG's noise on channel C and tones on A and B, then every register it has.
    RegisterStream withPsg = SmallStream();
    const std::vector<RegisterWrite> psgWrites = {{0, 7, 0x9C, Chip::Psg},         {0, 6, 0x1F, Chip::Psg},
                                                  {0, 10, 15, Chip::Psg},          {kTick, 0, 0xFE, Chip::Psg},
                                                  {kTick, 1, 0x0F, Chip::Psg},     {kTick, 8, 9, Chip::Psg},
                                                  {2 * kTick, 13, 0x0E, Chip::Psg}};
    withPsg.writes.insert(withPsg.writes.begin() + 11, psgWrites.begin(), psgWrites.end());
    const Case cases[] = {
        {"the small stream", SmallStream(), 430},    {"the small stream with the PSG", withPsg, 430},
        {"an end before the last write", late, 420}, {"an end within a tick", offTick, 430},
        {"nothing but an end", {{}, 3 * kTick}, 3},  {"nothing at all", {}, 0},
    };
    for (const Case& c : cases) {
        const Playback played = Play(CartridgeRomOfStream(c.stream));
        EXPECT_EQ(played.writes, TicksOf(c.stream)) << c.what;
        EXPECT_EQ(played.endTick, c.endTick) << c.what;
    }
}

TEST(CartridgeRom, StreamRunsOnAcrossBanks) {
    // One wait byte, then writes at tick 1: the register of write 8191 is the last byte of
    // bank 1 and its value the first of bank 2; more writes fill into bank 3.
    RegisterStream stream;
    for (int n = 0; n < 20000; ++n) {
        stream.writes.push_back(
            {kTick, static_cast<std::uint8_t>(0x10 + n % 9), static_cast<std::uint8_t>(n * 7 % 256)});
    }
    stream.writes.push_back({5 * kTick, 0x20, 0x00});
    stream.endSample = 6 * kTick;
    const std::string image = CartridgeRomOfStream(stream);

    EXPECT_EQ(image.size(), 4 * kRomBankBytes);  // 3 banks, rounded up to a power of two
    EXPECT_EQ(static_cast<std::uint8_t>(image[2 * kRomBankBytes - 1]), 0x10 + 8191 % 9);
    EXPECT_EQ(static_cast<std::uint8_t>(image[2 * kRomBankBytes]), 8191 * 7 % 256);
    const Playback played = Play(image);
    EXPECT_EQ(played.writes, TicksOf(stream));
    EXPECT_EQ(played.endTick, 6);
}

// 20 minutes, 5 channels, each struck every 4 ticks with a new pitch and volume: a key
// off, then a sample later F-number, block with key on, volume.
TEST(CartridgeRom, LongestProgramFits) {
    constexpr std::int64_t kTicks = 72000;
    RegisterStream stream;
    for (std::uint8_t reg = 0; reg < 8; ++reg) stream.writes.push_back({0, reg, 0x22});
    for (std::int64_t tick = 0; tick < kTicks; tick += 4) {
        for (std::uint8_t channel = 0; channel < 5; ++channel) {
            const auto step = static_cast<std::uint8_t>(tick / 4 + channel);
            stream.writes.push_back({tick * kTick, static_cast<std::uint8_t>(0x20 + channel), 0x06});
            stream.writes.push_back({tick * kTick + 1, static_cast<std::uint8_t>(0x10 + channel), step});
            stream.writes.push_back({tick * kTick + 1, static_cast<std::uint8_t>(0x20 + channel), 0x17});
            stream.writes.push_back(
                {tick * kTick + 1, static_cast<std::uint8_t>(0x30 + channel), static_cast<std::uint8_t>(step % 16)});
        }
    }
    stream.endSample = kTicks * kTick;
    ASSERT_EQ(stream.writes.size(), 8u + 18000 * 20);

    const std::string image = CartridgeRomOfStream(stream);
    EXPECT_LE(image.size(), kRomMaxBanks * kRomBankBytes);
    EXPECT_TRUE(std::has_single_bit(image.size()));
    const Playback played = Play(image);
    EXPECT_EQ(played.writes, TicksOf(stream));
    EXPECT_EQ(played.endTick, kTicks);
}

TEST(CartridgeRom, MapperLimitIsTheLastBankFull) {
    // A wait, n writes and the end: 2n + 2 bytes. 255 full banks after the player fit.
    const auto streamOf = [](std::size_t writes) {
        RegisterStream stream;
        stream.writes.assign(writes, {kTick, 0x30, 0x0F});
        return stream;
    };
    constexpr std::size_t kFitting = (255 * kRomBankBytes - 2) / 2;
    EXPECT_EQ(CartridgeRomOfStream(streamOf(kFitting)).size(), kRomMaxBanks * kRomBankBytes);
    try {
        CartridgeRomOfStream(streamOf(kFitting + 1));
        ADD_FAILURE() << "a stream of 257 banks was taken";
    } catch (const std::length_error& error) {
        EXPECT_STREQ(
            error.what(),
            "the stream takes 257 banks of 16 KB with the player; an ASCII16 cartridge has at most 256 (4 MB)");
    }
}

TEST(CartridgeRom, RefusesWhatThePlayerCannotPlay) {
    struct Case {
        std::vector<RegisterWrite> writes;
        const char* message;
    };
    const Case cases[] = {
        {{{0, 0x40, 0}}, "register 64 is not a YM2413 register (they end at 56)"},
        {{{2 * kTick, 0x10, 1}, {2 * kTick - 1, 0x10, 2}}, "the write at sample 1469 follows one of a later tick"},
        {{{-1, 0x10, 1}}, "the write at sample -1 is before the start"},
        {{{0, 14, 0, Chip::Psg}}, "PSG register 14 value 0 is not a write an MSX makes for sound"},
        // The mixer's ports as an MSX has them: B an output (bit 7 set), A an input (bit 6 clear).
        {{{0, 7, 0x38, Chip::Psg}}, "PSG register 7 value 56 is not a write an MSX makes for sound"},
        {{{0, 7, 0xF8, Chip::Psg}}, "PSG register 7 value 248 is not a write an MSX makes for sound"},
    };
    for (const Case& c : cases) {
        try {
            CartridgeRomOfStream({c.writes, 10 * kTick});
            ADD_FAILURE() << c.message;
        } catch (const std::invalid_argument& error) {
            EXPECT_STREQ(error.what(), c.message);
        }
    }
    // Out of order within one tick is the stream's own order, kept.
    EXPECT_NO_THROW(CartridgeRomOfStream({{{kTick + 1, 0x20, 0x17}, {kTick, 0x20, 0x07}}, 2 * kTick}));
}

}  // namespace
}  // namespace varnolt::msx
