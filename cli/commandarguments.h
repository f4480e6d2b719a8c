// A sub-command's arguments read in the order of its checks: the first problem found is
// the one its usage error reports, whichever reader found it.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "command.h"
#include "commandline.h"
#include "conversion.h"
#include "programcheck.h"

namespace varnolt::cli {

inline constexpr std::string_view kOutputNamedTwice = "give the output once, with -o or --output";

class CommandArguments {
public:
    CommandArguments(const Command& command, ParsedArguments parsed) : command_(command), parsed_(std::move(parsed)) {}

    // The operands, in the number the command takes.
    const std::vector<std::string>& Operands();
    // The option's text as given, or fallback.
    std::string Text(const std::string& name, const std::string& fallback) const;
    // -o or --output, not both: which came last is no longer known.
    std::optional<std::string> Output();
    // Whether the option was given, whatever its value.
    bool Given(const std::string& name) const { return Value(name) != nullptr; }
    // Whether the flag was given.
    bool Flag(const std::string& name) const { return parsed_.flags.contains(name); }
    // --unit: 15, 20, 30 or 60 frames per second; fallback when not given.
    int Unit(int fallback = 30);
    // --channels: 3, 4 or 5 (default 4).
    int Channels();
    // --volume read as the dialog reads its field (default 100): none when it is out of
    // range, which the commands refuse as an outcome of each file, not as a usage error.
    std::optional<std::int32_t> Volume() const;
    // What an analysis file is played with by vgm, rom and preview: --channels 1 to 8
    // (default 8), --unit (default: what the file states), the volume left at its default.
    // A recording's: --channels 1 to 9 (default 9); --fm-only is refused for any other file.
    ConversionOptions PlayOptions(bool recording);
    // The same commands given a program text, which plays as it is written: --channels,
    // --unit and --volume are refused.
    void RefusePlayOptions();
    // One of the choices, written as plain digits.
    int Choice(const std::string& name, std::span<const int> choices, int fallback);
    // One of the words, as written; fallback when not given.
    std::string Word(const std::string& name, const std::vector<std::string>& words, const std::string& fallback);
    // Plain digits from lowest to highest.
    int WholeNumber(const std::string& name, int lowest, int highest, int fallback);
    // --memory BYTES: the free memory of another machine than the one check assumes.
    msx::FreeMemory Memory();
    // A finite decimal number; nullopt when not given (or not a number).
    std::optional<double> Number(const std::string& name);
    // A command's own check: when holds is false, problem is reported (unless one was found first).
    void Require(bool holds, const std::string& problem);
    // The part --start and --duration choose, held to the bounds of every part of a sound.
    void RequirePart(double startSeconds, const std::optional<double>& durationSeconds);

    bool Failed() const { return !problem_.empty(); }
    // Prints the first problem and the command's usage; returns the usage exit code.
    int UsageError() const;

private:
    const std::string* Value(const std::string& name) const;
    void Refuse(std::string problem);

    const Command& command_;
    ParsedArguments parsed_;
    std::string problem_;
};

}  // namespace varnolt::cli
