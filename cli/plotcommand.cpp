#include "plotcommand.h"

#include <cstdio>
#include <string>
#include <system_error>

#include "commandline.h"
#include "driver.h"
#include "outputname.h"
#include "plotsvg.h"

namespace varnolt::cli {

int RunPlotCommand(int argc, char** argv) {
    const ParsedArguments arguments = ParseArguments(argc, argv, 2, {"--unit", "--channels", "-o", "--output"});
    if (!arguments.problem.empty()) return UsageError(arguments.problem, kPlotUsage);
    if (arguments.helpRequested) return ShowHelp(kPlotUsage, kPlotHelp);
    const std::string unit = arguments.ValueOr("--unit", "30");
    const std::string channels = arguments.ValueOr("--channels", "4");
    if (const std::string problem = UnitAndChannelsProblem(unit, channels); !problem.empty()) {
        return UsageError(problem, kPlotUsage);
    }
    if (arguments.operands.empty()) return UsageError("no FILE to plot", kPlotUsage);
    if (arguments.operands.size() > 1) return UsageError("plot takes one FILE", kPlotUsage);
    if (arguments.OutputNamedTwice()) return UsageError(std::string(kOutputNamedTwice), kPlotUsage);

    // The file is read as convert reads it, so that the picture is of the same notes.
    const std::string path = TrimPathText(arguments.operands.front());
    const std::string output = arguments.OutputOr(OutputPathFor(path, ".svg"));
    // A picture written over the analysis would lose it.
    if (IsSameFile(path, output)) return UsageError("the picture would replace FILE", kPlotUsage);

    const ConversionOptions options{100, std::stoi(unit), std::stoi(channels)};
    Outcome outcome{OutcomeKind::NotADatFile};
    if (NamesADatFile(path)) {
        try {
            outcome = plot::PlotAnalysisFile(path, options, output);
        } catch (const std::system_error& error) {
            std::fprintf(stderr, "%s: %s\n", path.c_str(), error.what());
            return kExitFailed;
        }
    }
    std::FILE* stream = outcome.Succeeded() ? stdout : stderr;
    std::fprintf(stream, "%s\n", OutcomeText(outcome).c_str());
    if (!outcome.Succeeded()) return kExitFailed;
    return StdoutIsIntact() ? kExitSuccess : kExitFailed;
}

}  // namespace varnolt::cli
