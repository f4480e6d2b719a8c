// How much of the MSX's memory a program takes once LOADed and run: its lines in the
// tokenised form MSX-BASIC keeps (basictokeniser) and the variables and arrays its
// statements create.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "msxmusic.h"

namespace varnolt::msx {

// Where a program runs out of memory, if it does.
struct MemoryShortfall {
    int physicalLine = 0;  // the line of the text LOAD or RUN stops at
    int lineNumber = -1;
    std::int64_t neededBytes = 0;  // the whole program, text and variables
    std::int64_t freeBytes = 0;
    bool whileLoading = false;  // the text alone outgrows the free memory
    bool Exists() const { return neededBytes > freeBytes; }
};

// The program's need, line after line of its text. Lines with the number of a line
// before replace it, as LOAD replaces them; lines out of order go in their place.
class ProgramMemory {
public:
    explicit ProgramMemory(std::int64_t freeBytes = kFreeBytesAfterMusic) : freeBytes_(freeBytes) {}

    // One line of the text without its CR LF; physicalLine counts from 1.
    void AddLine(std::string_view line, int physicalLine);

    std::int64_t TextBytes() const { return textBytes_ + kEndLinkBytes; }  // lines and end link
    std::int64_t VariableBytes() const { return variableBytes_; }
    std::int64_t NeededBytes() const { return TextBytes() + VariableBytes(); }

    // The line LOAD stops at with "Out of memory", or, when the text fits, the statement
    // whose variables RUN finds no room for; neededBytes <= freeBytes when all fits.
    MemoryShortfall Shortfall() const;

private:
    static constexpr std::int64_t kEndLinkBytes = 2;
    struct StoredLine {
        int number;
        std::int64_t bytes;
    };
    struct Place {
        int physicalLine = 0;
        int lineNumber = -1;
    };
    void AddVariables(std::string_view statementsText, const Place& place);

    std::int64_t freeBytes_;
    std::vector<StoredLine> lines_;  // in line-number order
    std::int64_t textBytes_ = 0;
    Place textRunsOut_;  // the first line at which the text alone outgrows the free bytes
    std::int64_t variableBytes_ = 0;
    std::vector<std::pair<Place, std::int64_t>> allocations_;  // in the order of the text
    std::string defaultTypes_ = std::string(26, '!');          // per letter: % ! # $
    std::vector<std::string> variables_;                       // name and type of each one created
    std::vector<std::string_view> statements_;
};

// ProgramMemory over a whole text, split into lines as the check splits them.
MemoryShortfall ProgramMemoryShortfall(std::string_view text, std::int64_t freeBytes = kFreeBytesAfterMusic);

}  // namespace varnolt::msx
