// The program road: an analysis converted into its program, the program checked once
// against the memory, and, where it does not fit, the ways that would make it fit. The
// command line and both dialogs take their results from here and only show them.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "analysisfile.h"
#include "conversion.h"
#include "dialoginputs.h"
#include "outcome.h"
#include "programcheck.h"
#include "programmemory.h"

namespace varnolt::roads {

// A program made and checked. The counts and the findings stay valid whatever is
// converted next.
struct CheckedProgram {
    Outcome outcome{OutcomeKind::Done};  // the conversion's, or the write's where it failed
    std::string output;                  // the program's path (ConvertAndCheck)
    int frameCount = 0;
    std::int32_t framesPerSecond = 0;
    std::int64_t textBytes = 0;
    std::int64_t lineCount = 0;
    // The check's findings in the order of the text; the memory's, if any, advises ways.
    std::vector<msx::ProgramFinding> findings;
    msx::MemoryShortfall shortfall;
    msx::FitWays ways;  // where the program does not fit: what would make it
    bool Made() const { return outcome.Succeeded(); }
};

// The analysis file pathText names (trimmed and checked as the dialog does) converted, its
// program written beside it, then checked against memory, and advised where it does not
// fit. Not checked where it was not written. std::system_error leaves as from
// ConvertAnalysisFile.
CheckedProgram ConvertAndCheck(std::string_view pathText, const ConversionOptions& options,
                               const msx::FreeMemory& memory = {});

// The same for an analysis held in memory; nothing is written.
CheckedProgram MakeAndCheck(const Analysis& analysis, const ConversionOptions& options,
                            const msx::FreeMemory& memory = {});

// Makes the program of one analysis with the options given, as MakeProgram does.
using ProgramMaker = std::function<Outcome(const ConversionOptions& options, const ProgramWrittenFunction& take)>;

// Whether the program of the fewest channels would fit in freeBytes, for an analysis of
// frameCount frames of which make gives the programs; false also where options already
// name the fewest or it cannot be made. Sure bounds of what that program needs decide
// where they can; make is called only where they cannot.
bool FitsWithFewestChannels(const ProgramMaker& make, ConversionOptions options, int frameCount,
                            std::int64_t freeBytes);

// What the program of the fewest channels for frameCount frames needs at the least and at
// the most, in bytes, whatever the analysis.
struct NeedBounds {
    std::int64_t least = 0;
    std::int64_t most = 0;
};
NeedBounds FewestChannelsNeed(int frameCount);

// The dialog's second paragraph for a program an MSX cannot hold, in the user's language.
std::string DoesNotFitParagraph(const msx::MemoryShortfall& shortfall);

// One press of the dialog's convert button, as RunConversion: its one message, followed
// by DoesNotFitParagraph where the program written does not fit, which then warns too.
using ShowDialogMessage = std::function<void(const std::string& text, bool warning)>;
void RunDialogConversion(const ConversionInputs& inputs, const ShowDialogMessage& show);

}  // namespace varnolt::roads
