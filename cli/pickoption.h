// --pick, which analyse and fidelity read alike: the order of a frame's partials.
#pragma once

#include "partialpick.h"

namespace varnolt::cli {

class CommandArguments;

// --pick closest|loudest: closest unless told.
audio::PartialPick PickOption(CommandArguments& arguments);

}  // namespace varnolt::cli
