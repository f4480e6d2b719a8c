// Compiled into each of the two programs. analyse and preview read or write recordings
// through libsndfile and FFTW; linked into varnolt, those libraries would slow the start
// of every conversion (and keep it from being linked statically). So they run in
// varnolt-audio (VARNOLT_COMPANION), which varnolt execs from its own folder. Each
// program links the run functions of its own commands only and knows the others from
// this table alone.
#include "commands.h"

#include <algorithm>

#include "analysecommand.h"
#include "checkcommand.h"
#include "convertcommand.h"
#include "plotcommand.h"
#include "previewcommand.h"

namespace varnolt::cli {

namespace {

#ifdef VARNOLT_COMPANION
constexpr RunFunction kRunConvert = nullptr, kRunCheck = nullptr, kRunPlot = nullptr;
constexpr RunFunction kRunAnalyse = RunAnalyseCommand, kRunPreview = RunPreviewCommand;
#else
constexpr RunFunction kRunConvert = RunConvertCommand, kRunCheck = RunCheckCommand, kRunPlot = RunPlotCommand;
constexpr RunFunction kRunAnalyse = nullptr, kRunPreview = nullptr;
#endif

constexpr std::string_view kConvertOptions[] = {"--volume", "--unit", "--channels"};
constexpr std::string_view kAnalyseOptions[] = {"--unit",     "-o",      "--output",  "--min-freq",
                                                "--max-freq", "--start", "--duration"};
constexpr std::string_view kPreviewOptions[] = {"-o", "--output", "--rate"};
constexpr std::string_view kPlotOptions[] = {"--unit", "--channels", "-o", "--output"};

constexpr Command kCommands[] = {
    {"convert", kConvertUsage, kConvertHelp, kConvertOptions, "FILE", false, kRunConvert, false},
    {"check", kCheckUsage, kCheckHelp, {}, "FILE", false, kRunCheck, false},
    {"analyse", kAnalyseUsage, kAnalyseHelp, kAnalyseOptions, "INPUT", true, kRunAnalyse, true},
    {"preview", kPreviewUsage, kPreviewHelp, kPreviewOptions, "PROGRAM", true, kRunPreview, true},
    {"plot", kPlotUsage, kPlotHelp, kPlotOptions, "FILE", true, kRunPlot, false},
};

}  // namespace

std::span<const Command> Commands() { return kCommands; }

const Command* FindCommand(std::string_view name) {
    const auto found = std::ranges::find(kCommands, name, &Command::name);
    return found == std::end(kCommands) ? nullptr : &*found;
}

}  // namespace varnolt::cli
