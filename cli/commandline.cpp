/*
 * Splits a sub-command's arguments into option values, flags and operands, and prints what every
 * command shares: help, usage errors, outcome lines and failures, together with the exit codes
 * that go with them. ParseArguments stops at the first problem or at a help request, so a problem
 * found before "-h" is the one reported, and arguments after "-h" are never checked. The print
 * functions flush at once so that stdout and stderr lines keep their order. StdoutIsIntact is the
 * last step, turning lost stdout lines into a failure status.
 */
#include "commandline.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <string_view>

#include "files.h"
#include "language.h"

namespace varnolt::cli {

ParsedArguments ParseArguments(int argc, char** argv, int first, std::span<const std::string_view> options,
                               std::span<const std::string_view> flags) {
    ParsedArguments parsed;
    bool optionsEnded = false;
    for (int i = first; i < argc; ++i) {
        const std::string_view argument = argv[i];
        // After "--", every argument is an operand, and so are "", "-" and anything not starting
        // with '-'. A text such as "-5" before "--" is read as an option name and so becomes an
        // unknown option.
        if (optionsEnded || argument.empty() || argument[0] != '-' || argument == "-") {
            parsed.operands.emplace_back(argument);
            continue;
        }
        if (argument == "--") {
            optionsEnded = true;
            continue;
        }
        // Help returns at once, so the parsed result can hold operands and values gathered so far
        // but is never checked further.
        if (argument == "--help" || argument == "-h") {
            parsed.helpRequested = true;
            return parsed;
        }
        std::string name(argument);
        std::string value;
        bool hasValue = false;
        // Only a long name is split at '='. "--unit=30" gives name "--unit" and value "30", while
        // "-o=x" keeps its whole text as the name.
        if (const auto equals = name.find('='); equals != std::string::npos && name.starts_with("--")) {
            value = name.substr(equals + 1);
            name.resize(equals);
            hasValue = true;
        }
        if (std::find(flags.begin(), flags.end(), name) != flags.end()) {
            if (hasValue) {
                parsed.problem = Format("option '%1' takes no value", {name});
                return parsed;
            }
            parsed.flags.insert(name);
            continue;
        }
        if (std::find(options.begin(), options.end(), name) == options.end()) {
            // The argument is quoted as written, "=value" included, so the user sees exactly what
            // was refused.
            parsed.problem = Format("unknown option '%1'", {argument});
            return parsed;
        }
        if (!hasValue) {
            if (i + 1 >= argc) {
                parsed.problem = Format("option '%1' needs a value", {name});
                return parsed;
            }
            // The next argument is taken as the value even when it starts with '-': "-o --help"
            // names the output "--help" and asks for no help.
            value = argv[++i];
        }
        // A repeated option keeps only its last value, and a repeated flag is held once in the
        // set.
        parsed.values[name] = value;
    }
    return parsed;
}

int ShowHelp(std::string_view usage, const std::string& help) {
    std::fwrite(usage.data(), 1, usage.size(), stdout);
    std::fputs(help.c_str(), stdout);
    // The status depends on whether the help actually reached stdout.
    return StdoutIsIntact() ? kExitSuccess : kExitFailed;
}

int UsageError(const std::string& problem, std::string_view usage) {
    // %.*s is needed because the usage is a string_view that need not end in a null.
    std::fprintf(stderr, "varnolt: %s\n%.*s", problem.c_str(), static_cast<int>(usage.size()), usage.data());
    return kExitUsage;
}

bool PrintOutcome(const Outcome& outcome, const std::string& prefix, bool unitFromTheFile) {
    const bool succeeded = outcome.Succeeded();
    std::FILE* stream = succeeded ? stdout : stderr;
    std::string text = OutcomeText(outcome);
    if (outcome.systemError != 0) text += std::string(": ") + SystemErrorText(outcome.systemError);
    // The file states a frame rate no program is made for: say how to choose one.
    if (unitFromTheFile && outcome.kind == OutcomeKind::FrameRateMismatch) {
        text += std::string("; ") + Translated("give the frame duration with --unit 15, 20, 30 or 60");
    }
    std::fprintf(stream, "%s%s\n", prefix.c_str(), text.c_str());
    std::fflush(stream);
    return succeeded;
}

std::string Tenths(double value) {
    char text[32];
    // %.1f rounds to a tenth: 32.66 gives "32.7".
    std::snprintf(text, sizeof text, "%.1f", value);
    return text;
}

std::string Seconds(double seconds) { return Tenths(seconds) + " s"; }

std::string Alternatives(std::span<const int> values) {
    std::string text;
    // A bar goes before every value but the first: {3,4,5} gives "3|4|5", and an empty span gives
    // "".
    for (const int value : values) text += (text.empty() ? "" : "|") + std::to_string(value);
    return text;
}

std::string ShellWord(const std::string& name) {
    // An empty name is never plain, so it is quoted as ''.
    const bool plain = !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) != 0 ||
               std::string_view("_./+-,:@%=").find(c) != std::string_view::npos;
    });
    if (plain) return name;
    std::string quoted = "'";
    // Each single quote closes the quoting, escapes itself and reopens it: it's gives 'it'\''s'.
    for (const char c : name) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

std::string InputToOutput(const std::string& input, const std::string& output) { return input + " \u2192 " + output; }

void PrintFailure(const std::string& name, const std::string& what) {
    std::fprintf(stderr, "%s: %s\n", name.c_str(), what.c_str());
    std::fflush(stderr);
}

// Flushing first makes a failed write of buffered lines show up in the return value or in ferror.
bool StdoutIsIntact() { return std::fflush(stdout) == 0 && !std::ferror(stdout); }

}  // namespace varnolt::cli
