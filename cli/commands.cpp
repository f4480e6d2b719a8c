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
#include "recordingcommands.h"
#include "translation.h"

namespace varnolt::cli {

namespace {

// Why two programs: the commands that read or write recordings need libsndfile and FFTW,
// and linked into varnolt those libraries would slow the start of every conversion. So
// they run in the companion varnolt-audio, which varnolt execs from its own folder. Each
// row of the table says once which program runs its command. Both programs compile the
// table (the companion with VARNOLT_COMPANION), and each links the run functions of its own
// commands only: the other's are null, and it knows them from their rows alone.
//
// vgm and rom run in varnolt, so that they need no companion (the Windows build has none),
// except for a recording: varnolt's run returns kRunInCompanion for one and varnolt hands
// the command over; the companion's run takes recordings.
#ifdef VARNOLT_COMPANION
#define IN_VARNOLT(run) nullptr, false
#define IN_COMPANION(run) run, true
#define RECORDINGS_IN_COMPANION(run, companionRun) companionRun, true
#else
#define IN_VARNOLT(run) run, false
#define IN_COMPANION(run) nullptr, true
#define RECORDINGS_IN_COMPANION(run, companionRun) run, false
#endif

constexpr std::string_view kConvertOptions[] = {"--volume", "--unit", "--channels", "--memory"};
constexpr std::string_view kCheckOptions[] = {"--memory"};
constexpr std::string_view kAnalyseOptions[] = {"--unit",     "-o",      "--output",   "--min-freq",
                                                "--max-freq", "--start", "--duration", "--pick"};
constexpr std::string_view kPreviewOptions[] = {"-o",     "--output", "--rate",       "--channels",
                                                "--unit", "--volume", "--player-rate"};
constexpr std::string_view kFidelityOptions[] = {"--unit", "--pick"};
constexpr std::string_view kPlotOptions[] = {"--unit", "--channels", "--start", "--duration", "-o", "--output"};
constexpr std::string_view kChipFileOptions[] = {"-o", "--output", "--channels", "--unit", "--volume"};
constexpr std::string_view kRomOptions[] = {"-o", "--output", "--channels", "--unit", "--volume", "--player-rate"};
// What the commands that write a file of their own take: see OutputMayBeWritten.
constexpr std::string_view kOutputFlags[] = {"--force"};
// And those that play a recording's own stream; rom and preview play its samples too.
constexpr std::string_view kPlayFlags[] = {"--force", "--fm-only"};
constexpr std::string_view kSampleFlags[] = {"--force", "--fm-only", "--pcm"};
constexpr std::span<const std::string_view> kNoFlags;

// A help with no figures to fill in, translated as it stands.
template <const std::string_view& Help>
std::string TranslatedHelp() {
    return Translate(Help.data());
}

// Not constexpr: the usage lines of convert and plot are filled in with the channel counts.
const Command kCommands[] = {
    {"convert", ConvertUsage(), ConvertHelp, kConvertOptions, kNoFlags, "FILE", false, IN_VARNOLT(RunConvertCommand)},
    {"check", kCheckUsage, CheckHelp, kCheckOptions, kNoFlags, "FILE", false, IN_VARNOLT(RunCheckCommand)},
    {"analyse", kAnalyseUsage, AnalyseHelp, kAnalyseOptions, kOutputFlags, "INPUT", true,
     IN_COMPANION(RunAnalyseCommand)},
    {"preview", kPreviewUsage, TranslatedHelp<kPreviewHelp>, kPreviewOptions, kSampleFlags, "FILE", true,
     IN_COMPANION(RunPreviewCommand)},
    {"plot", PlotUsage(), PlotHelp, kPlotOptions, kOutputFlags, "FILE", true, IN_VARNOLT(RunPlotCommand)},
    {"vgm", kVgmUsage, TranslatedHelp<kVgmHelp>, kChipFileOptions, kPlayFlags, "FILE", true,
     RECORDINGS_IN_COMPANION(RunVgmCommand, RunVgmCommandOnRecordings)},
    {"rom", kRomUsage, TranslatedHelp<kRomHelp>, kRomOptions, kSampleFlags, "FILE", true,
     RECORDINGS_IN_COMPANION(RunRomCommand, RunRomCommandOnRecordings)},
    {"fidelity", kFidelityUsage, FidelityHelp, kFidelityOptions, kNoFlags, "RECORDING", true,
     IN_COMPANION(RunFidelityCommand)},
};

#undef IN_VARNOLT
#undef IN_COMPANION
#undef RECORDINGS_IN_COMPANION

}  // namespace

std::span<const Command> Commands() { return kCommands; }

const Command* FindCommand(std::string_view name) {
    const auto found = std::ranges::find(kCommands, name, &Command::name);
    return found == std::end(kCommands) ? nullptr : &*found;
}

int RunCommand(const Command& command, int argc, char** argv) {
    ParsedArguments parsed = ParseArguments(argc, argv, 2, command.options, command.flags);
    if (!parsed.problem.empty()) return UsageError(parsed.problem, command.usage);
    if (parsed.helpRequested) return ShowHelp(command.usage, command.help());
    CommandArguments arguments(command, std::move(parsed));
    return command.run(arguments);
}

}  // namespace varnolt::cli
