// The option preamble in process: ParseArguments, the readers of CommandArguments, and
// the one usage error each command prints when several arguments are wrong.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "analysecommand.h"
#include "commandarguments.h"
#include "commandline.h"
#include "commands.h"
#include "convertcommand.h"
#include "fixtures.h"
#include "previewcommand.h"

namespace varnolt::cli {
namespace {

using varnolt::testing::ScratchFolder;
using varnolt::testing::WriteFile;

// What the calls of run wrote to stderr (fd 2, where the usage errors go).
std::string StderrOf(const std::function<void()>& run) {
    // A temporary file collects what run writes; nothing has to read it while run is going, and it
    // is read back only after fd 2 is restored.
    std::FILE* file = std::tmpfile();
    // Flushing before the swap keeps any text still buffered in stderr from being written into the
    // capture file.
    std::fflush(stderr);
    // A copy of the current fd 2 is kept so it can be put back. After dup2, every write to fd 2
    // lands in the temporary file, whether it goes through stdio, iostreams or write.
    const int saved = ::dup(STDERR_FILENO);
    ::dup2(::fileno(file), STDERR_FILENO);
    // run executes with fd 2 redirected, so its usage errors are captured and not shown.
    run();
    // A second flush pushes whatever run left in stdio's buffer into the file before fd 2 points
    // back at the saved descriptor.
    std::fflush(stderr);
    ::dup2(saved, STDERR_FILENO);
    ::close(saved);
    // The stream and fd 2 shared one open file, so its position stands at the end of what was
    // written.
    std::string text;
    // Rewinding is needed before reading, or fgetc would meet EOF at once and the result would be
    // empty.
    std::rewind(file);
    // The file is read one character at a time up to EOF, so any bytes, including newlines and
    // UTF-8 sequences, are kept exactly.
    for (int c = std::fgetc(file); c != EOF; c = std::fgetc(file)) text += static_cast<char>(c);
    // Closing a tmpfile stream also removes the file.
    std::fclose(file);
    return text;
}

// argv as main gets it: the program, the command, then arguments.
class Argv {
public:
    // argv[0] is "varnolt" and the given arguments follow it. Pointers are taken only after every
    // string is in place, because an insert into strings_ could move the strings and their
    // short-string buffers.
    explicit Argv(const std::vector<std::string>& arguments) : strings_{"varnolt"} {
        // With {"plot", "a"} this gives strings_ of "varnolt", "plot", "a".
        strings_.insert(strings_.end(), arguments.begin(), arguments.end());
        // Each pointer aims at the character buffer of one string in strings_.
        for (std::string& text : strings_) pointers_.push_back(text.data());
        // The trailing null matches argv[argc] == nullptr, as main receives it.
        pointers_.push_back(nullptr);
    }
    // The count leaves out the trailing null, like argc: {"plot", "a"} gives 3.
    int Count() const { return static_cast<int>(strings_.size()); }
    // The pointers stay valid only while this Argv lives and strings_ is left unchanged.
    char** Pointers() { return pointers_.data(); }

private:
    // Owns the text that the entries of pointers_ point into.
    std::vector<std::string> strings_;
    // Holds one entry per string, plus the null at the end.
    std::vector<char*> pointers_;
};

// Looks a command up in the program's table by name.
const Command& Named(std::string_view name) {
    const Command* command = FindCommand(name);
    // A name that is not in the table is recorded as a test failure that names it.
    EXPECT_NE(command, nullptr) << name;
    return *command;
}

// The problem the readers found first, as the usage error states it; empty when none.
std::string ProblemOf(const CommandArguments& arguments) {
    // A reader that found nothing never has UsageError called, so an empty string stands for "no
    // problem".
    if (!arguments.Failed()) return {};
    // UsageError prints to stderr and must return kExitUsage; only what it printed is kept.
    const std::string err = StderrOf([&] { EXPECT_EQ(arguments.UsageError(), kExitUsage); });
    const std::string prefix = "varnolt: ";
    // rfind(prefix, 0) returns 0 only when err begins with "varnolt: ".
    EXPECT_EQ(err.rfind(prefix, 0), 0u) << err;
    // Only the first line after the prefix is kept; the command's usage text follows it. For
    // "varnolt: no FILE to plot\n..." this gives "no FILE to plot". With no newline at all, npos
    // minus the prefix length is still huge, so substr takes the rest.
    return err.substr(prefix.size(), err.find('\n') - prefix.size());
}

// Builds arguments for plot with exactly one operand, so the "plot takes one FILE" check passes
// and only the option under test can add a problem.
CommandArguments WithOptions(const std::map<std::string, std::string>& values) {
    // values holds only what the caller passes; no other option counts as given.
    ParsedArguments parsed;
    parsed.values = values;
    parsed.operands = {"x.dat"};
    return {Named("plot"), parsed};
}

// ---- ParseArguments ----

constexpr std::string_view kOptions[] = {"--unit", "-o", "--output"};
// --force is the only flag. It lands in flags, never in values, and it refuses "=value".
constexpr std::string_view kFlags[] = {"--force"};

// One row of ParseArguments input with the result it should give. problem and flags default to
// empty, so most rows list only three or four fields.
struct ParseCase {
    std::vector<std::string> arguments;  // after the command's name
    // Keys are option names exactly as typed; -o and --output are separate keys.
    std::map<std::string, std::string> values;
    std::vector<std::string> operands;
    bool help = false;
    // The expected message; an empty one means the parse must succeed.
    std::string problem = {};
    std::set<std::string> flags = {};
};

// The table covers separate and joined values, repeated options, the "--" end marker, help,
// unknown options, missing values and flags.
TEST(ParseArguments, SplitsOptionsFromOperands) {
    const ParseCase cases[] = {
        {{"--unit", "30", "a"}, {{"--unit", "30"}}, {"a"}},
        {{"--unit=30", "a"}, {{"--unit", "30"}}, {"a"}},
        {{"--unit=", "a"}, {{"--unit", ""}}, {"a"}},
        {{"--unit=a=b"}, {{"--unit", "a=b"}}, {}},
        {{"-o", "x", "a"}, {{"-o", "x"}}, {"a"}},
        {{"a", "--unit", "15", "b"}, {{"--unit", "15"}}, {"a", "b"}},
        // The last of an option given twice counts; -o and --output stay apart.
        {{"--unit", "15", "--unit", "60", "-o", "x", "--output", "y"},
         {{"--unit", "60"}, {"-o", "x"}, {"--output", "y"}},
         {}},
        // An option's value is never read as an option, even when it looks like one.
        {{"--unit", "-h", "-o", "--", "a"}, {{"--unit", "-h"}, {"-o", "--"}}, {"a"}},
        {{"--unit", "-5"}, {{"--unit", "-5"}}, {}},
        {{"--", "--unit", "-h", "--bogus", "--", "a"}, {}, {"--unit", "-h", "--bogus", "--", "a"}},
        {{"-", "", "a"}, {}, {"-", "", "a"}},
        {{"-h"}, {}, {}, true},
        {{"--help"}, {}, {}, true},
        {{"a", "-h", "--bogus"}, {}, {"a"}, true},
        {{"--unit", "30", "--help", "--unit"}, {{"--unit", "30"}}, {}, true},
        {{"--bogus", "--help"}, {}, {}, false, "unknown option '--bogus'"},
        {{"--bogus=1"}, {}, {}, false, "unknown option '--bogus=1'"},
        {{"--help=1"}, {}, {}, false, "unknown option '--help=1'"},
        {{"-x"}, {}, {}, false, "unknown option '-x'"},
        {{"---unit", "1"}, {}, {}, false, "unknown option '---unit'"},
        // Only a long name takes "=value", and a short one no value in the same word.
        {{"-o=x"}, {}, {}, false, "unknown option '-o=x'"},
        {{"-ox"}, {}, {}, false, "unknown option '-ox'"},
        {{"--=x"}, {}, {}, false, "unknown option '--=x'"},
        {{"--UNIT", "30"}, {}, {}, false, "unknown option '--UNIT'"},
        {{"a", "--unit"}, {}, {"a"}, false, "option '--unit' needs a value"},
        {{"-o"}, {}, {}, false, "option '-o' needs a value"},
        // A flag takes no value, and is no value itself where an option wants one.
        {{"--force", "a"}, {}, {"a"}, false, "", {"--force"}},
        {{"a", "--force", "--unit", "30", "--force"}, {{"--unit", "30"}}, {"a"}, false, "", {"--force"}},
        {{"--unit", "--force", "a"}, {{"--unit", "--force"}}, {"a"}},
        {{"--", "--force"}, {}, {"--force"}},
        {{"--force=1", "a"}, {}, {}, false, "option '--force' takes no value"},
        {{"--force=", "a"}, {}, {}, false, "option '--force' takes no value"},
        {{"-f"}, {}, {}, false, "unknown option '-f'"},
    };
    // Every row is parsed on its own from a fresh Argv.
    for (const ParseCase& c : cases) {
        std::string shown;
        // Each argument is shown in brackets, so empty arguments and arguments with spaces are
        // visible in the failure trace.
        for (const std::string& argument : c.arguments) shown += "[" + argument + "]";
        SCOPED_TRACE(shown);
        // The command name sits at argv[1], so the 2 passed below is the index of the first
        // argument after it.
        std::vector<std::string> arguments = {"convert"};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        Argv argv(arguments);
        // The option and flag lists come from this test and not from convert's own lists, so the
        // rows depend only on kOptions and kFlags.
        const ParsedArguments parsed = ParseArguments(argv.Count(), argv.Pointers(), 2, kOptions, kFlags);
        EXPECT_EQ(parsed.problem, c.problem);
        EXPECT_EQ(parsed.helpRequested, c.help);
        // What was read before help or a problem stopped the reading is left unused.
        if (!c.help && c.problem.empty()) {
            // These three comparisons hold only for rows that parsed through to the end.
            EXPECT_EQ(parsed.values, c.values);
            EXPECT_EQ(parsed.operands, c.operands);
            EXPECT_EQ(parsed.flags, c.flags);
        }
    }
}

// ---- the readers ----

struct ChoiceCase {
    std::optional<std::string> value;  // not given when empty
    // Compared only when no problem is expected; refused rows give 0 as a placeholder.
    int expected;
    // Empty means the value must be accepted.
    std::string problem;
};

// For each case, the option is set to the case's value or left out, read is called once, and the
// first recorded problem is compared with the case's message.
void ExpectChoice(const std::string& name, const std::function<int(CommandArguments&)>& read,
                  const std::vector<ChoiceCase>& cases) {
    for (const ChoiceCase& c : cases) {
        // value_or shows an absent option as "(not given)", so an option given as empty shows as
        // "[]".
        SCOPED_TRACE(name + " [" + c.value.value_or("(not given)") + "]");
        // A fresh CommandArguments per case keeps a problem from one row out of the next.
        CommandArguments arguments = WithOptions(c.value ? std::map<std::string, std::string>{{name, *c.value}}
                                                         : std::map<std::string, std::string>{});
        // The reader has to run before ProblemOf, because the reader is what records the problem.
        const int value = read(arguments);
        // An accepted value must leave no problem at all, not just a different one.
        EXPECT_EQ(ProblemOf(arguments), c.problem);
        if (c.problem.empty()) {
            EXPECT_EQ(value, c.expected);
        }
    }
}

// The defaults are 30 for --unit and 4 for --channels when the option is absent. Only the exact
// decimal texts of the allowed values pass, so leading zeros, signs, spaces, decimals and hex are
// refused.
TEST(CommandArguments, UnitAndChannelsTakeOnlyTheirChoicesWrittenPlainly) {
    // The refused text follows this prefix in single quotes, exactly as given, spaces included.
    const std::string units = "--unit must be 15, 20, 30 or 60, not ";
    ExpectChoice("--unit", [](CommandArguments& arguments) { return arguments.Unit(); },
                 {
                     {std::nullopt, 30, ""},
                     {"15", 15, ""},
                     {"20", 20, ""},
                     {"30", 30, ""},
                     {"60", 60, ""},
                     {"25", 0, units + "'25'"},
                     {"0", 0, units + "'0'"},
                     {"030", 0, units + "'030'"},
                     {"+30", 0, units + "'+30'"},
                     {"-30", 0, units + "'-30'"},
                     {" 30", 0, units + "' 30'"},
                     {"30 ", 0, units + "'30 '"},
                     {"30.0", 0, units + "'30.0'"},
                     {"0x1e", 0, units + "'0x1e'"},
                     {"", 0, units + "''"},
                 });
    // Channels uses the same message shape as Unit, with its own three choices.
    const std::string channels = "--channels must be 3, 4 or 5, not ";
    ExpectChoice("--channels", [](CommandArguments& arguments) { return arguments.Channels(); },
                 {
                     {std::nullopt, 4, ""},
                     {"3", 3, ""},
                     {"4", 4, ""},
                     {"5", 5, ""},
                     {"2", 0, channels + "'2'"},
                     {"6", 0, channels + "'6'"},
                     {"04", 0, channels + "'04'"},
                     {"3x", 0, channels + "'3x'"},
                     {"", 0, channels + "''"},
                 });
}

// Covers the bounds themselves, leading zeros, numbers beyond int, and every non-digit form.
TEST(CommandArguments, WholeNumberTakesPlainDigitsWithinItsBounds) {
    // lowest and highest are passed straight to WholeNumber, so rows can use other bounds.
    struct Case {
        std::optional<std::string> value;
        int lowest, highest;
        int expected;  // -1: refused
    } cases[] = {
        {std::nullopt, 8000, 192000, 44100},
        {"8000", 8000, 192000, 8000},
        {"192000", 8000, 192000, 192000},
        {"44100", 8000, 192000, 44100},
        {"7999", 8000, 192000, -1},
        {"192001", 8000, 192000, -1},
        // Leading zeros pass while the text is no longer than the highest written out.
        {"044100", 8000, 192000, 44100},
        {"0192000", 8000, 192000, -1},
        {"000000008000", 8000, 192000, -1},
        // Beyond int: refused, not wrapped (2^32 + 8000 would wrap to 8000).
        {"4294975296", 8000, 192000, -1},
        {"99999999999999999999999999999999", 8000, 192000, -1},
        {"-8000", 8000, 192000, -1},
        {"+8000", 8000, 192000, -1},
        {" 8000", 8000, 192000, -1},
        {"8000 ", 8000, 192000, -1},
        {"8 000", 8000, 192000, -1},
        {"8e3", 8000, 192000, -1},
        {"8000.0", 8000, 192000, -1},
        {"0x1f40", 8000, 192000, -1},
        {"", 8000, 192000, -1},
        {"0", 0, 9, 0},
        {"9", 0, 9, 9},
        {"00", 0, 9, -1},
        {"10", 0, 9, -1},
        {"-0", 0, 9, -1},
    };
    // The trace shows the text and the bounds, for example "[7999] in 8000..192000".
    for (const Case& c : cases) {
        SCOPED_TRACE("[" + c.value.value_or("(not given)") + "] in " + std::to_string(c.lowest) + ".." +
                     std::to_string(c.highest));
        CommandArguments arguments = WithOptions(c.value ? std::map<std::string, std::string>{{"--rate", *c.value}}
                                                         : std::map<std::string, std::string>{});
        // The last argument, 44100, is what WholeNumber returns when --rate is absent. Worked
        // length rule: "000000008000" has 12 characters against the 6 of "192000", so it is
        // refused, while "044100" has 6 and passes.
        const int number = arguments.WholeNumber("--rate", c.lowest, c.highest, 44100);
        // -1 marks a refused row, and every such row gives a value, so *c.value is set for the
        // message.
        if (c.expected < 0) {
            // The message carries both bounds and the text exactly as given.
            EXPECT_EQ(ProblemOf(arguments), "--rate must be a whole number from " + std::to_string(c.lowest) + " to " +
                                                std::to_string(c.highest) + ", not '" + *c.value + "'");
        } else {
            EXPECT_EQ(ProblemOf(arguments), "");
            EXPECT_EQ(number, c.expected);
        }
    }
}

// Only finite decimals in plain or exponent form pass. An absent option gives nullopt with no
// problem.
TEST(CommandArguments, NumberTakesFiniteDecimalsOnly) {
    struct Case {
        std::optional<std::string> value;
        std::optional<double> expected;  // nullopt with a value: refused
    } cases[] = {
        {std::nullopt, std::nullopt},
        {"1e3", 1000.0},
        {"1E3", 1000.0},
        {"2.5", 2.5},
        {".5", 0.5},
        {"5.", 5.0},
        {"-1.5", -1.5},
        {"-0", -0.0},
        {"1e-3", 0.001},
        {"99999999999999999999999", 1e23},
        {"nan", std::nullopt},
        {"NaN", std::nullopt},
        {"inf", std::nullopt},
        {"-inf", std::nullopt},
        {"INFINITY", std::nullopt},
        {"1e400", std::nullopt},
        {"", std::nullopt},
        {"1x", std::nullopt},
        {"1e", std::nullopt},
        {"1,5", std::nullopt},
        {"+1", std::nullopt},
        {" 1", std::nullopt},
        {"1 ", std::nullopt},
        {"0x10", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("[" + c.value.value_or("(not given)") + "]");
        CommandArguments arguments = WithOptions(c.value ? std::map<std::string, std::string>{{"--start", *c.value}}
                                                         : std::map<std::string, std::string>{});
        // Number returns nullopt both when the option is absent and when it is refused; only the
        // recorded problem tells the two apart.
        const std::optional<double> number = arguments.Number("--start");
        // A row counts as refused when a value is given but no number is expected.
        const bool refused = c.value && !c.expected;
        EXPECT_EQ(ProblemOf(arguments), refused ? "--start needs a number, not '" + *c.value + "'" : "");
        // ASSERT stops the row here, so *c.expected is never read when one side has no value.
        ASSERT_EQ(number.has_value(), c.expected.has_value());
        if (number) {
            // "99999999999999999999999" is expected to equal 1e23 as a double.
            EXPECT_EQ(*number, *c.expected);
            // -0.0 == 0.0 is true, so the sign is compared on its own; this is how the "-0" row
            // checks that the minus is kept.
            EXPECT_EQ(std::signbit(*number), std::signbit(*c.expected));
        }
    }
}

// -o and --output are two keys for one setting. Giving both is a problem even when they name the
// same path.
TEST(CommandArguments, OutputIsGivenOnceUnderEitherName) {
    struct Case {
        std::map<std::string, std::string> values;
        std::optional<std::string> expected;
        std::string problem;
    } cases[] = {
        {{}, std::nullopt, ""},
        {{{"-o", "a.svg"}}, "a.svg", ""},
        {{{"--output", "b.svg"}}, "b.svg", ""},
        {{{"-o", ""}}, "", ""},
        {{{"-o", "a.svg"}, {"--output", "b.svg"}}, "a.svg", std::string(kOutputNamedTwice)},
        {{{"-o", "a.svg"}, {"--output", "a.svg"}}, "a.svg", std::string(kOutputNamedTwice)},
    };
    // Output is read first, and then the problem it left is checked.
    for (const Case& c : cases) {
        // The trace shows only how many names were given.
        SCOPED_TRACE(c.values.size());
        CommandArguments arguments = WithOptions(c.values);
        // With both names given, Output still returns the -o value, as the rows expect "a.svg". A
        // value given as empty comes back as "", not as nullopt.
        EXPECT_EQ(arguments.Output(), c.expected);
        EXPECT_EQ(ProblemOf(arguments), c.problem);
    }
    // Pins the exact text of the shared message constant.
    EXPECT_EQ(kOutputNamedTwice, "give the output once, with -o or --output");
}

// convert and check take one or more operands, while analyse, preview and plot take exactly one.
// analyse names its operand INPUT and the others FILE.
TEST(CommandArguments, OperandsComeInTheNumberTheCommandTakes) {
    struct Case {
        std::string command;
        std::vector<std::string> operands;
        std::string problem;
    } cases[] = {
        {"convert", {}, "no FILE to convert"},
        {"convert", {"a.dat"}, ""},
        {"convert", {"a.dat", "b.dat", "c.dat"}, ""},
        {"check", {}, "no FILE to check"},
        {"check", {"a.txt", "b.txt"}, ""},
        {"analyse", {}, "no INPUT to analyse"},
        {"analyse", {"a.wav"}, ""},
        {"analyse", {"a.wav", "b.wav"}, "analyse takes one INPUT"},
        {"preview", {}, "no FILE to preview"},
        {"preview", {"-"}, ""},
        {"preview", {"a.txt", "b.txt"}, "preview takes one FILE"},
        {"plot", {}, "no FILE to plot"},
        {"plot", {""}, ""},
        {"plot", {"a.dat", "b.dat", "c.dat"}, "plot takes one FILE"},
    };
    // Operand counting is checked apart from any option.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command + " with " + std::to_string(c.operands.size()));
        // No option values are set, so only the operand count can fail.
        ParsedArguments parsed;
        parsed.operands = c.operands;
        CommandArguments arguments(Named(c.command), parsed);
        // Operands returns the operands as given even when it records a problem about their
        // number.
        EXPECT_EQ(arguments.Operands(), c.operands);
        // "-" and "" count as operands like any other text.
        EXPECT_EQ(ProblemOf(arguments), c.problem);
    }
}

// Once a problem is recorded, later readers and checks leave it in place.
TEST(CommandArguments, TheFirstProblemFoundIsTheOneReported) {
    ParsedArguments parsed;
    // Both values are wrong, and there are no operands, so Unit, Channels and Operands would each
    // find a problem.
    parsed.values = {{"--unit", "25"}, {"--channels", "9"}};
    CommandArguments arguments(Named("plot"), parsed);
    // Require(false, text) records text as a problem, and here it comes first.
    arguments.Require(false, "first");
    arguments.Unit();
    arguments.Channels();
    arguments.Operands();
    arguments.Require(false, "last");
    // Only "first" comes out, although four later problems were found.
    EXPECT_EQ(ProblemOf(arguments), "first");
    // A check that holds finds nothing.
    CommandArguments clean = WithOptions({});
    // A passing Require leaves Failed false.
    clean.Require(true, "never");
    EXPECT_FALSE(clean.Failed());
}

// ---- the usage error each command prints ----

// The command's preamble and its own run (analyse and preview: linked here, though the
// table of this program leaves their run to the companion).
int RunInProcess(const std::vector<std::string>& arguments) {
    // Named returns a reference into the table; the copy lets run be replaced without changing the
    // table.
    Command command = Named(arguments.front());
    // These two runs are set only on the copy, so only this call uses them.
    if (command.name == "analyse") command.run = RunAnalyseCommand;
    if (command.name == "preview") command.run = RunPreviewCommand;
    Argv argv(arguments);
    // Gets argc and argv as main would, with the command name at argv[1].
    return RunCommand(command, argv.Count(), argv.Pointers());
}

// A refused program's report puts warnings first and the reason for the refusal last, under
// "written, but".
TEST(ConvertCommand, ARefusedProgramShowsTenFindingsAndTheReasonLast) {
    std::vector<msx::ProgramFinding> findings;
    // Twelve findings: one becomes the reason, and eleven are left to warn about.
    findings.reserve(12);
    for (int k = 0; k < 12; ++k) findings.push_back({k + 4, 1000 + 10 * k, "finding " + std::to_string(k)});
    // With lineTooLong set on finding 3 among others, finding 0 stays the reason and the outcome
    // says "play".
    findings[3].lineTooLong = true;
    EXPECT_EQ(StderrOf([&] { ReportRefusedProgram(findings, "a.dat", "a.txt"); }),
              "a.dat: warning: line 1010: finding 1\na.dat: warning: line 1020: finding 2\n"
              "a.dat: warning: line 1030: finding 3\na.dat: warning: line 1040: finding 4\n"
              "a.dat: warning: line 1050: finding 5\na.dat: warning: line 1060: finding 6\n"
              "a.dat: warning: line 1070: finding 7\na.dat: warning: line 1080: finding 8\n"
              "a.dat: warning: line 1090: finding 9\na.dat: warning: line 1100: finding 10\n"
              "a.dat: warning: \u2026 and 1 more\n"
              "a.dat \u2192 a.txt: written, but an MSX will not play it: line 1000: finding 0\n");
    // The memory, wherever it stands, is the reason; a line LOAD would cut also stops LOAD.
    findings[7].outOfMemory = true;
    // With outOfMemory set on finding 7, it becomes the reason and the outcome says "load".
    // Finding 0 moves into the warnings.
    const std::string memory = StderrOf([&] { ReportRefusedProgram(findings, "a.dat", "a.txt"); });
    // Finding 0 now appears as an ordinary warning.
    EXPECT_NE(memory.find("a.dat: warning: line 1000: finding 0\n"), std::string::npos) << memory;
    // find equals rfind only when "finding 7\n" appears at most once, so the reason is not also
    // listed as a warning. The next check shows it does appear.
    EXPECT_EQ(memory.find("finding 7\n"), memory.rfind("finding 7\n"));
    // The count of unshown findings comes right before the outcome line.
    EXPECT_NE(
        memory.find("a.dat: warning: \u2026 and 1 more\na.dat \u2192 a.txt: written, but an MSX will not load it: "
                    "line 1070: finding 7\n"),
        std::string::npos)
        << memory;
    // A line LOAD would cut, alone: nothing before the outcome line.
    EXPECT_EQ(StderrOf([&] { ReportRefusedProgram({findings[3]}, "a.dat", "a.txt"); }),
              "a.dat \u2192 a.txt: written, but an MSX will not load it: line 1030: finding 3\n");
}

// Each row has several wrong arguments; the problem is the one the command prints today.
TEST(CommandUsageErrors, OfSeveralWrongArgumentsTheCommandTellsTheFirstItReads) {
    // x.dat exists here. The rows that pass its full path as an option's value get the longer
    // "took '…' for its value" message, while "--volume 150" gets plain "no FILE".
    ScratchFolder folder;
    WriteFile(folder / "x.dat", "");
    const std::string inFolder = folder / "x.dat";
    // The --unit message most rows expect, with the refused text '25'.
    const std::string units = "--unit must be 15, 20, 30 or 60, not '25'";
    // Copied to a std::string so it can sit in the Case rows.
    const std::string outputTwice(kOutputNamedTwice);
    const struct Case {
        std::vector<std::string> arguments;
        std::string problem;
    } cases[] = {
        // The parser stops first, at the first option it does not know.
        {{"convert", "--unit", "25", "--bogus"}, "unknown option '--bogus'"},
        {{"convert", "--bogus", "--speed", "x.dat"}, "unknown option '--bogus'"},
        {{"convert", "--unit", "25", "x.dat", "--volume"}, "option '--volume' needs a value"},
        {{"convert", "-o", "a", "x.dat"}, "unknown option '-o'"},
        {{"check", "--unit", "30"}, "unknown option '--unit'"},
        {{"check"}, "no FILE to check"},
        // convert and plot: unit, channels, operands, output.
        {{"convert", "--channels", "6", "--unit", "25"}, units},
        {{"convert", "--channels", "6"}, "--channels must be 3, 4 or 5, not '6'"},
        {{"convert"}, "no FILE to convert"},
        // The file taken for an option's value, as in "convert --volume hello.dat".
        {{"convert", "--volume", inFolder},
         "--volume took '" + inFolder +
             "' for its value, so there is no FILE to convert; give --volume a value before FILE"},
        {{"convert", "--volume", "150"}, "no FILE to convert"},
        {{"plot", "-o", inFolder},
         "-o took '" + inFolder + "' for its value, so there is no FILE to plot; give -o a value before FILE"},
        {{"convert", "--channels", "6", "--memory", "0", "x.dat"}, "--channels must be 3, 4 or 5, not '6'"},
        {{"convert", "--memory", "70000"}, "--memory must be a whole number from 1 to 65535, not '70000'"},
        {{"check", "--memory", "-1"}, "--memory must be a whole number from 1 to 65535, not '-1'"},
        {{"plot", "-o", "a", "--output", "b", "--channels", "9", "--unit", "25", "a.dat", "b.dat"}, units},
        {{"plot", "-o", "a", "--output", "b", "--channels", "9", "a.dat", "b.dat"},
         "--channels must be 3, 4 or 5, not '9'"},
        {{"plot", "-o", "a", "--output", "b", "a.dat", "b.dat"}, "plot takes one FILE"},
        {{"plot", "-o", "a", "--output", "b"}, "no FILE to plot"},
        {{"plot", "-o", "a", "--output", "b", "a.dat"}, outputTwice},
        {{"plot", "--unit", "25", "-o", inFolder, inFolder}, units},
        // plot's part: after the channels, by name, before the operands; the ranges last.
        {{"plot", "--channels", "9", "--start", "w", "--duration", "x"}, "--channels must be 3, 4 or 5, not '9'"},
        {{"plot", "--start", "w", "--duration", "x"}, "--duration needs a number, not 'x'"},
        {{"plot", "--start", "w", "--duration", "0"}, "--start needs a number, not 'w'"},
        {{"plot", "--start", "-1", "--duration", "0"}, "no FILE to plot"},
        {{"plot", "--start", "-1", "--duration", "0", "-o", "a", "--output", "b", "a.dat"}, outputTwice},
        {{"plot", "--start", "-1", "--duration", "0", "a.dat"}, "--start must be from 0 to 31536000 seconds"},
        {{"plot", "--duration", "0", "-o", inFolder, inFolder},
         "--duration must be more than 0 and at most 31536000 seconds"},
        {{"plot", "--duration", "31536000.5", "a.dat"}, "--duration must be more than 0 and at most 31536000 seconds"},
        // preview: operands, rate, output.
        {{"preview", "-o", "a", "--output", "b", "--rate", "1"}, "no FILE to preview"},
        {{"preview", "-o", "a", "--output", "b", "--rate", "1", "a.txt", "b.txt"}, "preview takes one FILE"},
        {{"preview", "-o", "a", "--output", "b", "--rate", "1", "a.txt"},
         "--rate must be a whole number from 8000 to 192000, not '1'"},
        {{"preview", "-o", "a", "--output", "b", "a.txt"}, outputTwice},
        // analyse: operands, output, the numbers by name, unit, then the numbers' ranges.
        {{"analyse", "-o", "a", "--output", "b", "--duration", "x"}, "no INPUT to analyse"},
        {{"analyse", "-o", "a", "--output", "b", "--duration", "x", "a.wav", "b.wav"}, "analyse takes one INPUT"},
        {{"analyse", "--duration", "x", "-o", "a", "--output", "b", "a.wav"}, outputTwice},
        {{"analyse", "--unit", "25", "--start", "w", "--min-freq", "z", "--max-freq", "y", "--duration", "x", "a.wav"},
         "--duration needs a number, not 'x'"},
        {{"analyse", "--unit", "25", "--start", "w", "--min-freq", "z", "--max-freq", "y", "a.wav"},
         "--max-freq needs a number, not 'y'"},
        {{"analyse", "--unit", "25", "--start", "w", "--min-freq", "z", "a.wav"}, "--min-freq needs a number, not 'z'"},
        {{"analyse", "--unit", "25", "--start", "w", "a.wav"}, "--start needs a number, not 'w'"},
        {{"analyse", "--unit", "25", "--start", "-1", "--duration", "0", "--max-freq", "20", "a.wav"}, units},
        {{"analyse", "--start", "-1", "--duration", "0", "--max-freq", "20", "a.wav"},
         "--min-freq and --max-freq must satisfy 0 <= min < max"},
        {{"analyse", "--start", "-1", "--duration", "0", "a.wav"}, "--start must be from 0 to 31536000 seconds"},
        {{"analyse", "--start", "3e14", "a.wav"}, "--start must be from 0 to 31536000 seconds"},
        {{"analyse", "--start", "31536000.5", "--duration", "1e300", "a.wav"},
         "--start must be from 0 to 31536000 seconds"},
        {{"analyse", "--duration", "0", "a.wav"}, "--duration must be more than 0 and at most 31536000 seconds"},
        {{"analyse", "--duration", "1e300", "a.wav"}, "--duration must be more than 0 and at most 31536000 seconds"},
    };
    // Each row runs the whole command in process, with its stderr captured.
    for (const Case& c : cases) {
        std::string shown;
        for (const std::string& argument : c.arguments) shown += "[" + argument + "]";
        SCOPED_TRACE(shown);
        // -1 is not kExitUsage, so the check below passes only if RunInProcess sets the status.
        int status = -1;
        const std::string err = StderrOf([&] { status = RunInProcess(c.arguments); });
        // Every row is a usage error, whatever problem it has.
        EXPECT_EQ(status, kExitUsage);
        // stderr must be exactly one prefixed problem line followed by the command's usage text,
        // so no second problem and no other output may appear.
        EXPECT_EQ(err, "varnolt: " + c.problem + "\n" + std::string(Named(c.arguments.front()).usage));
    }
}

}  // namespace
}  // namespace varnolt::cli
