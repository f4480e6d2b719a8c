#include "plotcommand.h"

#include <cstdio>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "commandarguments.h"
#include "commandline.h"
#include "conversion.h"
#include "filekind.h"
#include "files.h"
#include "inputfiles.h"
#include "language.h"
#include "paths.h"
#include "plotsvg.h"

namespace varnolt::cli {

int RunPlotCommand(CommandArguments& arguments) {
    ConversionOptions options;
    // Without --unit, the frame duration the file states.
    options.framesPerSecond = arguments.Unit(kFrameRateOfTheFile);
    options.channelCount = arguments.Channels();
    const std::optional<double> duration = arguments.Number("--duration");
    const std::optional<double> start = arguments.Number("--start");
    const std::vector<std::string>& files = arguments.Operands();
    const std::optional<std::string> givenOutput = arguments.Output();
    arguments.RequirePart(start.value_or(0.0), duration);
    if (arguments.Failed()) return arguments.UsageError();
    std::optional<plot::PlotPart> part;
    if (start || duration) part = plot::PlotPart{start.value_or(0.0), duration};

    // The file is read as convert reads it, so that the picture is of the same notes.
    const std::string path = TrimPathText(files.front());
    const std::string output = givenOutput.value_or(OutputPathFor(path, ".svg"));
    // A picture written over the analysis would lose it: refused as the other commands
    // refuse their input, --force or not.
    if (IsSameFile(path, output)) {
        PrintFailure(files.front(), Translated("the picture would replace the analysis file; name another with -o"));
        return kExitFailed;
    }

    plot::PlotOutcome plotted{{OutcomeKind::NotADatFile}, std::nullopt};
    if (NamesADatFile(path)) {
        if (!OutputMayBeWritten(output, {FileKind::Picture, {}}, arguments.Flag("--force"))) return kExitFailed;
        try {
            plotted = plot::PlotAnalysisFile(path, options, part, output);
        } catch (const std::system_error& error) {
            PrintFailure(InputToOutput(files.front(), output), error.what());
            return kExitFailed;
        }
    }
    if (plotted.startPastEndOf) {
        PrintFailure(files.front(), Format("--start %1 is at or past the end of the analysis (%2)",
                                           {Seconds(part->startSeconds), Seconds(*plotted.startPastEndOf)}));
        return kExitFailed;
    }
    const Outcome& outcome = plotted.outcome;
    // A recording or a program text: say which command takes it.
    if (outcome.kind == OutcomeKind::NotADatFile && ReportNoAnalysisFile(files.front())) return kExitFailed;
    if (!outcome.Succeeded()) {
        const std::string name = outcome.kind == OutcomeKind::CannotCreate ? InputToOutput(files.front(), output)
                                                                           : files.front();
        PrintOutcome(outcome, name + ": ", options.framesPerSecond == kFrameRateOfTheFile);
        return kExitFailed;
    }
    std::printf("%s\n", Format("%1 \u2192 %2: done", {files.front(), output}).c_str());
    return StdoutIsIntact() ? kExitSuccess : kExitFailed;
}

}  // namespace varnolt::cli
