// vgm and rom given a recording, in the companion, which reads recordings: the recording
// analysed in memory, finely (1/60 s by default: a cartridge has no memory to save), and
// the analysis' own stream made of it in one step.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "analysisstream.h"
#include "conversion.h"
#include "inputfiles.h"

namespace varnolt::cli {

class CommandArguments;

// The frame rate a recording is analysed at when --unit is not given.
inline constexpr std::int32_t kRecordingFrameRate = 60;

// A RecordingToPlayFunction (chipcommands.h): the recording at input analysed as analyse
// analyses it at options.framesPerSecond (kRecordingFrameRate where the file's own is
// asked for), however many frames, up to kLongestAnalysisSeconds; then StreamOfAnalysis of
// it in memory.
std::optional<msx::AnalysisStream> RecordingToPlay(const std::string& input, const OutputFile& output,
                                                   const char* replacesTheRecording, ConversionOptions options,
                                                   std::optional<std::int32_t> volume);

// varnolt vgm|rom in the companion: as in varnolt, with recordings taken.
int RunVgmCommandOnRecordings(CommandArguments& arguments);
int RunRomCommandOnRecordings(CommandArguments& arguments);

}  // namespace varnolt::cli
