// What every varnolt sub-command shares: exit codes, the way options are split from
// operands, and the way outcomes, failures and usage errors are printed.
#pragma once

#include <map>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "outcome.h"

namespace varnolt::cli {

inline constexpr int kExitSuccess = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitUsage = 2;
// No exit status: what a command's run in varnolt returns for an input only the companion
// reads (a recording), so that the whole command is handed over to it.
inline constexpr int kRunInCompanion = -1;

struct ParsedArguments {
    std::map<std::string, std::string> values;  // option name -> its last value
    std::set<std::string> flags;                // the flags given
    std::vector<std::string> operands;
    bool helpRequested = false;
    std::string problem;  // empty when the arguments make sense
};

// Reads argv[first] on. An option takes a value: "--name value", "--name=value", or
// "-x value" for a short name in the list; a flag takes none ("--force"). "--" ends the
// options; "-" and "" are operands; "-h" or "--help" asks for help (where it is not an
// option's value).
ParsedArguments ParseArguments(int argc, char** argv, int first, std::span<const std::string_view> options,
                               std::span<const std::string_view> flags = {});

// Prints the usage and the help to stdout; returns the exit status.
int ShowHelp(std::string_view usage, const std::string& help);

// Prints "varnolt: PROBLEM" and the usage to stderr; returns the usage exit code.
int UsageError(const std::string& problem, std::string_view usage);

// One line per outcome: its text after prefix ("FILE: " or nothing), and the system's
// reason where it refused (strerror, in the locale's language); a success to stdout,
// anything else to stderr, flushed at once so that the two streams keep their order.
// unitFromTheFile: no --unit was given, so a frame-rate mismatch gets a hint to give one.
// Returns whether it succeeded.
bool PrintOutcome(const Outcome& outcome, const std::string& prefix, bool unitFromTheFile = false);

// "INPUT → OUTPUT": how every line about a file made from another names the two.
std::string InputToOutput(const std::string& input, const std::string& output);

// "NAME: what" on stderr, flushed: a failure that is no outcome (what the system said).
void PrintFailure(const std::string& name, const std::string& what);

// "7.0 s": seconds as the messages give them.
std::string Seconds(double seconds);

// "32.7": a figure as the help texts give it, to a tenth.
std::string Tenths(double value);

// "3|4|5": the values an option takes, as a usage line gives them.
std::string Alternatives(std::span<const int> values);

// The name as a shell word, quoted where the shell would split or expand it.
std::string ShellWord(const std::string& name);

// Flushes stdout: false when lines a script expects were lost (a full disk behind it).
bool StdoutIsIntact();

}  // namespace varnolt::cli
