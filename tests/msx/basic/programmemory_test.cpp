// What a program takes of the MSX's memory: its tokenised lines and its variables.
#include "programmemory.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "basictokeniser.h"
#include "mmlwriter.h"
#include "programcheck.h"
#include "worktables.h"

namespace varnolt::msx {
namespace {

TEST(ProgramMemory, CountsLinesAsLoadKeepsThemAndTheVariablesRunMakes) {
    ProgramMemory memory;
    memory.AddLine("20 BEEP", 1);                               // 6 bytes
    memory.AddLine("10 BEEP:BEEP", 2);                          // 8, goes before 20
    memory.AddLine("20 CLS", 3);                                // replaces the first 20
    memory.AddLine("no number", 4);                             // not kept
    memory.AddLine("30 DEFINT I-K:DIM T(15),S$(2,3),I(1)", 5);  // 8+16*4, 6+2*2+12*3, 8+2*2
    memory.AddLine("40 A=1:B$=\"=\":C#=2:I=3:LET D=4:A=5", 6);  // 7 + 6 + 11 + 5 + 7
    memory.AddLine("50 X(3)=1", 7);                             // no DIM: bounds of 10
    memory.AddLine("60 PLAY \"A=1\":DIM Y(N)", 8);              // nothing sized
    EXPECT_EQ(memory.VariableBytes(), 72 + 46 + 12 + 7 + 6 + 11 + 5 + 7 + (8 + 11 * 4));
    std::string text;
    for (const std::string_view line :
         {"10 BEEP:BEEP", "20 CLS", "30 DEFINT I-K:DIM T(15),S$(2,3),I(1)", "40 A=1:B$=\"=\":C#=2:I=3:LET D=4:A=5",
          "50 X(3)=1", "60 PLAY \"A=1\":DIM Y(N)"}) {
        ASSERT_TRUE(AppendTokenisedLine(line, text));
    }
    EXPECT_EQ(memory.TextBytes(), static_cast<std::int64_t>(text.size()) + 2);
    EXPECT_EQ(memory.NeededBytes(), memory.TextBytes() + memory.VariableBytes());
    EXPECT_FALSE(memory.Shortfall().Exists());
}

TEST(ProgramMemory, SaysWhereLoadOrRunStops) {
    const std::string program = "10 _MUSIC\n20 DEFINTT:DIMT(15)\n30 PLAY#2,\"C\"\n40 PLAY#2,\"D\"\n";
    // Text: 11 + 14 + 12 + 12 + 2 = 51 bytes; the array 40 more.
    struct Case {
        std::int64_t freeBytes;
        int physicalLine;
        bool whileLoading;
    };
    for (const Case& c : {Case{90, 2, false}, Case{50, 4, true}, Case{38, 3, true}}) {
        const MemoryShortfall shortfall = ProgramMemoryShortfall(program, c.freeBytes);
        EXPECT_TRUE(shortfall.Exists()) << c.freeBytes;
        EXPECT_EQ(shortfall.neededBytes, 91);
        EXPECT_EQ(shortfall.physicalLine, c.physicalLine) << c.freeBytes;
        EXPECT_EQ(shortfall.lineNumber, c.physicalLine * 10) << c.freeBytes;
        EXPECT_EQ(shortfall.whileLoading, c.whileLoading) << c.freeBytes;
    }
    EXPECT_FALSE(ProgramMemoryShortfall(program, 91).Exists());
}

TEST(ProgramMemory, AnArrayTooLargeToCountIsBeyondAnyMemory) {
    ProgramMemory memory;
    memory.AddLine("10 DIM A(999999,999999,999999,999999):B(1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1)=1", 1);
    EXPECT_EQ(memory.VariableBytes(), 2 * (std::int64_t{1} << 40));
    const MemoryShortfall shortfall = memory.Shortfall();
    EXPECT_TRUE(shortfall.Exists());
    EXPECT_FALSE(shortfall.whileLoading);
    EXPECT_EQ(shortfall.lineNumber, 10);
}

TEST(ProgramMemory, TheCheckReportsAProgramThatDoesNotFitAtItsLine) {
    const std::string program = "10 BEEP\r\n20 PLAY#2,\"O9C\"\r\n30 PLAY#2,\"C\"\r\n";
    const std::vector<ProgramFinding> findings = CheckProgramText(program, {20, kGivenMemory});
    ASSERT_EQ(findings.size(), 2u);
    EXPECT_EQ(FindingText(findings[1]),
              "line 20: LOAD stops here, out of memory: the program needs 34 bytes, 14 more than the 20 bytes free "
              "given by --memory; fewer channels, --unit 15 or a shorter part (--start/--duration in analyse) make it "
              "fit; varnolt rom makes a cartridge of it, which has no such limit");
    // What is in effect already, or would not be enough, is not advised.
    const FreeMemory noOtherWay{20, kGivenMemory, {.fewerChannels = false, .unit15 = false}};
    EXPECT_TRUE(FindingText(CheckProgramText(program, noOtherWay)[1])
                    .ends_with("given by --memory; a shorter part (--start/--duration in analyse) makes it fit; "
                               "varnolt rom makes a cartridge of it, which has no such limit"));
    EXPECT_TRUE(findings[1].outOfMemory);
    EXPECT_TRUE(findings[1].PlaysInPreview());
    EXPECT_FALSE(findings[0].outOfMemory);
    EXPECT_EQ(CheckProgramText(program, {34, kGivenMemory}).size(), 1u);
    EXPECT_NE(FindingText(CheckProgramText(program + "40 BEEP\n", {37}).back())
                  .find("bytes free on an MSX2+ with a disk drive after _MUSIC; "),
              std::string::npos);
}

TEST(ProgramMemory, TheLargestProgramAgreesWithACountPerLine) {
    // Every frame a sharp note two octaves from the last, with a new two-digit volume: the
    // converter's largest text, 892,311 bytes.
    NoteVolumeTable.fill(0);
    for (std::size_t f = 0; f < 17999; ++f) {
        for (std::size_t k = 0; k < 5; ++k) {
            NoteVolumeTable[f * 10 + k * 2] = f % 2 == 0 ? 13 : 49;
            NoteVolumeTable[f * 10 + k * 2 + 1] = f % 2 == 0 ? 10 : 11;
        }
    }
    const int length = WriteMmlProgram(17999, 5, 60, NoteVolumeTable, TextBuffer);
    NoteVolumeTable.fill(0);
    const std::string_view program(TextBuffer.data(), static_cast<std::size_t>(length));
    ASSERT_EQ(program.size(), 892311u);

    // By hand: a statement line "N PLAY#2,..." of L characters loses its number's digits and
    // the space and gains 4 bytes of link and number and its end; PLAY and 2 become one byte
    // each. The set-up lines as tokenised above: 26 + 52 + 20; the end link 2; T(15) 40.
    std::int64_t byHand = 26 + 52 + 20 + 2 + 40;
    std::size_t start = 0;
    for (int line = 0; start < program.size(); ++line) {
        const std::size_t end = program.find("\r\n", start);
        const std::string_view text = program.substr(start, end - start);
        if (line >= 3) {
            const std::size_t digits = text.find(' ');
            byHand += static_cast<std::int64_t>(text.size() - digits - 1) + 4 - 3 + 1;
        }
        start = end + 2;
    }
    const MemoryShortfall shortfall = ProgramMemoryShortfall(program);
    EXPECT_NEAR(static_cast<double>(shortfall.neededBytes), static_cast<double>(byHand), 0.01 * byHand);
    EXPECT_EQ(shortfall.neededBytes, byHand);
    EXPECT_EQ(shortfall.freeBytes, kFreeBytesAfterMusic);
    EXPECT_TRUE(shortfall.whileLoading);
    EXPECT_EQ(shortfall.lineNumber, 1785);  // 22,607 bytes hold 157 statements of about 143 bytes
}

}  // namespace
}  // namespace varnolt::msx
