// Each stage of a conversion, and the whole conversion, on the largest accepted input
// (5 channels) and on a typical one (4 channels).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <vector>

#include "analysisfile.h"
#include "benchinputs.h"
#include "dialoginputs.h"
#include "messages.h"
#include "mmlwriter.h"
#include "quantise.h"
#include "scales.h"
#include "tracking.h"
#include "worktables.h"

namespace varnolt::bench {

namespace {

// Gives the name that ends each benchmark's name, the raw input file bytes and the channel count
// the conversion is run with.
struct Input {
    const char* name;
    std::string bytes;
    int channelCount;
};

const Input& Largest() {
    // Built on first call and shared by every benchmark for this input. RegisterAll calls it
    // before any benchmark runs.
    static const Input input{"largest", LargestInput(), 5};
    return input;
}
const Input& Typical() {
    static const Input input{"typical", TypicalInput(), 4};
    return input;
}

// The loaded image and the tables as they stand when each stage starts.
struct Prepared {
    std::vector<std::uint8_t> loaded;      // as read from the file
    std::vector<std::uint8_t> normalised;  // after NormaliseLevels
    std::vector<std::int32_t> pitches;     // PitchTable rows before tracking
    std::vector<std::uint8_t> tracked;     // after TrackChannels
    int recordCount = 0;
    int frameCount = 0;
    int channelCount = 0;

