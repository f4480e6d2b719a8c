// Will the program load and play? A reading of an MSX-BASIC program text that reports
// what LOAD would cut and what PLAY #2 would refuse, without running anything.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "basiclexer.h"
#include "msxmusic.h"
#include "programmemory.h"

namespace varnolt::msx {

// PLAY takes strings of up to 255 characters; LOAD's line, kLongestLoadedLine, is the
// machine's.
inline constexpr std::size_t kLongestPlayString = 255;

struct ProgramFinding {
    int physicalLine = 0;      // 1 for the first line of the text
    int lineNumber = -1;       // the BASIC line number; -1 when the line has no readable one
    std::string message;       // what is wrong and where in the line, e.g.
                               // "PLAY string 2: octave O9 at character 17 is out of range 1-8"
    bool lineTooLong = false;  // LOAD would cut the line; PLAY as written would still play it
    bool outOfMemory = false;  // the program does not fit in the free memory

    // What would stop a real MSX but not a preview, which plays the text as it is.
    bool PlaysInPreview() const { return lineTooLong || outOfMemory; }
};

// The changes the advice names where a program does not fit, besides a shorter part, which
// always helps: none already in effect, and none known not to be enough.
struct FitWays {
    bool fewerChannels = true;
    bool unit15 = true;
};

// "fewer channels, --unit 15 or a shorter part (--start/--duration in analyse) make it fit;
// varnolt rom …", in the user's language; forAnalysis: as analyse words it, the part first.
std::string FitAdvice(const FitWays& ways, bool forAnalysis = false);

// The memory a program is checked against, where it is free, for the message, and what
// would make the program fit.
struct FreeMemory {
    std::int64_t bytes = kFreeBytesAfterMusic;
    std::string_view where = "on an MSX2+ with a disk drive after _MUSIC";
    FitWays ways = {};
};
inline constexpr std::string_view kGivenMemory = "given by --memory";

// "line 1010: MESSAGE", or "physical line 7: MESSAGE" where there is no line number.
std::string FindingText(const ProgramFinding& finding);

// Every finding of the text, in the order of the text. A line is the bytes up to LF or
// the end of the text, a CR at its end not counted; a 0x1A byte (the end mark of an
// MSX-DOS text) ends the text. A line of spaces alone is passed over.
// Reported:
// - a line longer than kLongestLoadedLine bytes without its CR LF;
// - a PLAY string longer than kLongestPlayString characters between its quotes;
// - an MML command out of the PLAY #2 ranges: O 1-8 (also where > or < leads out of
//   them; every string of a PLAY starts at octave 4 and keeps its octave from one PLAY
//   statement to the next, in the order of the lines), L and R 1-64, a note's length
//   1-64, T 32-255, V 0-15, @ 0-63;
// - what cannot be read: a line without a line number or with one above 65529, a
//   control byte in a line, a statement other than PLAY, comments, CALL or _ statements,
//   DEFINT/DEFSNG/DEFDBL/DEFSTR, DIM, assignments, GOTO, GOSUB, RETURN, END, STOP, CLS
//   and BEEP, a PLAY argument that is not a quoted string, a string without its closing
//   quote, and in a PLAY string any byte that is none of A-G (with + # - after them),
//   R O L T V @ > < & . and digits after them;
// - a program that needs more than the free memory once LOADed and run (ProgramMemory),
//   at the line where LOAD or RUN would stop.
std::vector<ProgramFinding> CheckProgramText(std::string_view text, const FreeMemory& memory = {});

// CheckProgramText's findings and the memory's shortfall, from one reading of the text.
struct ProgramCheck {
    std::vector<ProgramFinding> findings;
    MemoryShortfall shortfall;
};
ProgramCheck CheckProgram(std::string_view text, const FreeMemory& memory = {});

// The message of the finding that the program does not fit, advising memory.ways: for a
// finding whose advice is settled only after the check.
std::string OutOfMemoryMessage(const MemoryShortfall& shortfall, const FreeMemory& memory);

// The same check over a text that comes in pieces, as it is read from a file, so that no
// copy of a whole file need be made: only a line split between two pieces is copied.
class ProgramTextChecker {
public:
    explicit ProgramTextChecker(const FreeMemory& memory = {});
    ~ProgramTextChecker();
    ProgramTextChecker(const ProgramTextChecker&) = delete;
    ProgramTextChecker& operator=(const ProgramTextChecker&) = delete;

    // The next bytes of the text.
    void Add(std::string_view piece);
    // After the last piece: every finding of the text. Later pieces are not read.
    std::vector<ProgramFinding> Finish();
    // Finish, with the memory's shortfall.
    ProgramCheck FinishWithShortfall();

private:
    class Lines;
    std::unique_ptr<Lines> lines_;
    LineSplitter splitter_;
};

struct ProgramFileCheck {
    std::vector<ProgramFinding> findings;
    std::string problem;  // why the file could not be read; empty when it was read whole
};

// CheckProgramText over a file, read as ReadProgramFile reads it; a problem is what it said.
ProgramFileCheck CheckProgramFile(const std::string& path, const FreeMemory& memory = {});

}  // namespace varnolt::msx
