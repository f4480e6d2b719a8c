// The table of sub-commands, compiled into both programs (see the table for why two).
#include "commands.h"

#include <algorithm>
#include <utility>

#include "analysecommand.h"
#include "checkcommand.h"
#include "chipcommands.h"
#include "commandarguments.h"
#include "commandline.h"
#include "convertcommand.h"
#include "fidelitycommand.h"
#include "plotcommand.h"
#include "previewcommand.h"

namespace varnolt::cli {

namespace {

// Why two programs: analyse and preview read or write recordings through libsndfile and
// FFTW, and linked into varnolt those libraries would slow the start of every conversion.
// So they run in the companion varnolt-audio (built with VARNOLT_COMPANION), which
// varnolt execs from its own folder. Each program links the run functions of its own
// commands only; it knows the others from this table alone.
#ifdef VARNOLT_COMPANION
constexpr RunFunction kRunConvert = nullptr, kRunCheck = nullptr, kRunPlot = nullptr, kRunVgm = nullptr,
                      kRunRom = nullptr;
constexpr RunFunction kRunAnalyse = RunAnalyseCommand, kRunPreview = RunPreviewCommand,
                      kRunFidelity = RunFidelityCommand;
#else
constexpr RunFunction kRunConvert = RunConvertCommand, kRunCheck = RunCheckCommand, kRunPlot = RunPlotCommand,
                      kRunVgm = RunVgmCommand, kRunRom = RunRomCommand;
constexpr RunFunction kRunAnalyse = nullptr, kRunPreview = nullptr, kRunFidelity = nullptr;
#endif

constexpr std::string_view kConvertOptions[] = {"--volume", "--unit", "--channels", "--memory"};
constexpr std::string_view kCheckOptions[] = {"--memory"};
constexpr std::string_view kAnalyseOptions[] = {"--unit",     "-o",      "--output",   "--min-freq",
                                                "--max-freq", "--start", "--duration", "--pick"};
constexpr std::string_view kPreviewOptions[] = {"-o", "--output", "--rate"};
constexpr std::string_view kFidelityOptions[] = {"--unit", "--pick"};
constexpr std::string_view kPlotOptions[] = {"--unit", "--channels", "-o", "--output"};
constexpr std::string_view kChipFileOptions[] = {"-o", "--output"};

constexpr Command kCommands[] = {
    {"convert", kConvertUsage, kConvertHelp, kConvertOptions, "FILE", false, kRunConvert, false},
    {"check", kCheckUsage, kCheckHelp, kCheckOptions, "FILE", false, kRunCheck, false},
    {"analyse", kAnalyseUsage, kAnalyseHelp, kAnalyseOptions, "INPUT", true, kRunAnalyse, true},
    {"preview", kPreviewUsage, kPreviewHelp, kPreviewOptions, "PROGRAM", true, kRunPreview, true},
    {"plot", kPlotUsage, kPlotHelp, kPlotOptions, "FILE", true, kRunPlot, false},
    {"vgm", kVgmUsage, kVgmHelp, kChipFileOptions, "PROGRAM", true, kRunVgm, false},
    {"rom", kRomUsage, kRomHelp, kChipFileOptions, "PROGRAM", true, kRunRom, false},
    {"fidelity", kFidelityUsage, kFidelityHelp, kFidelityOptions, "RECORDING", true, kRunFidelity, true},
};

}  // namespace

std::span<const Command> Commands() { return kCommands; }

const Command* FindCommand(std::string_view name) {
    const auto found = std::ranges::find(kCommands, name, &Command::name);
    return found == std::end(kCommands) ? nullptr : &*found;
}

int RunCommand(const Command& command, int argc, char** argv) {
    ParsedArguments parsed = ParseArguments(argc, argv, 2, command.options);
    if (!parsed.problem.empty()) return UsageError(parsed.problem, command.usage);
    if (parsed.helpRequested) return ShowHelp(command.usage, command.help);
    CommandArguments arguments(command, std::move(parsed));
    return command.run(arguments);
}

}  // namespace varnolt::cli
