#include "inputfiles.h"

#include <cstdio>
#include <cstring>
#include <string_view>

#include "commandline.h"
#include "filekind.h"
#include "files.h"
#include "language.h"

namespace varnolt::cli {

bool ReportWrongKindOfFile(const std::string& file) {
    const FileKindFound found = KindOfFile(file);
    const std::string word = ShellWord(file);
    std::string line;
    switch (found.kind) {
        case FileKind::Text: return false;
        case FileKind::AnalysisFile:
            line = Format("%1 is an analysis file: varnolt convert %2 makes its program", {file, word});
            break;
        case FileKind::Recording:
            line = Format("%1 is a recording (%2): varnolt analyse %3 makes its analysis file",
                          {file, found.format, word});
            break;
        case FileKind::BinaryData: line = Format("%1 is binary data, not a program text", {file}); break;
    }
    std::fprintf(stderr, "%s\n", line.c_str());
    std::fflush(stderr);
    return true;
}

std::optional<std::string> ProgramToPlay(const std::string& input, const std::string& output,
                                         const char* replacesTheProgram) {
    if (IsSameFile(input, output)) {
        PrintFailure(output, Translated(replacesTheProgram));
        return std::nullopt;
    }
    if (ReportWrongKindOfFile(input)) return std::nullopt;
    // Far beyond the largest program the converter writes (under 1 MB).
    constexpr std::size_t kLargestProgram = 64 << 20;
    std::string text;
    std::string problem;
    const FileReadResult read = ReadRegularFile(input, kLargestProgram, [&](std::string_view piece) { text += piece; });
    switch (read.problem) {
        case FileReadProblem::None: return text;
        case FileReadProblem::CannotOpen: problem = Format("cannot open: %1", {std::strerror(read.error)}); break;
        case FileReadProblem::CannotRead: problem = Format("cannot read: %1", {std::strerror(read.error)}); break;
        case FileReadProblem::NotRegular: problem = Translated("not a regular file"); break;
        case FileReadProblem::TooLarge: problem = Translated("too large for a program text"); break;
        case FileReadProblem::Shrank: problem = Translated("the file shrank while it was read"); break;
    }
    PrintFailure(input, problem);
    return std::nullopt;
}

void PrintUnplayable(const std::string& input, const std::vector<std::string>& problems) {
    constexpr std::size_t kProblemsShown = 20;
    for (std::size_t i = 0; i < problems.size() && i < kProblemsShown; ++i) PrintFailure(input, problems[i]);
    if (problems.size() > kProblemsShown) {
        PrintFailure(input, Format("and %1 more", {std::to_string(problems.size() - kProblemsShown)}));
    }
    PrintFailure(input, Translated("cannot be played; nothing written"));
}

}  // namespace varnolt::cli
