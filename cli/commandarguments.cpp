/*
 * Reads the parsed options and operands of one command and turns each into a typed value or a
 * fallback. No reader throws. Each bad value goes to Refuse, which keeps only the first problem,
 * and the reader returns its fallback. A run can therefore read everything it needs first, then
 * check Failed and return UsageError, which prints that first problem above the command's usage.
 */
#include "commandarguments.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <system_error>
#include <utility>

#include "analysisstream.h"
#include "conversion.h"
#include "dialoginputs.h"
#include "files.h"
#include "language.h"
#include "msxmusic.h"
#include "soundpart.h"

namespace varnolt::cli {

namespace {

// "15, 20, 30 or 60", in the user's language.
std::string ChoicesText(const std::vector<std::string>& choices) {
    // Expects at least one choice. With {"15","20","30","60"} the loop appends ", 20" and ", 30"
    // and stops before the last one, so the result is "15, 20, 30 or 60". With one choice it is
    // just "15".
    std::string text = choices.front();
    for (std::size_t i = 1; i + 1 < choices.size(); ++i) {
        text += Translated(", ");
        text += choices[i];
    }
    if (choices.size() > 1) text = Format("%1 or %2", {text, choices.back()});
    return text;
}

}  // namespace

const std::vector<std::string>& CommandArguments::Operands() {
    const std::string name(command_.name), operand(command_.operand);
    // The operand checks come first so that a missing file is reported before any option problem
    // that might only follow from it.
    if (parsed_.operands.empty()) {
        // "convert --volume hello.dat": the option took the file for its value.
        for (const auto& [option, value] : parsed_.values) {
            // A non-empty option value naming an existing path suggests the option swallowed the
            // operand. Because Refuse keeps the first problem, this specific message wins over the
            // generic one below.
            if (!value.empty() && PathExists(value)) {
                Refuse(Format("%1 took '%2' for its value, so there is no %3 to %4; give %1 a value before %3",
                              {option, value, operand, name}));
            }
        }
        Refuse(Format("no %1 to %2", {operand, name}));
    }
    // Commands marked oneOperand refuse extra operands rather than ignoring them.
    if (command_.oneOperand && parsed_.operands.size() > 1) Refuse(Format("%1 takes one %2", {name, operand}));
    // The operands come back even after a refusal, so callers must check Failed before using them,
    // for instance before taking front().
    return parsed_.operands;
}

std::string CommandArguments::Text(const std::string& name, const std::string& fallback) const {
    const std::string* value = Value(name);
    return value ? *value : fallback;
}

std::optional<std::int32_t> CommandArguments::Volume() const {
    // The default goes through the same VolumePercentOf parse as given text, so a missing --volume
    // and "--volume 100" cannot differ.
    return VolumePercentOf(Text("--volume", std::to_string(kDefaultVolume)));
}

std::optional<std::string> CommandArguments::Output() {
    const std::string* shortName = Value("-o");
    const std::string* longName = Value("--output");
    // Naming the output both ways is refused, yet -o is still returned so reading can go on until
    // Failed is checked.
    if (shortName && longName) Refuse(Translated(kOutputNamedTwice.data()));
    if (shortName) return *shortName;
    if (longName) return *longName;
    return std::nullopt;
}

int CommandArguments::Unit(int fallback) { return Choice("--unit", kFrameRates, fallback); }

int CommandArguments::Channels() { return Choice("--channels", msx::kChannelCounts, msx::kDefaultChannelCount); }

ConversionOptions CommandArguments::PlayOptions(bool recording) {
    ConversionOptions options;
    options.framesPerSecond = Unit(kFrameRateOfTheFile);
    // A recording may use up to the chip's channels and defaults to all of them. An analysis file
    // is capped and defaulted separately.
    const int most = recording ? msx::kChipChannels : msx::kMostAnalysisChannels;
    options.channelCount = WholeNumber("--channels", 1, most, recording ? most : msx::kDefaultAnalysisChannels);
    if (!recording)
        Require(!Flag("--fm-only"), Translated("--fm-only is for a recording; other files play on the FM alone"));
    // --player-rate is refused on every path that reads these play options.
    Require(!Given("--player-rate"), Translated("--player-rate is for --pcm"));
    return options;
}

void CommandArguments::RefusePlayOptions() {
    // Each option given gets its own Require call, but only the first problem survives.
    for (const char* option : {"--channels", "--unit", "--volume"}) {
        Require(!Given(option), Format("%1 is for an analysis file; a program text plays as it is written", {option}));
    }
}

int CommandArguments::Choice(const std::string& name, std::span<const int> choices, int fallback) {
    const std::string* value = Value(name);
    if (!value) return fallback;
    for (const int choice : choices) {
        if (*value == std::to_string(choice)) return choice;
    }
    std::vector<std::string> texts;
    for (const int choice : choices) texts.push_back(std::to_string(choice));
    Refuse(Format("%1 must be %2, not '%3'", {name, ChoicesText(texts), *value}));
    // After a refusal the fallback keeps the caller going until it checks Failed.
    return fallback;
}

std::string CommandArguments::Word(const std::string& name, const std::vector<std::string>& words,
                                   const std::string& fallback) {
    const std::string* value = Value(name);
    if (!value) return fallback;
    // The match is exact: the case and any surrounding spaces must agree.
    if (std::ranges::find(words, *value) != words.end()) return *value;
    Refuse(Format("%1 must be %2, not '%3'", {name, ChoicesText(words), *value}));
    return fallback;
}

int CommandArguments::WholeNumber(const std::string& name, int lowest, int highest, int fallback) {
    const std::string* value = Value(name);
    if (!value) return fallback;
    int number = 0;
    const char* end = value->data() + value->size();
    const auto result = std::from_chars(value->data(), end, number);
    // Plain digits, no more of them than the highest has: "0192000" is refused and "044100"
    // taken, as --rate has always been read.
    const bool plainDigits = !value->empty() && value->find_first_not_of("0123456789") == std::string::npos &&
                             value->size() <= std::to_string(highest).size();
    // result.ec catches overflow, and ptr == end rejects trailing text left unparsed.
    if (plainDigits && result.ec == std::errc() && result.ptr == end && number >= lowest && number <= highest) {
        return number;
    }
    Refuse(Format("%1 must be a whole number from %2 to %3, not '%4'",
                  {name, std::to_string(lowest), std::to_string(highest), *value}));
    return fallback;
}

msx::FreeMemory CommandArguments::Memory() {
    // Without --memory, a default-constructed FreeMemory is returned.
    if (Value("--memory") == nullptr) return {};
    // No more than the Z80 can address.
    return {WholeNumber("--memory", 1, 65535, 0), msx::kGivenMemory};
}

std::optional<double> CommandArguments::Number(const std::string& name) {
    const std::string* value = Value(name);
    if (!value) return std::nullopt;
    double number = 0.0;
    const char* end = value->data() + value->size();
    const auto result = std::from_chars(value->data(), end, number);
    // from_chars for double accepts "inf" and "nan", so isfinite keeps them out.
    if (result.ec == std::errc() && result.ptr == end && std::isfinite(number)) return number;
    Refuse(Format("%1 needs a number, not '%2'", {name, *value}));
    return std::nullopt;
}

void CommandArguments::Require(bool holds, const std::string& problem) {
    if (!holds) Refuse(problem);
}

void CommandArguments::RequirePart(double startSeconds, const std::optional<double>& durationSeconds) {
    const std::string problem = PartBoundsProblem(startSeconds, durationSeconds);
    // An empty problem from PartBoundsProblem means the start and duration are accepted.
    Require(problem.empty(), problem);
}

int CommandArguments::UsageError() const { return cli::UsageError(problem_, command_.usage); }

const std::string* CommandArguments::Value(const std::string& name) const {
    const auto found = parsed_.values.find(name);
    // The pointer refers into parsed_.values and stays valid only while that map is unchanged.
    return found == parsed_.values.end() ? nullptr : &found->second;
}

void CommandArguments::Refuse(std::string problem) {
    // Later problems are dropped, so the order in which a run reads its options decides which one
    // the user sees.
    if (problem_.empty()) problem_ = std::move(problem);
}

}  // namespace varnolt::cli
