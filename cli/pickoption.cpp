#include "pickoption.h"

#include <string>
#include <vector>

#include "commandarguments.h"

namespace varnolt::cli {

audio::PartialPick PickOption(CommandArguments& arguments) {
    const std::vector<std::string> names(audio::kPartialPickNames.begin(), audio::kPartialPickNames.end());
    return *audio::PartialPickNamed(arguments.Word("--pick", names, names.front()));
}

}  // namespace varnolt::cli
