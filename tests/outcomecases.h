// The outcomes of one conversion as one table, run through every way in: the dialog's
// RunConversion, ConvertAnalysisFile, and the varnolt convert command. Each row sets up a
// scratch folder, runs with that folder as the current one, and expects its outcome, a
// program beside the input exactly when it is Done, and nothing else changed.
#pragma once

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "fixtures.h"
#include "mmlwriter.h"
#include "outcome.h"

namespace varnolt::testing {

// What stands at the input's name (and, for the last three, at the output's).
enum class InputKind : std::uint8_t {
    File,            // the row's bytes
    Missing,         // nothing
    Folder,          // a folder
    Fifo,            // a FIFO nobody writes to
    LinkLoop,        // a symbolic link to itself
    Locked,          // the row's bytes, held under an exclusive lock by another open
    ShortRead,       // a link to a sysfs file that claims more bytes than it gives
    OutputIsFolder,  // the row's bytes; the output's name is a folder holding a file
    OutputLinkLoop,  // the row's bytes; the output's name is a link to itself
    ReadOnlyFolder,  // the row's bytes in a folder no one but root may write
};

struct OutcomeCase {
    std::string name{};  // the test's name
    InputKind kind = InputKind::File;
    std::string bytes{};             // the analysis file, where the kind has one
    std::string file = "x.dat";      // its name in the scratch folder
    std::string pathText = "x.dat";  // the path as typed or given: trailing blanks, NUL and all
    std::string volume = "100";      // the volume text
    int unit = 30;
    int channels = 4;
    Outcome expected{};
    bool writesProgram = false;
    std::string output = "x.txt";           // where the program goes, or an earlier one waits untouched
    std::optional<std::string> program{};   // the program's exact bytes, where the case fixes them
    std::vector<std::string> programHas{};  // pieces the program holds
    // A program written that an MSX would refuse for its memory: the line LOAD stops at and
    // the bytes it needs (the command's stderr is MemoryRefusal of them).
    std::pair<int, int> refusedAt{};
    bool commandCanSay = true;  // false: no argv can carry this path (a NUL)
};

inline std::ostream& operator<<(std::ostream& out, const OutcomeCase& c) { return out << c.name; }

}  // namespace varnolt::testing

namespace varnolt {
inline void PrintTo(const Outcome& outcome, std::ostream* out) {
    *out << "kind " << static_cast<int>(outcome.kind) << " (" << OutcomeText(outcome) << ")";
}
}  // namespace varnolt

