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

int RunFidelityCommand(CommandArguments& arguments) {
    const audio::PartialPick pick = PickOption(arguments);
    const int framesPerSecond = arguments.Unit();
    const std::vector<std::string>& recordings = arguments.Operands();
    if (arguments.Failed()) return arguments.UsageError();

    const std::string& recording = recordings.front();
    try {
        audio::RoadFidelity fidelity;
        {
            Progress progress("measuring %1: %2%", recording);
            fidelity =
                audio::MeasureRoadFidelity(recording, framesPerSecond, pick, msx::kChannelCounts, progress.Callback());
        }
        if (!fidelity.problem.empty()) {
            PrintFailure(recording, fidelity.problem);
            return kExitFailed;
        }
        for (const audio::ChannelFidelity& channel : fidelity.channels) {
            char distance[32];
            std::snprintf(distance, sizeof distance, "%.2f", channel.distanceDb);
            char intelligibility[32];
            std::snprintf(intelligibility, sizeof intelligibility, "%.2f", channel.intelligibility.value_or(0.0));
            const std::string count = std::to_string(channel.channelCount);
            const std::string line =
                channel.intelligibility
                    ? Format("%1: %2 channels: %3 dB, STOI %4", {recording, count, distance, intelligibility})
                    : Format("%1: %2 channels: %3 dB, STOI not measurable (under 0.4 s of sound)",
                             {recording, count, distance});
            std::printf("%s\n", line.c_str());
        }
    } catch (const audio::SoundFileError& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return kExitFailed;
    } catch (const std::bad_alloc&) {
        PrintFailure(recording, Translated("not enough memory to analyse it"));
        return kExitFailed;
    } catch (const std::system_error& error) {
        PrintFailure(recording, error.what());
        return kExitFailed;
    }
    return StdoutIsIntact() ? kExitSuccess : kExitFailed;
}

}  // namespace varnolt::cli
