/*
 * Runs the fidelity sub-command on one recording: it reads --pick and --unit, measures the
 * recording with a progress display, then prints one line for each channel count, one for the
 * direct FM-and-PSG play and one for the samples. A problem the measurement reports, or an
 * exception from the sound file, from memory or from the system, becomes a failure on stderr with
 * exit status 1.
 */
#include "fidelitycommand.h"

#include <cstdio>
#include <new>
#include <string>
#include <system_error>

#include "commandarguments.h"
#include "commandline.h"
#include "language.h"
#include "msxmusic.h"
#include "pickoption.h"
#include "progress.h"
#include "roadfidelity.h"
#include "soundfile.h"

namespace varnolt::cli {

namespace {

// "9.06 dB, STOI 0.61".
std::string Figures(const audio::ChannelFidelity& channel) {
    // The distance is given to two decimals. An absent intelligibility means the sound was too
    // short to measure.
    char distance[32];
    std::snprintf(distance, sizeof distance, "%.2f", channel.distanceDb);
    if (!channel.intelligibility) return Format("%1 dB, STOI not measurable (under 0.4 s of sound)", {distance});
    char intelligibility[32];
    std::snprintf(intelligibility, sizeof intelligibility, "%.2f", *channel.intelligibility);
    return Format("%1 dB, STOI %2", {distance, intelligibility});
}

void PrintLine(const std::string& line) { std::printf("%s\n", line.c_str()); }

}  // namespace

int RunFidelityCommand(CommandArguments& arguments) {
    const audio::PartialPick pick = PickOption(arguments);
    const int framesPerSecond = arguments.Unit();
    const std::vector<std::string>& recordings = arguments.Operands();
    // front() below relies on Operands having refused any count of recordings other than the one
    // the command takes.
    if (arguments.Failed()) return arguments.UsageError();

    const std::string& recording = recordings.front();
    try {
        audio::RoadFidelity fidelity;
        {
            Progress progress("measuring %1: %2%", recording);
            fidelity =
                audio::MeasureRoadFidelity(recording, framesPerSecond, pick, msx::kChannelCounts, progress.Callback());
        }
        // A problem the measurement states is reported with the recording's name and no figures.
        if (!fidelity.problem.empty()) {
            PrintFailure(recording, fidelity.problem);
            return kExitFailed;
        }
        for (const audio::ChannelFidelity& channel : fidelity.channels) {
            PrintLine(
                Format("%1: %2 channels: %3", {recording, std::to_string(channel.channelCount), Figures(channel)}));
        }
        PrintLine(Format("%1: %2 FM channels and the PSG, as rom plays it: %3",
                         {recording, std::to_string(fidelity.direct.channelCount), Figures(fidelity.direct)}));
        PrintLine(Format("%1: samples at %2 Hz, as rom --pcm plays them: %3",
                         {recording, std::to_string(fidelity.samplesRate), Figures(fidelity.samples)}));
    } catch (const audio::SoundFileError& error) {
        // The sound file's error is printed as it stands, without the recording's name in front.
        std::fprintf(stderr, "%s\n", error.what());
        return kExitFailed;
    } catch (const std::bad_alloc&) {
        PrintFailure(recording, Translated("not enough memory to analyse it"));
        return kExitFailed;
    } catch (const std::system_error& error) {
        PrintFailure(recording, error.what());
        return kExitFailed;
    }
    // Result lines that never reached stdout turn a success into a failure.
    return StdoutIsIntact() ? kExitSuccess : kExitFailed;
}

}  // namespace varnolt::cli