namespace varnolt::testing {

inline std::string CaseName(const ::testing::TestParamInfo<OutcomeCase>& info) { return info.param.name; }

inline const std::string kEarlierProgram = "10 REM an earlier program\r\n";

// The dialog's text of every outcome, byte for byte, as the command prints it in a
// Japanese locale.
inline std::string JapaneseOutcomeText(const Outcome& outcome) {
    switch (outcome.kind) {
        case OutcomeKind::Done: return "終了しました";
        case OutcomeKind::VolumeOutOfRange: return "音量(%)を20-200までに指定して下さい";
        case OutcomeKind::NotADatFile: return "ＤＡＴファイルを指定して下さい";
        case OutcomeKind::FileNotFound: return "ファイルが見つかりません";
        case OutcomeKind::CannotOpen: return "ファイルをオープンできません";
        case OutcomeKind::OutOfMemory: return "メモリを確保できませんでした";
        case OutcomeKind::ReadError: return "読込エラー";
        case OutcomeKind::NoData: return "データがありません";
        case OutcomeKind::TooMuchData: return "データが大き過ぎます";
        case OutcomeKind::FrameRateMismatch:
            return "発音単位が違います （1/" + std::to_string(outcome.fileFrameRate) + "秒）";
        case OutcomeKind::CannotCreate: return "ファイルを作成できませんでした";
    }
    return {};
}

// The command's line for x.dat when its program needs more than an MSX2+ with a disk drive
// has free, in English or in Japanese; at 1/30 s, too large for three channels as well, so
// that fewer channels are not advised.
inline std::string MemoryRefusal(int lineNumber, int neededBytes, bool japanese = false) {
    const std::string line = std::to_string(lineNumber), needed = std::to_string(neededBytes),
                      more = std::to_string(neededBytes - 22607);
    if (japanese) {
        return "x.dat \u2192 x.txt: 書き込みましたが、MSXでは読み込めません：行 " + line +
               ": ここで LOAD がメモリ不足で止まります：プログラムには " + needed +
               " バイト必要で、ディスクドライブ付きMSX2+の_MUSIC後の空き 22607 バイトより " + more +
               " バイト多くなります。--unit 15 か短い部分（analyse の --start/--duration）なら入ります。varnolt rom でカートリッジにすれば、この制限はありません\n";
    }
    return "x.dat \u2192 x.txt: written, but an MSX will not load it: line " + line +
           ": LOAD stops here, out of memory: the program needs " + needed + " bytes, " + more +
           " more than the 22607 bytes free on an MSX2+ with a disk drive after _MUSIC; --unit 15 or a shorter part "
           "(--start/--duration in analyse) make it fit; varnolt rom makes a cartridge of it, which has no "
           "such limit\n";
}

// A short sound: a tone at 440 Hz fading over twelve frames, with quiet partials.
inline std::string FadingTone(std::int32_t frameRateCode = 30) {
    AnalysisFileBuilder builder;
    for (int f = 0; f < 12; ++f) {
        builder.Frame(
            {{{30000 - 2000 * f, 4400}, {9000, 6600}, {4000, 2200}, {800, 13200}, {0, 0}, {50, 100}, {0, 0}, {0, 0}}});
    }
    return builder.Trailer(frameRateCode).Bytes();
}

inline std::string NineFrames(const std::array<PartialEntry, 8>& partials) {
    AnalysisFileBuilder builder;
    for (int f = 0; f < 9; ++f) builder.Frame(partials);
    return builder.Trailer(30).Bytes();
}

inline Outcome Mismatch(std::int32_t code) { return {OutcomeKind::FrameRateMismatch, code}; }

inline const std::vector<OutcomeCase>& OutcomeCases() {
    static const std::vector<OutcomeCase> cases = [] {
        const std::string tone = FadingTone();
        const Outcome done{OutcomeKind::Done};
        const Outcome badVolume{OutcomeKind::VolumeOutOfRange};
        const Outcome notDat{OutcomeKind::NotADatFile};
        const Outcome cannotOpen{OutcomeKind::CannotOpen};
        using K = InputKind;
        // Unset columns keep their defaults: the bytes at x.dat, volume 100, 1/30 s, four
        // channels, the output x.txt.
        std::vector<OutcomeCase> rows = {
            {.name = "Success", .bytes = tone, .expected = done, .writesProgram = true},

            // The volume field, read as the dialog reads it, before anything else.
            {.name = "Volume20", .bytes = tone, .volume = "20", .expected = done, .writesProgram = true},
            {.name = "Volume200", .bytes = tone, .volume = "200", .expected = done, .writesProgram = true},
            {.name = "Volume19", .bytes = tone, .volume = "19", .expected = badVolume},
            {.name = "Volume201", .bytes = tone, .volume = "201", .expected = badVolume},
            {.name = "VolumeAfterBlank", .bytes = tone, .volume = " 150", .expected = done, .writesProgram = true},
            {.name = "VolumeAfterTab", .bytes = tone, .volume = "\t150", .expected = done, .writesProgram = true},
            {.name = "VolumePlus20", .bytes = tone, .volume = "+20", .expected = done, .writesProgram = true},
            {.name = "VolumeThenLetters", .bytes = tone, .volume = "100abc", .expected = done, .writesProgram = true},
            {.name = "VolumeLeadingZero", .bytes = tone, .volume = "0100", .expected = done, .writesProgram = true},
            {.name = "VolumeMinus20", .bytes = tone, .volume = "-20", .expected = badVolume},
            {.name = "VolumeLetters", .bytes = tone, .volume = "abc", .expected = badVolume},
            {.name = "VolumeEmpty", .bytes = tone, .volume = "", .expected = badVolume},
            {.name = "VolumeFullWidthDigits", .bytes = tone, .volume = "１００", .expected = badVolume},
            {.name = "VolumeTwoSigns", .bytes = tone, .volume = "+-20", .expected = badVolume},
            {.name = "VolumeElevenDigits", .bytes = tone, .volume = "99999999999", .expected = badVolume},
            // Wraps to 100 if read into 32 bits without care.
            {.name = "VolumeWrappingTo100", .bytes = tone, .volume = "4294967396", .expected = badVolume},
            {.name = "VolumeHidesAWrongName",
             .kind = K::Missing,
             .file = "song.wav",
             .pathText = "song.wav",
             .volume = "300",
             .expected = badVolume},
            {.name = "VolumeHidesABadTrailer", .bytes = FadingTone(25), .volume = "10", .expected = badVolume},

            // The name, then the file behind it.
            {.name = "NotADatName", .bytes = tone, .file = "x.wav", .pathText = "x.wav", .expected = notDat},
            {.name = "NameHidesAMissingFile",
             .kind = K::Missing,
             .file = "missing.wav",
             .pathText = "missing.wav",
             .expected = notDat},
            {.name = "EmptyPath", .kind = K::Missing, .file = "", .pathText = "", .expected = notDat},
            {.name = "MissingFile", .kind = K::Missing, .expected = {OutcomeKind::FileNotFound}},
            {.name = "MissingFolder",
             .kind = K::Missing,
             .file = "nowhere/x.dat",
             .pathText = "nowhere/x.dat",
             .expected = {OutcomeKind::CannotOpen, 0, ENOENT}},
            {.name = "FolderInput", .kind = K::Folder, .expected = {OutcomeKind::CannotOpen, 0, EISDIR}},
            {.name = "FifoInput", .kind = K::Fifo, .expected = cannotOpen},
            {.name = "LinkLoopInput", .kind = K::LinkLoop, .expected = {OutcomeKind::CannotOpen, 0, ELOOP}},
            {.name = "LockedInput",
             .kind = K::Locked,
             .bytes = tone,
             .expected = {OutcomeKind::CannotOpen, 0, EWOULDBLOCK}},
            // Cut at the NUL, the name would open x.dat.
            {.name = "NulInName",
             .bytes = tone,
             .pathText = std::string("x.dat\0.dat", 10),
             .expected = cannotOpen,
             .commandCanSay = false},
            {.name = "ShortRead", .kind = K::ShortRead, .expected = {OutcomeKind::ReadError}},

            // Trimmed, and the output named beside the input.
            {.name = "TrailingBlanks",
             .bytes = tone,
             .file = "voice.dat",
             .pathText = "voice.dat  ",
             .expected = done,
             .writesProgram = true,
             .output = "voice.txt"},
            {.name = "TrailingTabCrLf",
             .bytes = tone,
             .file = "voice.dat",
             .pathText = "voice.dat\t\r\n",
             .expected = done,
             .writesProgram = true,
             .output = "voice.txt"},
            {.name = "UpperCaseDat",
             .bytes = tone,
             .file = "VOICE.DAT",
             .pathText = "VOICE.DAT",
             .expected = done,
             .writesProgram = true,
             .output = "VOICE.txt"},
            {.name = "MixedCaseDat",
             .bytes = tone,
             .file = "Voice.Dat",
             .pathText = "Voice.Dat",
             .expected = done,
             .writesProgram = true,
             .output = "Voice.txt"},
            {.name = "DatWithoutDot",
             .bytes = tone,
             .file = "mydat",
             .pathText = "mydat",
             .expected = done,
             .writesProgram = true,
             .output = "mydat.txt"},
            {.name = "NamedDat",
             .bytes = tone,
             .file = "dat",
             .pathText = "dat",
             .expected = done,
             .writesProgram = true,
             .output = "dat.txt"},
            {.name = "NamedDatInAFolder",
             .bytes = tone,
             .file = "sub/dat",
             .pathText = "sub/dat",
             .expected = done,
             .writesProgram = true,
             .output = "sub/dat.txt"},
            {.name = "JapaneseName",
             .bytes = tone,
             .file = "声.dat",
             .pathText = "声.dat ",
             .expected = done,
             .writesProgram = true,
             .output = "声.txt"},

            // Sizes.
            {.name = "EmptyFile", .bytes = "", .expected = {OutcomeKind::NoData}},
            {.name = "Bytes63", .bytes = std::string(63, '\1'), .expected = {OutcomeKind::NoData}},
            // No frame: the three set-up lines alone.
            {.name = "TrailerAlone",
             .bytes = AnalysisFileBuilder().Trailer(30).Bytes(),
             .expected = done,
             .writesProgram = true,
             .program = std::string(kProgramSetUpLines)},
            // Written and done, as the dialog says; the command says the MSX will not load it.
            {.name = "Records18000",
             .bytes = AnalysisFileBuilder().Frames(17999, 1000, 4400).Trailer(30).Bytes(),
             .channels = 5,
             .expected = done,
             .writesProgram = true,
             .programHas = {"\r\n30990 PLAY#2,"},
             .refusedAt = {3700, 249220}},
            {.name = "Records18001",
             .bytes = AnalysisFileBuilder().Frames(18000, 1, 4400).Trailer(30).Bytes(),
             .expected = {OutcomeKind::TooMuchData}},
            // Too large from its size before any record is counted.
            {.name = "Records18000AndATail",
             .bytes = std::string(1152064, '\0'),
             .expected = {OutcomeKind::TooMuchData}},

            // The trailer's frame rate against the unit chosen; 0 passes every unit.
            {.name = "Trailer30At60", .bytes = FadingTone(30), .unit = 60, .expected = Mismatch(30)},
            {.name = "Trailer15At20", .bytes = FadingTone(15), .unit = 20, .expected = Mismatch(15)},
            {.name = "Trailer25", .bytes = FadingTone(25), .expected = Mismatch(25)},
            {.name = "TrailerMinus5At15", .bytes = FadingTone(-5), .unit = 15, .expected = Mismatch(-5)},
            {.name = "TrailerMinus1At20", .bytes = FadingTone(-1), .unit = 20, .expected = Mismatch(-1)},
            {.name = "TrailerIntMin", .bytes = FadingTone(INT_MIN), .expected = Mismatch(INT_MIN)},
            {.name = "TrailerIntMaxAt60", .bytes = FadingTone(INT_MAX), .unit = 60, .expected = Mismatch(INT_MAX)},
            {.name = "Trailer0At15",
             .bytes = FadingTone(0),
             .unit = 15,
             .expected = done,
             .writesProgram = true,
             .programHas = {"\"@63T60L60"}},
            {.name = "Trailer0At20",
             .bytes = FadingTone(0),
             .unit = 20,
             .expected = done,
             .writesProgram = true,
             .programHas = {"\"@63T80L60"}},
            {.name = "Trailer0At30",
             .bytes = FadingTone(0),
             .unit = 30,
             .expected = done,
             .writesProgram = true,
             .programHas = {"\"@63T120L60"}},
            {.name = "Trailer0At60",
             .bytes = FadingTone(0),
             .unit = 60,
             .expected = done,
             .writesProgram = true,
             .programHas = {"\"@63T240L60"}},
            {.name = "Trailer20At20",
             .bytes = FadingTone(20),
             .unit = 20,
             .channels = 3,
             .expected = done,
             .writesProgram = true,
             .programHas = {"\"@63T80L60"}},
            {.name = "Trailer60At60",
             .bytes = FadingTone(60),
             .unit = 60,
             .channels = 5,
             .expected = done,
             .writesProgram = true,
             .programHas = {"\"@63T240L60"}},

            // Odd contents convert all the same.
            {.name = "NegativeLevels",
             .bytes = NineFrames(
                 {{{-1, 4400}, {INT_MIN, 6600}, {-30000, 2200}, {100, 13200}, {-5, 0}, {0, 0}, {0, 0}, {0, 0}}}),
             .expected = done,
             .writesProgram = true},
            // A negative frequency would be written in octave 0, which PLAY refuses: it rests, as a
            // note below C1 does, and the check finds nothing.
            {.name = "ExtremeFrequencies",
             .bytes = NineFrames({{{30000, 0},
                                   {30000, -4400},
                                   {30000, INT_MIN},
                                   {30000, INT_MAX},
                                   {30000, 419749810},
                                   {30000, 1},
                                   {30000, -1},
                                   {30000, 0}}}),
             .expected = done,
             .writesProgram = true,
             .programHas = {"1000 PLAY#2,\"@63T120L60R10\",\"@63T120L60R10\",\"@63T120L60R10\",\"@63T120L60V15O2E&",
                            "1010 PLAY#2,\"R10\",\"R10\",\"R10\",\"E&E&E&R20\"\r\n"}},
            // Lines LOAD would cut are written as two statements, N and N + 5.
            {.name = "LinesTooLongForLoad",
             .bytes = BusyFrames(),
             .channels = 5,
             .expected = done,
             .writesProgram = true,
             .programHas = {"\r\n1005 PLAY#2,\"V15O8C+&V13O3C+&V15<C+&\",",
                            "\r\n1015 PLAY#2,\"V13O3C+&V15<C+&V13O4C+&\","}},
            // 100 s of one steady tone: about 34 KB once loaded.
            {.name = "TooLargeForMemory",
             .bytes = AnalysisFileBuilder().Frames(3000, 1000, 4400).Trailer(30).Bytes(),
             .expected = done,
             .writesProgram = true,
             .refusedAt = {4300, 34200}},
            {.name = "AllLevelsZero",
             .bytes = NineFrames(AnalysisFileBuilder::Uniform(0, 4400)),
             .expected = done,
             .writesProgram = true},

            // An output that cannot be made or put in place: what stood there stays.
            {.name = "OutputIsAFolder",
             .kind = K::OutputIsFolder,
             .bytes = tone,
             .expected = {OutcomeKind::CannotCreate, 0, EISDIR}},
            {.name = "OutputIsALinkLoop",
             .kind = K::OutputLinkLoop,
             .bytes = tone,
             .expected = {OutcomeKind::CannotCreate, 0, ELOOP}},
            {.name = "ReadOnlyOutputFolder",
             .kind = K::ReadOnlyFolder,
             .bytes = tone,
             .file = "ro/x.dat",
             .pathText = "ro/x.dat",
             .expected = {OutcomeKind::CannotCreate, 0, EACCES},
             .output = "ro/x.txt"},
        };
        return rows;
    }();
    return cases;
}

// The rows the command can be given.
inline std::vector<OutcomeCase> CommandOutcomeCases() {
    std::vector<OutcomeCase> rows;
    for (const OutcomeCase& c : OutcomeCases()) {
        if (c.commandCanSay) rows.push_back(c);
    }
    return rows;
}

// What a folder holds, by relative name: kind, and size and hash of a regular file.
using FolderState = std::map<std::string, std::string>;

// Links are not followed: a link to itself is a state too.
inline void AddStateOf(const std::filesystem::path& root, const std::filesystem::path& folder, FolderState& state) {
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = entry.path().lexically_relative(root).string();
        const auto status = entry.symlink_status();
        if (std::filesystem::is_symlink(status)) {
            state[name] = "link to " + std::filesystem::read_symlink(entry.path()).string();
        } else if (std::filesystem::is_directory(status)) {
            state[name] = "folder";
            AddStateOf(root, entry.path(), state);
        } else if (std::filesystem::is_regular_file(status)) {
            const std::string bytes = ReadFile(entry.path().string());
            state[name] = "file of " + std::to_string(bytes.size()) + " bytes, hash " +
                          std::to_string(std::hash<std::string>{}(bytes));
        } else {
            state[name] = "special";
        }
    }
}

