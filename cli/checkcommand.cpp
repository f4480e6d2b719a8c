#include "checkcommand.h"

#include <cstdio>
#include <vector>

#include "commandarguments.h"
#include "commandline.h"
#include "inputfiles.h"
#include "language.h"
#include "programcheck.h"

namespace varnolt::cli {

namespace {

// Checks one file; true when it is clean.
bool CheckFile(const std::string& file, const msx::FreeMemory& memory) {
    if (ReportWrongKindOfFile(file)) return false;
    const msx::ProgramFileCheck check = msx::CheckProgramFile(file, memory);
    if (!check.problem.empty()) {
        std::fprintf(stderr, "%s\n", Format("%1: cannot check: %2", {file, check.problem}).c_str());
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

int RunCheckCommand(CommandArguments& arguments) {
    const msx::FreeMemory memory = arguments.Memory();
    const std::vector<std::string>& files = arguments.Operands();
    if (arguments.Failed()) return arguments.UsageError();

    bool allClean = true;
    for (const std::string& file : files) allClean = CheckFile(file, memory) && allClean;
    // Findings a script never got leave nothing clean.
    return StdoutIsIntact() && allClean ? kExitSuccess : kExitFailed;
}

}  // namespace varnolt::cli
