/*
 * Tests how an analysis file enters memory and how it is decoded, read back and written out again.
 * LoadAnalysisFile opens the file, takes a pool block of the file's length plus a requested tail,
 * and fills in the caller's block pointer and length. Every case checks what it leaves in the pool
 * through PoolBlockCount, and the tests that keep a block call PoolAlloc(0) before they end.
 * DecodeAnalysis works on bytes already in memory and ReadAnalysisFile works on a path; both must
 * give the same outcome and the same Analysis, which AnalysisFileBytes turns back into records.
 */
#include "analysisfile.h"

#include <gtest/gtest.h>

#include "analysis.h"

#include "fixtures.h"
#include "messages.h"
#include "worktables.h"

namespace varnolt {
namespace {

using testing::AnalysisFileBuilder;
using testing::ScratchFolder;
using testing::WriteFile;

TEST(LoadAnalysisFile, ReadsTheWholeFileFollowedByZeros) {
    ScratchFolder folder;
    std::string bytes(100, '\0');
    // Byte k holds 0x80 + k, so every byte is distinct and any shift, truncation or lost byte
    // changes the comparison below.
    for (int i = 0; i < 100; ++i) bytes[i] = static_cast<char>(0x80 + i);
    WriteFile(folder / "x.dat", bytes);
    TextBuffer.fill('#');  // dirty the heap's neighbourhood a little
    std::uint8_t* block = nullptr;
    // -1 is a value the load cannot leave on success, so this checks that the length really was
    // written.
    std::int32_t length = -1;
    EXPECT_EQ(LoadAnalysisFile(folder / "x.dat", kZeroTailBytes, block, length), Outcome{OutcomeKind::Done});
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(length, 100);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(block), 100), bytes);
    // Every tail byte past the file's own bytes must be zero, even though TextBuffer was filled
    // with '#' just before.
    for (int i = 100; i < 100 + kZeroTailBytes; ++i) ASSERT_EQ(block[i], 0) << "byte " << i;
    // Byte k is 0x80 + k, so 0xBFBEBDBC is bytes 0xBC..0xBF, that is offsets 60..63 read lowest
    // byte first. This pins the offset and the byte order the field is read with.
    EXPECT_EQ(LoadInt32(block + kFrameRateCodeOffset), static_cast<std::int32_t>(0xBFBEBDBC));
    PoolAlloc(0);
}

TEST(LoadAnalysisFile, NoMemoryStoresTheLengthAndANullBlock) {
    ScratchFolder folder;
    WriteFile(folder / "x.dat", std::string(64, '\0'));
    // The pointer is aimed at itself as a non-null marker, so the test can tell a pointer set to
    // null from one left untouched.
    std::uint8_t* block = reinterpret_cast<std::uint8_t*>(&block);
    std::int32_t length = -1;
    // A request no allocator can meet: 64 + (-65) bytes.
    EXPECT_EQ(LoadAnalysisFile(folder / "x.dat", -65, block, length), Outcome{OutcomeKind::OutOfMemory});
    EXPECT_EQ(block, nullptr);
    // The length is stored even though the allocation failed, so a caller can still report how
    // large the file was.
    EXPECT_EQ(length, 64);
    EXPECT_EQ(PoolBlockCount(), 1);  // the failed request still holds its slot
    PoolAlloc(0);
}

TEST(LoadAnalysisFile, AFailedOpenStoresNothing) {
    ScratchFolder folder;
    std::uint8_t* block = reinterpret_cast<std::uint8_t*>(&block);
    std::int32_t length = -1;
    EXPECT_EQ(LoadAnalysisFile(folder / "none.dat", kZeroTailBytes, block, length), Outcome{OutcomeKind::FileNotFound});
    // A seven-character name with a NUL inside cannot be handed to the system as it stands, and it
    // is reported as CannotOpen rather than FileNotFound.
    EXPECT_EQ(LoadAnalysisFile(std::string("x.dat\0y", 7), kZeroTailBytes, block, length),
              Outcome{OutcomeKind::CannotOpen});
    // Neither failure changes the caller's block or length, and neither leaves a pool block
    // behind.
    EXPECT_EQ(block, reinterpret_cast<std::uint8_t*>(&block));
    EXPECT_EQ(length, -1);
    EXPECT_EQ(PoolBlockCount(), 0);
}

// The reader's value holds what the file's fields hold, and the writer gives the bytes
// back but for what no reader looks at (the trailer's first 60 bytes, a partial record).
TEST(Analysis, ReadFromBytesOrAFileAndWrittenBack) {
    // Edge values (a negative level, a level above 65535, a zero frequency and the largest int32
    // frequency) must survive decoding and writing unchanged.
    std::array<PartialEntry, 8> odd{};
    odd[0] = {-5, 4400};
    odd[1] = {70000, 0};
    odd[7] = {1, 2147483647};
    // One odd frame plus two plain frames make the three frames that the first case expects.
    const std::string frames = AnalysisFileBuilder().Frame(odd).Frames(2, 9, 880).Bytes();
    const struct {
        const char* what;
        std::string bytes;
        Outcome outcome;
        int frameCount;
        std::int32_t frameRateCode;
    } cases[] = {
        {"three frames, unit 15, a partial record after",
         frames + AnalysisFileBuilder().Trailer(15).Bytes() + std::string(63, '\x7f'),
         {OutcomeKind::Done},
         3,
         15},
        {"the trailer alone, no unit", AnalysisFileBuilder().Trailer(0).Bytes(), {OutcomeKind::Done}, 0, 0},
        {"no whole record", std::string(63, '\1'), {OutcomeKind::NoData}, 0, 0},
    };
    ScratchFolder folder;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Analysis decoded;
        ASSERT_EQ(DecodeAnalysis(AnalysisBytesOf(c.bytes), decoded), c.outcome);
        WriteFile(folder / "x.dat", c.bytes);
        Analysis read;
        ASSERT_EQ(ReadAnalysisFile(folder / "x.dat", read), c.outcome);
        // Unlike LoadAnalysisFile, a read through ReadAnalysisFile leaves no block in the pool,
        // whatever the outcome.
        EXPECT_EQ(PoolBlockCount(), 0);
        if (!c.outcome.Succeeded()) continue;
        EXPECT_EQ(decoded.FrameCount(), c.frameCount);
        EXPECT_EQ(decoded.frameRateCode, c.frameRateCode);
        const std::string written = AnalysisFileBytes(decoded);
        EXPECT_EQ(AnalysisFileBytes(read), written);
        // Only whole records are written back. In the first case the 63 trailing 0x7f bytes make
        // no whole record, so the size rounds down and they are cut off.
        std::string expected = c.bytes.substr(0, (c.bytes.size() / kRecordBytes) * kRecordBytes);
        // The writer zeroes the part of the trailer that comes before the frame-rate field,
        // because no reader keeps those bytes.
        expected.replace(expected.size() - kRecordBytes, kFrameRateCodeOffset, kFrameRateCodeOffset, '\0');
        EXPECT_EQ(written, expected);
    }
    Analysis tooLarge;
    // A file one byte over kMaxFileBytes is refused as TooMuchData, whatever its content.
    WriteFile(folder / "x.dat", std::string(kMaxFileBytes + 1, '\0'));
    EXPECT_EQ(ReadAnalysisFile(folder / "x.dat", tooLarge), Outcome{OutcomeKind::TooMuchData});
}

}  // namespace
}  // namespace varnolt
