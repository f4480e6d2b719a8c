#include "inputfiles.h"

#include <cstdio>
#include <string>
#include <string_view>

#include "commandline.h"
#include "filekind.h"
#include "files.h"
#include "language.h"
#include "programfile.h"

namespace varnolt::cli {

namespace {

// The line that names the command taking a recording or an analysis file.
std::string TakenByLine(const std::string& file, const FileKindFound& found) {
    const std::string word = ShellWord(file);
    if (found.kind == FileKind::AnalysisFile) {
        return Format("%1 is an analysis file: varnolt convert %2 makes its program", {file, word});
    }
    return Format("%1 is a recording (%2): varnolt analyse %3 makes its analysis file", {file, found.format, word});
}

void PrintLine(const std::string& line) {
    std::fprintf(stderr, "%s\n", line.c_str());
    std::fflush(stderr);
}

}  // namespace

bool ReportWrongKindOfFile(const std::string& file) {
    const FileKindFound found = KindOfFile(file);
    std::string line;
    switch (found.kind) {
        // What is no file is told by the reader; a picture is read as the text it is.
        case FileKind::NotRead:
        case FileKind::Empty:
        case FileKind::Text:
        case FileKind::Picture: return false;
        case FileKind::AnalysisFile:
        case FileKind::Recording: line = TakenByLine(file, found); break;
        case FileKind::VgmFile:
        case FileKind::CartridgeRom: line = Format("%1 is %2, not a program text", {file, KindName(found)}); break;
        case FileKind::BinaryData: line = Format("%1 is binary data, not a program text", {file}); break;
    }
    PrintLine(line);
    return true;
}

bool ReportNoAnalysisFile(const std::string& file) {
    const FileKindFound found = KindOfFile(file);
    if (found.kind == FileKind::Recording) {
        PrintLine(TakenByLine(file, found));
    } else if (found.kind == FileKind::Text) {
        PrintLine(Format("%1 is a program text: varnolt preview %2 plays it", {file, ShellWord(file)}));
    } else {
        return false;
    }
    return true;
}

bool ReportNoRecording(const std::string& file) {
    const FileKindFound found = KindOfFile(file);
    if (found.kind != FileKind::AnalysisFile) return false;
    PrintLine(TakenByLine(file, found));
    return true;
}

bool OutputMayBeWritten(const std::string& output, const FileKindFound& written, bool force) {
    if (force) return true;
    const FileKindFound found = KindOfFile(output);
    const bool sameKind = found.kind == written.kind && found.format == written.format;
    if (sameKind || found.kind == FileKind::NotRead || found.kind == FileKind::Empty) return true;
    PrintFailure(output, Format("not replaced: it is %1, not %2; give --force to replace it",
                                {KindName(found), KindName(written)}));
    return false;
}

std::optional<std::string> ProgramToPlay(const std::string& input, const OutputFile& output,
                                         const char* replacesTheProgram) {
    if (IsSameFile(input, output.path)) {
        PrintFailure(output.path, Translated(replacesTheProgram));
        return std::nullopt;
    }
    if (ReportWrongKindOfFile(input)) return std::nullopt;
    if (!OutputMayBeWritten(output.path, output.kind, output.force)) return std::nullopt;
    std::string text;
    const std::string problem = msx::ReadProgramFile(input, [&](std::string_view piece) { text += piece; });
    if (problem.empty()) return text;
    PrintFailure(input, problem);
    return std::nullopt;
}

std::optional<ConversionOptions> OptionsToPlay(const std::string& input, const OutputFile& output,
                                               const char* replacesTheInput, ConversionOptions options,
                                               std::optional<std::int32_t> volume) {
    if (IsSameFile(input, output.path)) {
        PrintFailure(output.path, Translated(replacesTheInput));
        return std::nullopt;
    }
    if (!OutputMayBeWritten(output.path, output.kind, output.force)) return std::nullopt;
    if (!volume) {
        PrintOutcome({OutcomeKind::VolumeOutOfRange}, input + ": ");
        return std::nullopt;
    }
    options.volumePercent = *volume;
    return options;
}

std::optional<msx::AnalysisStream> AnalysisToPlay(const std::string& input, const OutputFile& output,
                                                  const char* replacesTheAnalysis, ConversionOptions options,
                                                  std::optional<std::int32_t> volume) {
    const std::optional<ConversionOptions> chosen = OptionsToPlay(input, output, replacesTheAnalysis, options, volume);
    if (!chosen) return std::nullopt;
    msx::AnalysisStream made;
    if (const Outcome outcome = msx::StreamOfAnalysis(input, *chosen, made); !outcome.Succeeded()) {
        PrintOutcome(outcome, input + ": ", chosen->framesPerSecond == kFrameRateOfTheFile);
        return std::nullopt;
    }
    return made;
}

std::string PlayedLength(double seconds, double soundingSeconds, std::size_t channelCount, bool psg) {
    char played[32];
    char sounding[32];
    std::snprintf(played, sizeof played, "%.2f", seconds);
    std::snprintf(sounding, sizeof sounding, "%.2f", soundingSeconds);
    // [with the PSG][silent before the end][one channel]
    static constexpr const char* kPatterns[2][2][2] = {
        {{"%1 s from %2 channels", "%1 s from %2 channel"},
         {"%1 s from %2 channels (silent from %3 s)", "%1 s from %2 channel (silent from %3 s)"}},
        {{"%1 s from %2 FM channels and the PSG", "%1 s from %2 FM channel and the PSG"},
         {"%1 s from %2 FM channels and the PSG (silent from %3 s)",
          "%1 s from %2 FM channel and the PSG (silent from %3 s)"}}};
    const bool silentBefore = std::string_view(played) != sounding;
    return Format(kPatterns[psg ? 1 : 0][silentBefore ? 1 : 0][channelCount == 1 ? 1 : 0],
                  {played, std::to_string(channelCount), sounding});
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
