#include "inputfiles.h"

#include <cstdio>
#include <string_view>

#include "commandline.h"
#include "filekind.h"
#include "files.h"
#include "language.h"
#include "programfile.h"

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
    std::string text;
    const std::string problem = msx::ReadProgramFile(input, [&](std::string_view piece) { text += piece; });
    if (problem.empty()) return text;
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