    // Runs the pipeline once up to tracking and keeps the image after each step, so each stage
    // benchmark starts from the state that stage would see. As a side effect, the global
    // PitchTable, LogLevelTable and PermutationTable are left as tracking leaves them.
    explicit Prepared(const Input& input) : channelCount(input.channelCount) {
        loaded.assign(input.bytes.begin(), input.bytes.end());
        // The zero tail lies past the last record: recordCount counts only the whole records of
        // the original bytes.
        loaded.resize(loaded.size() + kZeroTailBytes, 0);
        recordCount = static_cast<int>(input.bytes.size() / kRecordBytes);
        normalised = loaded;
        frameCount = NormaliseLevels(normalised.data(), recordCount).frameCount;
        BuildPitchTable(normalised.data(), frameCount, channelCount, PitchTable);
        BuildLogLevelTable(LogLevelTable);
        // The untracked pitch rows, frameCount × kTablePartials entries, are saved before
        // TrackChannels rewrites PitchTable.
        pitches.assign(PitchTable.begin(),
                       PitchTable.begin() + static_cast<std::ptrdiff_t>(frameCount) * kTablePartials);
        tracked = normalised;
        BuildPermutationTable(channelCount, PermutationTable);
        TrackChannels(tracked.data(), frameCount, channelCount, LogLevelTable, PermutationTable, PitchTable);
    }
};

// Times only the copy that NormaliseLevelsStage repeats each round, so that its cost can be told
// apart from the stage's own.
void CopyImage(benchmark::State& state, const Input& input) {
    Prepared prepared(input);
    std::vector<std::uint8_t> image = prepared.loaded;
    for (auto _ : state) {
        std::memcpy(image.data(), prepared.loaded.data(), image.size());
        // Without this, the copy into an otherwise unread buffer could be optimised away.
        benchmark::DoNotOptimize(image.data());
    }
}

void NormaliseLevelsStage(benchmark::State& state, const Input& input) {
    Prepared prepared(input);
    std::vector<std::uint8_t> image = prepared.loaded;
    for (auto _ : state) {
        std::memcpy(image.data(), prepared.loaded.data(), image.size());  // see CopyImage
        // NormaliseLevels works on the image in place, hence the fresh copy each round.
        benchmark::DoNotOptimize(NormaliseLevels(image.data(), prepared.recordCount));
    }
}

void BuildPitchTableStage(benchmark::State& state, const Input& input) {
    Prepared prepared(input);
    // This stage reads only the normalised image and overwrites PitchTable, so the rounds need no
    // restoring.
    for (auto _ : state)
        BuildPitchTable(prepared.normalised.data(), prepared.frameCount, prepared.channelCount, PitchTable);
}

// The input is ignored: both registrations time the same work.
void BuildLogLevelTableStage(benchmark::State& state, const Input&) {
    for (auto _ : state) BuildLogLevelTable(LogLevelTable);
}

// Templated on the tracking function, so that TrackChannels and TrackChannelsPlain are timed under
// identical setup; both must take this signature. The timed round includes the restoring below.
template <void (*Track)(std::uint8_t*, int, int, const LogLevelArray&, const PermutationArray&, PitchRows)>
void TrackChannelsStage(benchmark::State& state, const Input& input) {
    Prepared prepared(input);
    std::vector<std::uint8_t> image = prepared.normalised;
    for (auto _ : state) {
        // Tracking rewrites the image and PitchTable: start each round from the same state.
        std::memcpy(image.data(), prepared.normalised.data(), image.size());
        std::copy(prepared.pitches.begin(), prepared.pitches.end(), PitchTable.begin());
        // Rebuilt each round, as Prepared does before its tracking.
        BuildPermutationTable(prepared.channelCount, PermutationTable);
        Track(image.data(), prepared.frameCount, prepared.channelCount, LogLevelTable, PermutationTable, PitchTable);
    }
}

void BuildLevelAndFrequencyTablesStage(benchmark::State& state, const Input& input) {
    Prepared prepared(input);
    // Reads the tracked image and overwrites LevelTable and FrequencyTable.
    for (auto _ : state)
        BuildLevelAndFrequencyTables(prepared.tracked.data(), prepared.frameCount, kFullScaleLevel, LevelTable,
                                     FrequencyTable);
}

void QuantiseNotesAndVolumesStage(benchmark::State& state, const Input& input) {
    Prepared prepared(input);
    // The tables are built once outside the loop, since the timed stage only reads them.
    BuildLevelAndFrequencyTables(prepared.tracked.data(), prepared.frameCount, kFullScaleLevel, LevelTable,
                                 FrequencyTable);
    for (auto _ : state) QuantiseNotesAndVolumes(prepared.frameCount, 100, LevelTable, FrequencyTable, NoteVolumeTable);
}

void WriteMmlProgramStage(benchmark::State& state, const Input& input) {
    Prepared prepared(input);
    BuildLevelAndFrequencyTables(prepared.tracked.data(), prepared.frameCount, kFullScaleLevel, LevelTable,
                                 FrequencyTable);
    QuantiseNotesAndVolumes(prepared.frameCount, 100, LevelTable, FrequencyTable, NoteVolumeTable);
    // The return value is kept alive so the call is not discarded.
    for (auto _ : state)
        benchmark::DoNotOptimize(
            WriteMmlProgram(prepared.frameCount, prepared.channelCount, 30, NoteVolumeTable, TextBuffer));
}

std::string ScratchFile(const char* name) {
    // Uses /dev/shm when it is writable, else /tmp. The process id keeps concurrent runs from
    // sharing a file.
    return (std::string(::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp") + "/varnolt-bench-" +
            std::to_string(::getpid()) + "-" + name);
}

void WholeConversion(benchmark::State& state, const Input& input) {
    const std::string path = ScratchFile(input.name) + ".dat";
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // the first conversion reads it.
    std::ofstream(path, std::ios::binary) << input.bytes;
    ConversionInputs inputs;
    inputs.pathText = path;
    inputs.volumeText = "100";
    inputs.unit30Selected = true;
    // Exactly one of the channel choices is set, from the input's channel count.
    inputs.ch4Selected = input.channelCount == 4;
    inputs.ch5Selected = input.channelCount == 5;
    for (auto _ : state) {
        RunConversion(inputs, [&](const std::string& text, MessageKind) {
            // Any message other than kFinished marks this benchmark as failed, with the message as
            // its reason.
            if (text != messages::kFinished) state.SkipWithError(text.c_str());
        });
    }
    ::unlink(path.c_str());
    ::unlink((path.substr(0, path.size() - 4) + ".txt").c_str());
}

void RegisterAll() {
    using Stage = void (*)(benchmark::State&, const Input&);
    // Each stage is registered for both inputs as "Stage/input".
    const std::pair<const char*, Stage> stages[] = {
        {"CopyImage", CopyImage},
        {"NormaliseLevels", NormaliseLevelsStage},
        {"BuildPitchTable", BuildPitchTableStage},
        {"BuildLogLevelTable", BuildLogLevelTableStage},
        {"TrackChannels", TrackChannelsStage<TrackChannels>},
        {"TrackChannelsPlain", TrackChannelsStage<TrackChannelsPlain>},
        {"BuildLevelAndFrequencyTables", BuildLevelAndFrequencyTablesStage},
        {"QuantiseNotesAndVolumes", QuantiseNotesAndVolumesStage},
        {"WriteMmlProgram", WriteMmlProgramStage},
        {"WholeConversion", WholeConversion},
    };
    // Taking the addresses here builds both inputs during registration; the statics keep the
    // pointers valid while the benchmarks run.
    for (const Input* input : {&Largest(), &Typical()}) {
        for (const auto& [name, stage] : stages) {
            benchmark::RegisterBenchmark((std::string(name) + "/" + input->name).c_str(), [stage = stage, input](
                                                                                              benchmark::State& state) {
                stage(state, *input);
            })->Unit(benchmark::kMicrosecond);
        }
    }
}

}  // namespace

}  // namespace varnolt::bench

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // Registration happens after Initialize and before RunSpecifiedBenchmarks, so command-line
    // filters see these names.
    varnolt::bench::RegisterAll();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
