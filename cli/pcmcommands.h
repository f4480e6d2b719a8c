// rom --pcm and preview --pcm, in the companion, which reads recordings: the sample road
// (pcmroad.h in roads/) of a recording, as a cartridge or as its sound.
#pragma once

namespace varnolt::cli {

class CommandArguments;

// Past the preamble, --pcm given. Return the exit status.
int RunPcmRomCommand(CommandArguments& arguments);
int RunPcmPreviewCommand(CommandArguments& arguments);

}  // namespace varnolt::cli
