// The VGM file that holds a register stream.
#include "vgmfile.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <string>

#include "vgmreader.h"

namespace varnolt::msx {
namespace {

// Little-endian fields of the header, at their offsets in the published VGM format.
std::uint32_t Field(const std::string& bytes, std::size_t offset) {
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
        value = value << 8 | static_cast<std::uint8_t>(bytes[offset + static_cast<std::size_t>(i)]);
    return value;
}

TEST(VgmFile, HeaderFieldsAreWhereTheFormatPutsThem) {
    const RegisterStream stream = StreamOfScore({{{90, 57, 15, false}}, {{30, -1, 0, false}, {30, 69, 9, false}}});
    const std::string bytes = VgmFileOfStream(stream, {"glide.txt", "Varnolt", "varnolt vgm glide.txt"});
    ASSERT_GT(bytes.size(), 0x40u);
    EXPECT_EQ(bytes.substr(0, 4), "Vgm ");
    EXPECT_EQ(Field(bytes, 0x04), bytes.size() - 4);  // the end of file, from here
    EXPECT_EQ(Field(bytes, 0x08), 0x150u);            // version 1.50, BCD
    EXPECT_EQ(Field(bytes, 0x0C), 0u);                // no SN76489
    EXPECT_EQ(Field(bytes, 0x10), 3579545u);          // the YM2413's clock
    EXPECT_EQ(Field(bytes, 0x18), 90u * 735);         // every sample of the music
    EXPECT_EQ(Field(bytes, 0x1C), 0u);                // no loop
    EXPECT_EQ(Field(bytes, 0x34), 0x0Cu);             // data at 0x34 + 0x0C = 0x40
    // The data: YM2413 writes (0x51 register value), waits, the end mark.
    EXPECT_EQ(static_cast<std::uint8_t>(bytes[0x40]), 0x51);
    EXPECT_EQ(static_cast<std::uint8_t>(bytes[0x41]), 0x00);
    EXPECT_EQ(static_cast<std::uint8_t>(bytes[0x42]), 0x22);
    const std::size_t gd3 = 0x14 + Field(bytes, 0x14);
    EXPECT_EQ(static_cast<std::uint8_t>(bytes[gd3 - 1]), 0x66);
    // GD3 1.00: its length counts the texts after the 12 bytes of its header, to the end.
    EXPECT_EQ(bytes.substr(gd3, 4), "Gd3 ");
    EXPECT_EQ(Field(bytes, gd3 + 4), 0x100u);
    EXPECT_EQ(gd3 + 12 + Field(bytes, gd3 + 8), bytes.size());
}

// With the PSG the file is a version 1.51 log: its header's AY-3-8910 fields filled in and
// 128 bytes long, its writes 0xA0 register value among the YM2413's.
TEST(VgmFile, ThePsgMakesAVersion151Log) {
    RegisterStream stream = StreamOfScore({{{90, 57, 15, false}}});
    stream.writes.insert(stream.writes.begin() + 8, {{0, 7, 0xB7, Chip::Psg}, {0, 6, 0x1F, Chip::Psg}});
    stream.writes.push_back({stream.endSample, 8, 0, Chip::Psg});
    const std::string bytes = VgmFileOfStream(stream, {"noise.txt", "Varnolt", ""});
    EXPECT_EQ(Field(bytes, 0x08), 0x151u);
    EXPECT_EQ(Field(bytes, 0x10), 3579545u);
    EXPECT_EQ(Field(bytes, 0x74), 1789772u);                  // 3,579,545 / 2
    EXPECT_EQ(static_cast<std::uint8_t>(bytes[0x78]), 0x00);  // an AY-3-8910
    EXPECT_EQ(static_cast<std::uint8_t>(bytes[0x79]), 0x01);  // its default flags
    EXPECT_EQ(Field(bytes, 0x34), 0x4Cu);                     // data at 0x34 + 0x4C = 0x80
    EXPECT_EQ(bytes.substr(0x80 + 8 * 3, 6), std::string("\xA0\x07\xB7\xA0\x06\x1F", 6));
    const VgmContents contents = ReadVgmFile(bytes);
    EXPECT_EQ(contents.problem, "");
    EXPECT_EQ(contents.stream.writes, stream.writes);

    stream.writes.push_back({stream.endSample, 7, 0x7F, Chip::Psg});  // port B an input: not on an MSX
    EXPECT_THROW(VgmFileOfStream(stream, {}), std::invalid_argument);
}

TEST(VgmFile, ReadsBackTheStreamAndTheTags) {
    // Waits of every size: a sample, a tick, and more than 65535 samples in one go.
    const RegisterStream stream =
        StreamOfScore({{{1, 57, 15, true}, {1, 59, 12, false}, {100, -1, 0, false}, {1, 60, 15, false}}});
    const std::string bytes = VgmFileOfStream(stream, {"ヴォイス.txt", "Varnolt", "𝄞 notes"});
    const VgmContents contents = ReadVgmFile(bytes);
    EXPECT_EQ(contents.problem, "");
    EXPECT_EQ(contents.stream.writes, stream.writes);
    EXPECT_EQ(contents.stream.endSample, stream.endSample);
    EXPECT_EQ(contents.totalSamples, stream.endSample);
    ASSERT_EQ(contents.gd3.size(), 11u);  // track, game, system, author in two languages; date, creator, notes
    EXPECT_EQ(contents.gd3[0], "ヴォイス.txt");
    EXPECT_EQ(contents.gd3[9], "Varnolt");
    EXPECT_EQ(contents.gd3[10], "𝄞 notes");

    EXPECT_NE(ReadVgmFile(bytes.substr(0, bytes.size() / 2)).problem, "");
    EXPECT_NE(ReadVgmFile("RIFF and not a VGM file at all, but long enough for a header of sixty-four").problem, "");
}

}  // namespace
}  // namespace varnolt::msx