inline FolderState StateOf(const std::filesystem::path& root) {
    FolderState state;
    AddStateOf(root, root, state);
    return state;
}

// A program as the converter writes it: printable ASCII in CR LF lines after the header.
inline void ExpectWellFormedProgram(const std::string& program) {
    ASSERT_EQ(program.rfind("10 _MUSIC(1,0,1,1,1,1,1)\r\n", 0), 0u);
    EXPECT_EQ(program.substr(program.size() - 2), "\r\n");
    for (std::size_t i = 0; i < program.size(); ++i) {
        const char c = program[i];
        const bool lineEnd = (c == '\r' && program[i + 1] == '\n') || (c == '\n' && i > 0 && program[i - 1] == '\r');
        ASSERT_TRUE(lineEnd || (c >= 0x20 && c < 0x7f)) << "byte " << i;
    }
}

// One row's scratch folder, made as the row says, with an earlier program where the output
// goes; it checks afterwards that only the row's program changed anything.
class OutcomeSetUp {
public:
    explicit OutcomeSetUp(const OutcomeCase& c) : case_(c) {
        const std::filesystem::path input = folder_.Path() / c.file;
        if (c.kind != InputKind::Missing) std::filesystem::create_directories(input.parent_path());
        switch (c.kind) {
            case InputKind::File:
            case InputKind::Locked:
            case InputKind::OutputIsFolder:
            case InputKind::OutputLinkLoop:
            case InputKind::ReadOnlyFolder: WriteFile(input.string(), c.bytes); break;
            case InputKind::Missing: break;
            case InputKind::Folder: std::filesystem::create_directory(input); break;
            case InputKind::Fifo: EXPECT_EQ(::mkfifo(input.c_str(), 0600), 0); break;
            case InputKind::LinkLoop: std::filesystem::create_symlink(c.file, input); break;
            case InputKind::ShortRead: std::filesystem::create_symlink(kShortFile, input); break;
        }
        const std::string output = folder_ / c.output;
        if (c.kind == InputKind::OutputIsFolder) {
            std::filesystem::create_directory(output);
            WriteFile(output + "/keep", "mine");
        } else if (c.kind == InputKind::OutputLinkLoop) {
            std::filesystem::create_symlink(std::filesystem::path(c.output).filename(), output);
        } else {
            WriteFile(output, kEarlierProgram);
        }
        if (c.kind == InputKind::Locked) {
            lockHolder_ = ::open(input.c_str(), O_RDONLY);
            EXPECT_EQ(::flock(lockHolder_, LOCK_EX), 0);
        }
        if (c.kind == InputKind::ReadOnlyFolder) ::chmod(input.parent_path().c_str(), 0555);
        before_ = StateOf(folder_.Path());
    }
    ~OutcomeSetUp() {
        if (lockHolder_ >= 0) ::close(lockHolder_);
        if (case_.kind == InputKind::ReadOnlyFolder) {
            ::chmod((folder_.Path() / case_.file).parent_path().c_str(), 0755);
        }
    }
    OutcomeSetUp(const OutcomeSetUp&) = delete;
    OutcomeSetUp& operator=(const OutcomeSetUp&) = delete;

