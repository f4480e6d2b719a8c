// varnolt-audio: the commands of varnolt's table that read or write recordings, which
// varnolt hands over to this companion (see commands.cpp for why).
#include <csignal>
#include <string>
#include <string_view>

#include "commandline.h"
#include "commands.h"
#include "language.h"

int main(int argc, char** argv) {
    using namespace varnolt::cli;
    std::signal(SIGXFSZ, SIG_IGN);
    SetUpLanguage(VARNOLT_INSTALLED_CATALOGUES);
    const std::string_view name = argc >= 2 ? argv[1] : "";
    const Command* command = FindCommand(name);
    if (command && command->inCompanion) return RunCommand(*command, argc, argv);
    std::string usage;
    for (const Command& companionCommand : Commands()) {
        if (companionCommand.inCompanion) usage += companionCommand.usage;
    }
    return UsageError(
        name.empty() ? std::string(Translated("no command given")) : varnolt::Format("unknown command '%1'", {name}),
        usage);
}
