#include "programroad.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <utility>

#include "mmlwriter.h"
#include "msxmusic.h"
#include "paths.h"
#include "translation.h"

namespace varnolt::roads {

namespace {

constexpr int kFewestChannels = msx::kChannelCounts.front();
// Its statement lines are never split, so there are as many as groups of six frames.
static_assert(kLongestLineStartBytes +
                      kFewestChannels * (2 + kLongestTempoHeaderBytes + kFramesPerLine * kLongestFrameBytes) +
                      kFewestChannels - 1 <=
                  static_cast<int>(msx::kLongestLoadedLine),
              "a line of the fewest channels is never split");

// What the set-up lines need, and what a statement line of the fewest channels needs besides
// the bytes between its quotes, which the tokenised line keeps as they are.
struct LineCosts {
    std::int64_t setUp = 0;
    std::int64_t statement = 0;
};

const LineCosts& Costs() {
    static const LineCosts costs = [] {
        // The statement as the writer begins it, its strings empty.
        std::string line = std::to_string(kFirstLineNumber) + " PLAY#2,";
        for (int j = 0; j < kFewestChannels; ++j) line += j == 0 ? "\"\"" : ",\"\"";
        const std::int64_t setUp =
            msx::ProgramMemoryShortfall(kProgramSetUpLines, std::numeric_limits<std::int64_t>::max()).neededBytes;
        const std::int64_t both = msx::ProgramMemoryShortfall(std::string(kProgramSetUpLines) + line + "\r\n",
                                                              std::numeric_limits<std::int64_t>::max())
                                      .neededBytes;
        return LineCosts{setUp, both - setUp};
    }();
    return costs;
}

// Fills in what a written program is and what the check finds in it.
void CheckWritten(const WrittenProgram& program, const msx::FreeMemory& memory, CheckedProgram& checked) {
    checked.frameCount = program.frameCount;
    checked.framesPerSecond = program.framesPerSecond;
    checked.textBytes = static_cast<std::int64_t>(program.text.size());
    checked.lineCount = std::count(program.text.begin(), program.text.end(), '\n');
    msx::ProgramCheck check = msx::CheckProgram(program.text, memory);
    checked.findings = std::move(check.findings);
    checked.shortfall = check.shortfall;
}

// The ways that would make a program that does not fit fit, in its memory finding too.
void Advise(const ProgramMaker& make, const ConversionOptions& options, const msx::FreeMemory& memory,
            CheckedProgram& checked) {
    if (!checked.Made() || !checked.shortfall.Exists()) return;
    checked.ways = {.fewerChannels = FitsWithFewestChannels(make, options, checked.frameCount, memory.bytes),
                    .unit15 = checked.framesPerSecond != 15};
    msx::FreeMemory advised = memory;
    advised.ways = checked.ways;
    for (msx::ProgramFinding& finding : checked.findings) {
        if (finding.outOfMemory) finding.message = msx::OutOfMemoryMessage(checked.shortfall, advised);
    }
}

}  // namespace

NeedBounds FewestChannelsNeed(int frameCount) {
    const LineCosts& costs = Costs();
    if (frameCount <= 0) return {costs.setUp, costs.setUp};
    const std::int64_t lines = (frameCount + kFramesPerLine - 1) / kFramesPerLine;
    // Every line plays six frames, past the last one as rests: its string holds at least
    // one rest token ("R10") or a note and more, at most six of the longest frames.
    const std::int64_t leastStrings = lines * 3;
    const std::int64_t mostStrings = kLongestTempoHeaderBytes + lines * kFramesPerLine * kLongestFrameBytes;
    const std::int64_t fixed = costs.setUp + lines * costs.statement;
    return {fixed + kFewestChannels * leastStrings, fixed + kFewestChannels * mostStrings};
}

bool FitsWithFewestChannels(const ProgramMaker& make, ConversionOptions options, int frameCount,
                            std::int64_t freeBytes) {
    if (options.channelCount <= kFewestChannels) return false;
    const NeedBounds need = FewestChannelsNeed(frameCount);
    if (need.most <= freeBytes) return true;
    if (need.least > freeBytes) return false;
    options.channelCount = kFewestChannels;
    bool fits = false;
    const Outcome made = make(options, [&](const WrittenProgram& program) {
        fits = !msx::ProgramMemoryShortfall(program.text, freeBytes).Exists();
    });
    return made.Succeeded() && fits;
}

CheckedProgram ConvertAndCheck(std::string_view pathText, const ConversionOptions& options,
                               const msx::FreeMemory& memory) {
    CheckedProgram checked;
    // The path trimmed once, for the conversion, the advice and the line that names the program.
    const std::string path = TrimPathText(pathText);
    checked.output = OutputPathFor(path);
    checked.outcome = ConvertAnalysisFileAt(
        path, options, [&](const WrittenProgram& program) { CheckWritten(program, memory, checked); });
    Advise([&](const ConversionOptions& fewer,
               const ProgramWrittenFunction& take) { return MakeProgram(path, fewer, take); },
           options, memory, checked);
    return checked;
}

CheckedProgram MakeAndCheck(const Analysis& analysis, const ConversionOptions& options, const msx::FreeMemory& memory) {
    CheckedProgram checked;
    checked.outcome =
        MakeProgram(analysis, options, [&](const WrittenProgram& program) { CheckWritten(program, memory, checked); });
    Advise([&](const ConversionOptions& fewer,
               const ProgramWrittenFunction& take) { return MakeProgram(analysis, fewer, take); },
           options, memory, checked);
    return checked;
}

std::string DoesNotFitParagraph(const msx::MemoryShortfall& shortfall) {
    return Format(
        "An MSX cannot hold this program: loaded and run, it needs %1 bytes, and an MSX2+ with a disk drive has %2 "
        "bytes free after _MUSIC (%3 bytes short). Fewer channels, the 1/15 s unit or a shorter part analysed again "
        "make it fit; the command varnolt rom makes a cartridge of it, which has no such limit.",
        {std::to_string(shortfall.neededBytes), std::to_string(shortfall.freeBytes),
         std::to_string(shortfall.neededBytes - shortfall.freeBytes)});
}

void RunDialogConversion(const ConversionInputs& inputs, const ShowDialogMessage& show) {
    // The paragraph names every way, so the dialog needs only the check.
    std::optional<msx::MemoryShortfall> shortfall;
    RunConversion(
        inputs,
        [&](const std::string& text, MessageKind kind) {
            std::string message = text;
            if (shortfall) message += "\n\n" + DoesNotFitParagraph(*shortfall);
            show(message, kind == MessageKind::Warning || shortfall);
        },
        [&](const WrittenProgram& program) {
            CheckedProgram checked;
            CheckWritten(program, {}, checked);
            if (checked.shortfall.Exists()) shortfall = checked.shortfall;
        });
}

}  // namespace varnolt::roads
