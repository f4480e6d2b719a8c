// vgm and rom given a recording, in the companion, which reads recordings: the direct
// road's stream of the recording (recordingstream.h in roads/), its problems told.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "analysisstream.h"
#include "conversion.h"
#include "inputfiles.h"

namespace varnolt::cli {

class CommandArguments;

// A RecordingToPlayFunction (chipcommands.h): the options checked, then StreamOfRecording
// with its progress on a terminal; every problem printed.
std::optional<msx::AnalysisStream> RecordingToPlay(const std::string& input, const OutputFile& output,
                                                   const char* replacesTheRecording, ConversionOptions options,
                                                   std::optional<std::int32_t> volume, bool fmOnly);

// varnolt vgm|rom in the companion: as in varnolt, with recordings taken.
int RunVgmCommandOnRecordings(CommandArguments& arguments);
int RunRomCommandOnRecordings(CommandArguments& arguments);

}  // namespace varnolt::cli