    // Why this machine cannot set the row up; empty when it can.
    std::string Unavailable() const {
        if (case_.kind == InputKind::ShortRead) {
            struct stat status {};
            if (::stat(kShortFile, &status) != 0 || status.st_size <= 64) return std::string("no ") + kShortFile;
        }
        if (case_.kind == InputKind::ReadOnlyFolder && ::geteuid() == 0) return "root writes into a read-only folder";
        return {};
    }

    const ScratchFolder& Folder() const { return folder_; }

    // The program, when the row writes one; everything else as it was.
    std::string ExpectOnlyTheProgramChanged() const {
        FolderState after = StateOf(folder_.Path());
        std::string program;
        if (case_.writesProgram) {
            const std::string output = folder_ / case_.output;
            EXPECT_TRUE(std::filesystem::is_regular_file(output)) << case_.output;
            program = ReadFile(output);
            ExpectWellFormedProgram(program);
            if (case_.program) {
                EXPECT_EQ(program, *case_.program);
            }
            for (const std::string& piece : case_.programHas) {
                EXPECT_NE(program.find(piece), std::string::npos) << "no " << piece;
            }
            after.erase(case_.output);
            FolderState expected = before_;
            expected.erase(case_.output);
            EXPECT_EQ(after, expected);
        } else {
            EXPECT_EQ(after, before_);
        }
        return program;
    }

private:
    static constexpr const char* kShortFile = "/sys/devices/system/cpu/online";
    const OutcomeCase& case_;
    ScratchFolder folder_;
    int lockHolder_ = -1;
    FolderState before_;
};

// The current folder for a while: relative paths are taken from it.
class InFolder {
public:
    explicit InFolder(const std::filesystem::path& folder) : previous_(std::filesystem::current_path()) {
        std::filesystem::current_path(folder);
    }
    ~InFolder() { std::filesystem::current_path(previous_); }
    InFolder(const InFolder&) = delete;
    InFolder& operator=(const InFolder&) = delete;

private:
    std::filesystem::path previous_;
};

}  // namespace varnolt::testing
