#include "checkcommand.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "commandarguments.h"
#include "commandline.h"
#include "files.h"

namespace varnolt::cli {

namespace {

std::string SystemReason(const char* what, int error) { return std::string(what) + ": " + std::strerror(error); }

// Checks one file; true when it is clean.
bool CheckFile(const std::string& file) {
    const ProgramFileCheck check = CheckProgramFile(file);
    if (!check.problem.empty()) {
        std::fprintf(stderr, "%s: cannot check: %s\n", file.c_str(), check.problem.c_str());
        std::fflush(stderr);
        return false;
    }
    for (const msx::ProgramFinding& finding : check.findings) {
        // The line of the file first, for editors and grep; the BASIC line number in the text.
        const std::string text = finding.lineNumber < 0 ? finding.message : msx::FindingText(finding);
        std::printf("%s:%d: %s\n", file.c_str(), finding.physicalLine, text.c_str());
    }
    return check.findings.empty();
}

}  // namespace

ProgramFileCheck CheckProgramFile(const std::string& path) {
    ProgramFileCheck check;
    msx::ProgramTextChecker checker;
    const FileReadResult read =
        ReadRegularFile(path, kLargestCheckedProgram, [&](std::string_view piece) { checker.Add(piece); });
    switch (read.problem) {
        case FileReadProblem::CannotOpen: check.problem = SystemReason("cannot open it", read.error); break;
        case FileReadProblem::CannotRead: check.problem = SystemReason("cannot read it", read.error); break;
        case FileReadProblem::NotRegular: check.problem = "not a regular file"; break;
        case FileReadProblem::TooLarge:
            check.problem = "larger than " + std::to_string(kLargestCheckedProgram / (1024 * 1024)) +
                            " MiB, which no program text is";
            break;
        // A file that shrank while it was read is checked as far as it still reached.
        case FileReadProblem::Shrank:
        case FileReadProblem::None: check.findings = checker.Finish(); break;
    }
    return check;
}

int RunCheckCommand(CommandArguments& arguments) {
    const std::vector<std::string>& files = arguments.Operands();
    if (arguments.Failed()) return arguments.UsageError();

    bool allClean = true;
    for (const std::string& file : files) allClean = CheckFile(file) && allClean;
    // Findings a script never got leave nothing clean.
    return StdoutIsIntact() && allClean ? kExitSuccess : kExitFailed;
}

}  // namespace varnolt::cli
