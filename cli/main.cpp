// The varnolt command: the sub-commands of commands.cpp's table, each in its own file pair.
#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdlib>
#include <vector>
#else
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#endif

#include <cstdio>
#include <string>
#include <string_view>

#include "commandline.h"
#include "commands.h"
#include "files.h"
#include "language.h"

namespace {

using namespace varnolt::cli;

constexpr std::string_view kIntro =
    "varnolt turns a sound analysis (.dat) into an MSX-BASIC program (.txt) whose PLAY#2\n"
    "statements replay it on the MSX-MUSIC FM chip.\n"
    "\n";

constexpr std::string_view kMoreUsage = "       varnolt --help | --version\n";

void Print(std::string_view text) { std::fwrite(text.data(), 1, text.size(), stdout); }

// Every sub-command's usage, "usage: " written once.
std::string AllUsage() {
    std::string all;
    for (const Command& command : Commands()) {
        std::string text(command.usage);
        if (!all.empty() && text.starts_with("usage: ")) text.replace(0, 7, "       ");
        all += text;
    }
    return all + std::string(kMoreUsage);
}

// The texts are literals, so their views end where a NUL follows.
void PrintTranslated(std::string_view english) { Print(Translated(english.data())); }

void PrintHelp() {
    PrintTranslated(kIntro);
    Print(AllUsage());
    for (const Command& command : Commands()) {
        Print("\n");
        Print(command.help());
    }
    PrintTranslated("\nExit status: 0 success, 1 any failure (for check: any finding), 2 usage error.\n");
}

#ifdef _WIN32
// The commands of the companion need libsndfile and FFTW, which this build lacks, as do vgm
// and rom given a recording.
int RunInCompanion(char** argv, bool recording) {
    const char* format =
        recording ? "varnolt: %1 of a recording needs the audio libraries (libsndfile, FFTW), which this Windows build "
                    "lacks"
                  : "varnolt: %1 needs the audio libraries (libsndfile, FFTW), which this Windows build lacks";
    std::fprintf(stderr, "%s\n", varnolt::Format(format, {argv[1]}).c_str());
    return kExitFailed;
}
#else
// Hands the command to varnolt-audio (see commands.cpp for why): beside this program in
// the build folder, in its own folder relative to this one when installed.
int RunInCompanion(char** argv, bool /*recording*/) {
    const std::string folder = varnolt::ProgramFolder();
    std::string companion = folder + "varnolt-audio";
    if (!varnolt::PathExists(companion)) companion = folder + VARNOLT_INSTALLED_COMPANION + "varnolt-audio";
    argv[0] = companion.data();
    ::execv(companion.c_str(), argv);
    std::fprintf(stderr, "varnolt: %s needs %s: %s\n", argv[1], companion.c_str(), std::strerror(errno));
    return kExitFailed;
}
#endif

int Main(int argc, char** argv) {
    SetUpLanguage(VARNOLT_INSTALLED_CATALOGUES);

    if (argc < 2) return UsageError(Translated("no command given"), AllUsage());
    const std::string_view name = argv[1];
    if (name == "--help" || name == "-h") {
        PrintHelp();
        return StdoutIsIntact() ? kExitSuccess : kExitFailed;
    }
    if (name == "--version") {
        std::printf("varnolt %s\n", VARNOLT_VERSION);
        return StdoutIsIntact() ? kExitSuccess : kExitFailed;
    }
    if (const Command* command = FindCommand(name)) {
        if (command->inCompanion) return RunInCompanion(argv, false);
        const int status = RunCommand(*command, argc, argv);
        return status == kRunInCompanion ? RunInCompanion(argv, true) : status;
    }
    return UsageError(varnolt::Format("unknown command '%1'", {name}), AllUsage());
}

}  // namespace

#ifdef _WIN32
namespace {

// The lines are UTF-8 whatever the console's code page, which is given back at the end.
UINT consoleCodePage = 0;

void RestoreConsoleCodePage() { ::SetConsoleOutputCP(consoleCodePage); }

}  // namespace

int wmain(int argc, wchar_t** wideArguments) {
    // The same bytes as on Linux: lines end in LF, not CR LF, in a pipe or a file too.
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    consoleCodePage = ::GetConsoleOutputCP();
    if (consoleCodePage != 0 && ::SetConsoleOutputCP(CP_UTF8)) std::atexit(RestoreConsoleCodePage);
    // The arguments as the engine takes names: UTF-8.
    std::vector<std::string> arguments;
    for (int i = 0; i < argc; ++i) arguments.push_back(varnolt::Narrow(wideArguments[i]));
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    return Main(argc, argv.data());
}
#else
int main(int argc, char** argv) {
    // A file-size limit must fail the write (and keep the old output), not kill us.
    std::signal(SIGXFSZ, SIG_IGN);
    return Main(argc, argv);
}
#endif
