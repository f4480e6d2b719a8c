#include "convertcommand.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "commandarguments.h"
#include "commandline.h"
#include "conversion.h"
#include "inputfiles.h"
#include "language.h"
#include "paths.h"
#include "programcheck.h"
#include "programroad.h"

namespace varnolt::cli {

namespace {

constexpr std::size_t kMostFindingsShown = 10;

// "1,365": the digits in groups of three, as an English reader takes a count.
std::string GroupedDigits(std::int64_t value) {
    const std::string digits = std::to_string(value);
    std::string grouped;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) grouped += ',';
        grouped += digits[i];
    }
    return grouped;
}

// "hello.dat → hello.txt: done, 11 lines, 1,365 bytes, 1.5 s on 5 channels".
void PrintConverted(const std::string& file, const std::string& output, const roads::CheckedProgram& program,
                    int channelCount) {
    char seconds[32];
    std::snprintf(
        seconds, sizeof seconds, "%.1f",
        program.framesPerSecond > 0 ? static_cast<double>(program.frameCount) / program.framesPerSecond : 0.0);
    const std::string line = Format("%1 \u2192 %2: done, %3 lines, %4 bytes, %5 s on %6 channels",
                                    {file, output, GroupedDigits(program.lineCount), GroupedDigits(program.textBytes),
                                     seconds, std::to_string(channelCount)});
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

int ConvertFiles(const std::optional<std::int32_t>& volume, const ConversionOptions& options,
                 const msx::FreeMemory& memory, const std::vector<std::string>& files) {
    bool anyFailed = false;
    for (const std::string& file : files) {
        try {
            roads::CheckedProgram program;
            program.outcome = {OutcomeKind::VolumeOutOfRange};
            if (volume) program = roads::ConvertAndCheck(file, options, memory);
            const Outcome& outcome = program.outcome;
            const std::string& output = program.output;
            if (outcome.Succeeded() && !program.findings.empty()) {
                ReportRefusedProgram(std::move(program.findings), file, output);
                anyFailed = true;
            } else if (outcome.Succeeded()) {
                PrintConverted(file, output, program, options.channelCount);
            } else if (outcome.kind == OutcomeKind::NotADatFile && ReportNoAnalysisFile(file)) {
                anyFailed = true;
            } else {
                // A program that cannot be written names it too.
                const std::string name = outcome.kind == OutcomeKind::CannotCreate ? InputToOutput(file, output) : file;
                PrintOutcome(outcome, name + ": ", options.framesPerSecond == kFrameRateOfTheFile);
                anyFailed = true;
            }
        } catch (const std::system_error& error) {
            // The OS failed us after the open: name the files (the error says whether reading
            // or writing) and go on with the next.
            anyFailed = true;
            PrintFailure(InputToOutput(file, OutputPathFor(TrimPathText(file))), error.what());
        }
    }
    return anyFailed ? kExitFailed : kExitSuccess;
}

}  // namespace

// The reason is the memory when that runs out, what the user can change; it is not
// repeated among the warnings.
void ReportRefusedProgram(std::vector<msx::ProgramFinding> findings, const std::string& file,
                          const std::string& output) {
    auto reason = std::find_if(findings.begin(), findings.end(),
                               [](const msx::ProgramFinding& finding) { return finding.outOfMemory; });
    if (reason == findings.end()) reason = findings.begin();
    const msx::ProgramFinding why = *reason;
    findings.erase(reason);
    for (std::size_t i = 0; i < findings.size() && i < kMostFindingsShown; ++i) {
        std::fprintf(stderr, "%s\n", Format("%1: warning: %2", {file, msx::FindingText(findings[i])}).c_str());
    }
    if (findings.size() > kMostFindingsShown) {
        const std::string more = std::to_string(findings.size() - kMostFindingsShown);
        std::fprintf(stderr, "%s\n", Format("%1: warning: \u2026 and %2 more", {file, more}).c_str());
    }
    const bool loads = !why.outOfMemory && !why.lineTooLong;
    const std::string line = Format(loads ? "%1 \u2192 %2: written, but an MSX will not play it: %3"
                                          : "%1 \u2192 %2: written, but an MSX will not load it: %3",
                                    {file, output, msx::FindingText(why)});
    std::fprintf(stderr, "%s\n", line.c_str());
    std::fflush(stderr);
}

int RunConvertCommand(CommandArguments& arguments) {
    ConversionOptions options;
    // Without --unit, the frame duration the file states.
    options.framesPerSecond = arguments.Unit(kFrameRateOfTheFile);
    options.channelCount = arguments.Channels();
    const msx::FreeMemory memory = arguments.Memory();
    const std::vector<std::string>& files = arguments.Operands();
    if (arguments.Failed()) return arguments.UsageError();

    // The volume is read as the dialog reads its field, and refused for every FILE alike.
    const std::optional<std::int32_t> volume = arguments.Volume();
    if (volume) options.volumePercent = *volume;
    const int status = ConvertFiles(volume, options, memory, files);
    // Lines a script never got are a failure too.
    return StdoutIsIntact() ? status : kExitFailed;
}

}  // namespace varnolt::cli
