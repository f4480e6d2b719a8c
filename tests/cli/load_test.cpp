// Many files in one call, and two processes racing on the same input.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "childprocess.h"
#include "fixtures.h"

namespace {

using namespace varnolt::testing;

// The level and frequency of each partial vary with the seed, the frame and the partial, so
// different seeds give different files. Levels fall in 1000..60999 and frequencies in 300..40299.
// The products stay well within int for up to 1000 files.
std::string Sound(int frames, int seed) {
    AnalysisFileBuilder builder;
    for (int f = 0; f < frames; ++f) {
        auto partials = AnalysisFileBuilder::Uniform(0, 0);
        for (int p = 0; p < 8; ++p)
            partials[p] = {1000 + (seed * 7919 + f * 104729 + p * 1299709) % 60000,
                           300 + (seed * 31 + f * 53 + p * 977) % 40000};
        builder.Frame(partials);
    }
    return builder.Trailer(30).Bytes();
}

// Counts newline characters, so a final line without one is not counted.
int CountLines(const std::string& text) { return static_cast<int>(std::count(text.begin(), text.end(), '\n')); }

// The lines that report a file's outcome, without warnings about a written program.
int CountOutcomeLines(const std::string& text) {
    int count = 0;
    // Each pass takes one line. When no newline follows, end becomes the text's size, so a last
    // unterminated line still counts and empty text counts 0.
    for (std::size_t start = 0, end; start < text.size(); start = end + 1) {
        end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        if (text.substr(start, end - start).find(": warning: ") == std::string::npos) ++count;
    }
    return count;
}

// Files 0 .. count-1 in the folder: every fifth one bad in one of four ways.
std::vector<std::string> MakeBatch(const ScratchFolder& folder, int count, int& good) {
    std::vector<std::string> names;
    good = 0;
    for (int i = 0; i < count; ++i) {
        const std::string name = "f" + std::to_string(i) + ".dat";
        names.push_back(name);
        if (i % 5 != 4) {
            // Lengths run from 30 to 929 frames; for example, file 3 gets 30 + 111 = 141 frames.
            WriteFile(folder / name, Sound(30 + (i * 37) % 900, i));
            ++good;
            continue;
        }
        // The bad kind cycles with every fifth file: f4 is missing, f9 is empty, f14 is a
        // three-frame file whose trailer gives 25, and f19 is a folder; then f24 is missing again.
        switch ((i / 5) % 4) {
            case 0: break;  // missing
            case 1: WriteFile(folder / name, ""); break;
            case 2: WriteFile(folder / name, AnalysisFileBuilder().Frames(3, 100, 4400).Trailer(25).Bytes()); break;
            case 3: std::filesystem::create_directory(folder / name); break;
        }
    }
    return names;
}

TEST(Load, AThousandFilesInOneCallWithFlatMemory) {
    // The array is unused when the memory comparison at the end is compiled out under
    // AddressSanitizer.
    [[maybe_unused]] long peakKb[2] = {};
    // The 10-file run is the baseline peak, and the 1000-file run must stay close to it.
    const int counts[2] = {10, 1000};
    for (int run = 0; run < 2; ++run) {
        ScratchFolder folder;
        int good = 0;
        const std::vector<std::string> names = MakeBatch(folder, counts[run], good);
        // Room for every program: what is measured here is the command, not the MSX.
        std::vector<std::string> command = {VARNOLT_COMMAND, "convert", "--channels", "5", "--memory", "65535"};
        command.insert(command.end(), names.begin(), names.end());
        const ProcessResult result = RunProcess(command, {folder.Path().string()});
        // Status 1 because some files fail even when the rest convert; the 10-file run has two bad
        // files, f4 and f9.
        EXPECT_EQ(result.status, 1);
        // Each converted file prints exactly one line on standard output, so the 10-file run
        // expects 8.
        EXPECT_EQ(CountLines(result.out), good);
        // Each failing file gives one outcome line on standard error; warning lines are left out
        // of the count.
        EXPECT_EQ(CountOutcomeLines(result.err), counts[run] - good);
        for (int i = 0; i < counts[run]; ++i) {
            const bool isGood = i % 5 != 4;
            const std::string output = folder / ("f" + std::to_string(i) + ".txt");
            // ASSERT stops at the first wrong file, so a broken run does not report a thousand
            // failures.
            ASSERT_EQ(std::filesystem::exists(output), isGood) << output;
            if (isGood) {
                const std::string name = "f" + std::to_string(i);
                ASSERT_NE(result.out.find(name + ".dat \u2192 " + name + ".txt: 終了しました（"), std::string::npos);
            }
        }
        peakKb[run] = result.maxRssKb;
        // Only printed, for reading by hand; the check comes after both runs.
        std::printf("peak memory over %d files: %ld KiB in %.2f s\n", counts[run], result.maxRssKb, result.seconds);
    }
    // Nothing accumulates from file to file. (AddressSanitizer holds freed blocks in
    // quarantine, so only the plain build can tell.)
#ifndef __SANITIZE_ADDRESS__
    EXPECT_LT(peakKb[1], peakKb[0] + 2048);
#endif
}

TEST(Load, TwoProcessesOnTheSameInputNeverMixTheirOutput) {
    ScratchFolder folder;
    // One sound serves all names, so the only difference between the runs is their volume.
    const std::string sound = Sound(1000, 1);
    // What each of the two conversions writes on its own.
    WriteFile(folder / "a.dat", sound);
    WriteFile(folder / "b.dat", sound);
    ASSERT_EQ(RunProcess({VARNOLT_COMMAND, "convert", "--memory", "65535", "--volume", "40", "a.dat"},
                         {folder.Path().string()})
                  .status,
              0);
    ASSERT_EQ(RunProcess({VARNOLT_COMMAND, "convert", "--memory", "65535", "--volume", "200", "b.dat"},
                         {folder.Path().string()})
                  .status,
              0);
    const std::string quiet = ReadFile(folder / "a.txt");
    const std::string loud = ReadFile(folder / "b.txt");
    // The two volumes must give different programs, or the mix check below could not tell the two
    // runs apart.
    ASSERT_NE(quiet, loud);

    WriteFile(folder / "x.dat", sound);
    int bothConverted = 0;
    for (int round = 0; round < 100; ++round) {
        ChildProcess first({VARNOLT_COMMAND, "convert", "--memory", "65535", "--volume", "40", "x.dat"},
                           {folder.Path().string()});
        ChildProcess second({VARNOLT_COMMAND, "convert", "--memory", "65535", "--volume", "200", "x.dat"},
                            {folder.Path().string()});
        // Both children are created before either is waited for, so they can overlap on x.dat.
        const ProcessResult results[2] = {first.Wait(), second.Wait()};
        for (const ProcessResult& result : results) {
            // Converted, or refused while the other held the input: nothing else.
            ASSERT_TRUE((result.status == 0 && result.out.starts_with("x.dat \u2192 x.txt: 終了しました（") &&
                         result.out.ends_with(" 秒）\n")) ||
                        (result.status == 1 &&
                         result.err == "x.dat: ファイルをオープンできません: リソースが一時的に利用できません\n"))
                << result.out << result.err;
        }
        // Only counted and printed. A run where one process is always refused still passes.
        bothConverted += results[0].status == 0 && results[1].status == 0;
        const std::string output = ReadFile(folder / "x.txt");
        // Whichever process finished last, the file must equal one complete reference program,
        // never a mix or a cut-off file.
        ASSERT_TRUE(output == quiet || output == loud) << "round " << round << ": " << output.size() << " bytes";
    }
    for (const auto& entry : std::filesystem::directory_iterator(folder.Path())) {
        // rfind with a start position of 0 tests only for the prefix: no file named ".varnolt-..."
        // may remain in the folder.
        EXPECT_EQ(entry.path().filename().string().rfind(".varnolt-", 0), std::string::npos);
    }
    std::printf("rounds where both processes converted: %d of 100\n", bothConverted);
}

}  // namespace
