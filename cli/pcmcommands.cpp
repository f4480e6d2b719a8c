#include "pcmcommands.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include "commandarguments.h"
#include "commandline.h"
#include "filekind.h"
#include "files.h"
#include "inputfiles.h"
#include "language.h"
#include "paths.h"
#include "pcmcartridge.h"
#include "pcmroad.h"
#include "progress.h"
#include "soundfile.h"

namespace varnolt::cli {

namespace {

constexpr int kDefaultPreviewRate = 44100;
constexpr int kLowestPreviewRate = 8000;
constexpr int kHighestPreviewRate = 192000;

// The player's rates, whole hertz, each for its period.
std::vector<int> PlayerRates() {
    std::vector<int> rates;
    for (const int period : msx::PcmPeriods()) rates.push_back(msx::PcmHertz(period));
    return rates;
}

// The checks both commands make: a recording, none of the options of the other roads, and
// --player-rate one of the players'. The period chosen, or nothing after a usage error.
std::optional<int> PlayerPeriod(CommandArguments& arguments, const std::string& input) {
    arguments.Require(KindOfFile(input).kind == FileKind::Recording, Translated("--pcm plays a recording"));
    for (const char* option : {"--channels", "--unit", "--volume"}) {
        arguments.Require(!arguments.Given(option),
                          Format("%1 is not for --pcm: the samples play as recorded", {option}));
    }
    arguments.Require(!arguments.Flag("--fm-only"),
                      Format("%1 is not for --pcm: the samples play as recorded", {"--fm-only"}));
    const std::vector<int> rates = PlayerRates();
    const int rate = arguments.Choice("--player-rate", rates, msx::PcmHertz(roads::kDefaultPcmPeriod));
    if (arguments.Failed()) return std::nullopt;
    return msx::PcmPeriods()[static_cast<std::size_t>(std::ranges::find(rates, rate) - rates.begin())];
}

// The samples of the recording, the work shown; nothing, having said why, when there are none.
std::optional<roads::PcmSamples> Encoded(const std::string& input, int period) {
    roads::PcmSamples made;
    try {
        Progress progress("encoding %1: %2%", input);
        made = roads::PcmOfRecording(input, period, progress.Callback());
    } catch (const audio::SoundFileError& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return std::nullopt;
    }
    const std::string rate = std::to_string(msx::PcmHertz(period));
    if (made.tooLong) {
        const double longest = static_cast<double>(msx::PcmLongestSamples()) / msx::PcmRateOfPeriod(period);
        PrintFailure(input, Format("%1 of sound, longer than the %2 a cartridge holds at %3 Hz",
                                   {Seconds(made.recordingSeconds), Seconds(longest), rate}));
        return std::nullopt;
    }
    if (made.volumes.empty()) {
        PrintFailure(input, Translated("the recording holds no sound"));
        return std::nullopt;
    }
    return made;
}

std::string SampleSeconds(const roads::PcmSamples& samples) {
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.2f",
                  static_cast<double>(samples.volumes.size()) / msx::PcmRateOfPeriod(samples.period));
    return seconds;
}

}  // namespace

int RunPcmRomCommand(CommandArguments& arguments) {
    const std::vector<std::string>& inputs = arguments.Operands();
    const std::optional<std::string> givenOutput = arguments.Output();
    if (arguments.Failed()) return arguments.UsageError();
    const std::string& input = inputs.front();
    const std::optional<int> period = PlayerPeriod(arguments, input);
    if (!period) return arguments.UsageError();
    const std::string output = givenOutput.value_or(ReplacedExtension(input, ".rom"));
    if (IsSameFile(input, output)) {
        PrintFailure(output, Translated("the ROM would replace the recording; name another with -o"));
        return kExitFailed;
    }
    if (!OutputMayBeWritten(output, {FileKind::CartridgeRom, {}}, arguments.Flag("--force"))) return kExitFailed;
    int status = kExitFailed;
    try {
        const std::optional<roads::PcmSamples> samples = Encoded(input, *period);
        if (!samples) return kExitFailed;
        const std::string image = msx::PcmCartridge(*period, samples->volumes);
        const Outcome written = WriteFileAtomically(image, output, "the ROM");
        if (!written.Succeeded()) {
            PrintOutcome(written, InputToOutput(input, output) + ": ");
            return kExitFailed;
        }
        const std::string line = Format("%1 \u2192 %2: %3 s of samples at %4 Hz, %5 KB",
                                        {input, output, SampleSeconds(*samples), std::to_string(msx::PcmHertz(*period)),
                                         std::to_string((image.size() + 1023) / 1024)});
        std::printf("%s\n", line.c_str());
        status = kExitSuccess;
    } catch (const std::bad_alloc&) {
        PrintFailure(input, Translated("not enough memory for the ROM"));
    } catch (const std::system_error& error) {
        PrintFailure(InputToOutput(input, output), error.what());
    }
    return StdoutIsIntact() ? status : kExitFailed;
}

int RunPcmPreviewCommand(CommandArguments& arguments) {
    const std::vector<std::string>& inputs = arguments.Operands();
    const int rate = arguments.WholeNumber("--rate", kLowestPreviewRate, kHighestPreviewRate, kDefaultPreviewRate);
    const std::optional<std::string> givenOutput = arguments.Output();
    if (arguments.Failed()) return arguments.UsageError();
    const std::string& input = inputs.front();
    const std::optional<int> period = PlayerPeriod(arguments, input);
    if (!period) return arguments.UsageError();
    const std::string output = givenOutput.value_or(ReplacedExtension(input, ".preview.wav"));
    if (IsSameFile(input, output)) {
        PrintFailure(output, Translated("the preview would replace the recording; name another with -o"));
        return kExitFailed;
    }
    if (!OutputMayBeWritten(output, {FileKind::Recording, "WAV"}, arguments.Flag("--force"))) return kExitFailed;
    int status = kExitFailed;
    try {
        const std::optional<roads::PcmSamples> samples = Encoded(input, *period);
        if (!samples) return kExitFailed;
        const std::int64_t length = roads::RenderedPcmLength(samples->volumes.size(), *period, rate);
        Outcome written;
        {
            Progress progress("previewing %1: %2%", input);
            written = WriteFileAtomically(
                [&](const WriteFunction& write) {
                    write(audio::Pcm16WavHeader(1, rate, length));
                    std::string bytes;
                    roads::RenderPcmInBlocks(samples->volumes, *period, rate, [&](std::span<const double> block) {
                        bytes.clear();
                        audio::AppendPcm16Samples(block, bytes);
                        write(bytes);
                    });
                },
                output, "the preview");
        }
        if (!written.Succeeded()) {
            PrintOutcome(written, InputToOutput(input, output) + ": ");
            return kExitFailed;
        }
        const std::string line =
            Format("%1 \u2192 %2: %3 s of samples at %4 Hz",
                   {input, output, SampleSeconds(*samples), std::to_string(msx::PcmHertz(*period))});
        std::printf("%s\n", line.c_str());
        status = kExitSuccess;
    } catch (const std::bad_alloc&) {
        PrintFailure(input, Translated("not enough memory for the preview"));
    } catch (const std::system_error& error) {
        PrintFailure(InputToOutput(input, output), error.what());
    }
    return StdoutIsIntact() ? status : kExitFailed;
}

}  // namespace varnolt::cli
