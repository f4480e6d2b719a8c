// The varnolt command as a user's script sees it: stdout, stderr, exit status, files.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "analysisstream.h"
#include "cartridgerom.h"
#include "childprocess.h"
#include "fixtures.h"
#include "mmlwriter.h"
#include "vgmfile.h"

namespace {

using namespace varnolt::testing;

// Runs varnolt in the folder, with an optional file-size limit in bytes.
ProcessResult Varnolt(const ScratchFolder& folder, const std::vector<std::string>& arguments,
                      rlim_t fileSizeLimit = RLIM_INFINITY) {
    // Goes through RunVarnolt with no locale set; the Japanese messages expected from this
    // helper's runs show that the default options give Japanese output, while English needs locale
    // "C".
    return varnolt::testing::RunVarnolt(arguments, {folder.Path().string(), fileSizeLimit});
}

// Builds an analysis file of the given number of frames, each from eight pairs, with a trailer
// carrying frameRateCode. Per the unit test below, 15, 20, 30 and 60 state that frame duration, 0
// states none (read as 1/30 s) and 25 is refused.
std::string ToneFile(int frames, std::int32_t frameRateCode = 30) {
    AnalysisFileBuilder builder;
    for (int f = 0; f < frames; ++f) {
        // Only the first five pairs are non-zero, and the first three vary with f so that
        // successive frames differ. In the third, * and % bind left to right, so f = 100 gives
        // 2200 + (1100 % 900) = 2400.
        builder.Frame({{{20000, 4400 + 37 * (f % 40)},
                        {9000, 6600 - 53 * (f % 30)},
                        {4000, 2200 + 11 * f % 900},
                        {2000, 13200},
                        {1500, 17600},
                        {0, 0},
                        {0, 0},
                        {0, 0}}});
    }
    // The trailer's code is what convert and plot take as the frame duration when --unit is not
    // given.
    return builder.Trailer(frameRateCode).Bytes();
}

// Help and version exit 0 on stdout; every malformed command line exits 2 with nothing on stdout
// and the usage on stderr.
TEST(VarnoltCommand, HelpVersionAndUsageErrors) {
    ScratchFolder folder;
    const ProcessResult help = Varnolt(folder, {"--help"});
    EXPECT_EQ(help.status, 0);
    // The whole convert usage line must appear verbatim, so any change to its options or their
    // ranges must be made here too.
    EXPECT_NE(
        help.out.find(
            "usage: varnolt convert [--volume TEXT] [--unit 15|20|30|60] [--channels 3|4|5] [--memory BYTES] FILE..."),
        std::string::npos);
    EXPECT_EQ(Varnolt(folder, {"convert", "--help"}).status, 0);

    const ProcessResult version = Varnolt(folder, {"--version"});
    EXPECT_EQ(version.status, 0);
    // Compared exactly, trailing newline included, so a version change breaks this line.
    EXPECT_EQ(version.out, "varnolt 0.1.0\n");

    // In order: no arguments, an unknown command, no file, an unknown option, a unit outside
    // 15/20/30/60, channels outside 3-5, and --volume left without its value at the end.
    const std::vector<std::string> usageErrors[] = {
        {},
        {"transmogrify", "x.dat"},
        {"convert"},
        {"convert", "--speed", "2", "x.dat"},
        {"convert", "--unit", "25", "x.dat"},
        {"convert", "--channels", "6", "x.dat"},
        {"convert", "x.dat", "--volume"},
    };
    for (const auto& arguments : usageErrors) {
        const ProcessResult run = Varnolt(folder, arguments);
        // Status 2 separates usage errors from the status 1 of a file that cannot be converted;
        // the empty case has no last argument to trace.
        EXPECT_EQ(run.status, 2) << (arguments.empty() ? "" : arguments.back());
        EXPECT_EQ(run.out, "");
        EXPECT_NE(run.err.find("usage: varnolt convert"), std::string::npos);
    }
}

// One file gives one success line on stdout, and the program's text is checked at fixed offsets.
TEST(VarnoltCommand, OneFileGivesTheMessageAlone) {
    ScratchFolder folder;
    WriteFile(folder / "tone.dat", ToneFile(30));
    const ProcessResult run = Varnolt(folder, {"convert", "tone.dat"});
    EXPECT_EQ(run.status, 0);
    // 30 frames at the default 1/30 s give the "1.0 秒" shown; the 8 lines and 577 bytes hold only
    // for ToneFile's exact frames.
    EXPECT_EQ(run.out, "tone.dat \u2192 tone.txt: 終了しました（8 行、577 バイト、4 チャンネルで 1.0 秒）\n");
    EXPECT_EQ(run.err, "");
    const std::string program = ReadFile(folder / "tone.txt");
    // Defaults: 1/30 s and four channels.
    EXPECT_EQ(program.substr(115, 25), "1000 PLAY#2,\"@63T120L60V1");
    // Two quotes per string; the last factor is the channel count, four by default.
    EXPECT_EQ(std::count(program.begin(), program.end(), '"'), 5 * 2 * 4);

    // "--help" as the value of an option is that value, not a request for help.
    const ProcessResult helpAsVolume = Varnolt(folder, {"convert", "--volume", "--help", "tone.dat"});
    // The option's value is taken as it stands and fails the volume range, so this is a file's
    // refusal with status 1, not a usage error.
    EXPECT_EQ(helpAsVolume.status, 1);
    // The volume message is prefixed with the file it concerns, like the other per-file errors.
    EXPECT_EQ(helpAsVolume.err, "tone.dat: 音量(%)を20-200までに指定して下さい\n");
    // A success line that cannot be written is no success for the script.
    std::vector<std::string> command = {VARNOLT_COMMAND, "convert", "tone.dat"};
    // Writes to /dev/full fail with ENOSPC, so the success line cannot be printed and the run must
    // end with status 1 although the program itself was written.
    ProcessOptions toFullDisk{folder.Path().string()};
    toFullDisk.stdoutPath = "/dev/full";
    EXPECT_EQ(RunProcess(command, toFullDisk).status, 1);
}

// The forms "--opt value" and "--opt=value" both reach the conversion.
TEST(VarnoltCommand, OptionsReachTheConversion) {
    ScratchFolder folder;
    // Code 0 states no unit, so --unit 60 is accepted here rather than refused as a disagreement.
    WriteFile(folder / "tone.dat", ToneFile(30, 0));
    ASSERT_EQ(Varnolt(folder, {"convert", "--unit", "60", "--channels=5", "--volume=+20", "tone.dat"}).status, 0);
    const std::string quiet = ReadFile(folder / "tone.txt");
    // Five channels give five strings per PLAY line, two quotes each.
    EXPECT_EQ(std::count(quiet.begin(), quiet.end(), '"'), 5 * 2 * 5);
    // The tempo is four times the units per second: 30 gives T120 and 60 gives T240, as in the
    // table of the unit test.
    EXPECT_NE(quiet.find("\"@63T240L60"), std::string::npos);
    // The same file at the other end of the 20-200 volume range must give a different program, or
    // --volume would not be reaching the conversion.
    ASSERT_EQ(Varnolt(folder, {"convert", "--unit=60", "--channels", "5", "--volume", "200", "tone.dat"}).status, 0);
    EXPECT_NE(ReadFile(folder / "tone.txt"), quiet);
    // "100abc" reads as 100, like the dialog's field.
    EXPECT_EQ(Varnolt(folder, {"convert", "--volume", "100abc", "--", "tone.dat"}).status, 0);
}

// Every help text has its Japanese: a changed English text the catalogue no longer knows
// would be shown untranslated.
TEST(VarnoltCommand, EveryHelpAndUsageErrorSpeaksJapaneseInAJapaneseLocale) {
    // For each command the English help, run in the C locale, is compared with the Japanese help
    // from the default locale.
    ScratchFolder folder;
    // Every command's help is checked, so adding a command means adding it to this list.
    for (const std::string command : {"convert", "check", "analyse", "preview", "plot", "vgm", "rom", "fidelity"}) {
        ProcessOptions english{folder.Path().string()};
        english.locale = "C";
        const ProcessResult inEnglish = varnolt::testing::RunVarnolt({command, "--help"}, english);
        const ProcessResult inJapanese = Varnolt(folder, {command, "--help"});
        EXPECT_EQ(inJapanese.status, 0) << command;
        // The usage line is the same in both, and nothing after it.
        const std::string usage = inEnglish.out.substr(0, inEnglish.out.find("\n" + command) + 1);
        // The usage block is everything before the first line that begins with the command's name.
        // If no such line exists, find gives npos, npos + 1 wraps to 0, and the usage is empty.
        EXPECT_TRUE(inJapanese.out.starts_with(usage)) << command;
        // The text after the usage must differ from the English, which is the sign that the
        // catalogue translated it.
        EXPECT_NE(inJapanese.out.substr(usage.size()), inEnglish.out.substr(usage.size())) << command;
        // は is a common Japanese particle, so its absence means the help fell back to English.
        EXPECT_NE(inJapanese.out.find("は"), std::string::npos) << command;
        // The machine's figures are filled in, in both languages.
        for (const std::string* help : {&inEnglish.out, &inJapanese.out}) {
            // A placeholder such as %1 left in the output means a figure was not substituted.
            EXPECT_FALSE(std::regex_search(*help, std::regex("%[1-9]"))) << command << ":\n" << *help;
        }
    }
    // The top-level help is translated too, including its section on exit statuses.
    EXPECT_NE(Varnolt(folder, {"--help"}).out.find("終了ステータス"), std::string::npos);
    // A usage error too.
    const ProcessResult usage = Varnolt(folder, {"convert", "--unit", "25", "x.dat"});
    // A usage error keeps status 2 in Japanese, and its reason line comes before the untranslated
    // usage line.
    EXPECT_EQ(usage.status, 2);
    EXPECT_TRUE(
        usage.err.starts_with("varnolt: --unit は 15、20、30、60 のどれかにして下さい（'25' は使えません）\n"
                              "usage: varnolt convert "))
        << usage.err;
}

// The file states its frame duration: convert and plot take it when --unit is not given,
// and a given --unit must still agree with it.
TEST(VarnoltCommand, TheUnitComesFromTheFileUnlessGiven) {
    // Each case runs both convert and plot on the same file, because both take the unit from the
    // trailer.
    ScratchFolder folder;
    // An empty tempo means the file is refused; refusal then holds the text after "x.dat: ".
    struct Case {
        std::int32_t code;              // in the trailer
        std::vector<std::string> unit;  // the option, if any
        std::string tempo;              // the program's first MML, or empty when refused
        std::string refusal;
    } cases[] = {
        {15, {}, "@63T60L60", ""},
        {20, {}, "@63T80L60", ""},
        {30, {}, "@63T120L60", ""},
        {60, {}, "@63T240L60", ""},
        {0, {}, "@63T120L60", ""},  // no unit stated: the dialog's 1/30 s
        {0, {"--unit", "60"}, "@63T240L60", ""},
        {15, {"--unit", "15"}, "@63T60L60", ""},
        {15, {"--unit", "30"}, "", "発音単位が違います （1/15秒）"},
        {25, {}, "", "発音単位が違います （1/25秒）; --unit 15、20、30、60 で発音単位を指定して下さい"},
    };
    // The same folder serves every case, so each one rewrites x.dat.
    for (const Case& c : cases) {
        // unit[1] is the option's value; it is read only when the option is present.
        SCOPED_TRACE(std::to_string(c.code) + (c.unit.empty() ? "" : " --unit " + c.unit[1]));
        WriteFile(folder / "x.dat", ToneFile(12, c.code));
        // Outputs left by the previous case are removed so that the existence checks below reflect
        // this case alone.
        std::filesystem::remove(folder / "x.txt");
        std::filesystem::remove(folder / "x.svg");
        // Both commands must agree on every case: the same status and the same refusal line.
        for (const std::string command : {"convert", "plot"}) {
            std::vector<std::string> arguments = {command};
            arguments.insert(arguments.end(), c.unit.begin(), c.unit.end());
            arguments.push_back("x.dat");
            const ProcessResult run = Varnolt(folder, arguments);
            EXPECT_EQ(run.status, c.refusal.empty() ? 0 : 1) << command;
            EXPECT_EQ(run.err, c.refusal.empty() ? "" : "x.dat: " + c.refusal + "\n") << command;
        }
        // A refused file leaves neither the program (convert) nor the plot's SVG (plot).
        if (c.tempo.empty()) {
            EXPECT_FALSE(std::filesystem::exists(folder / "x.txt"));
            EXPECT_FALSE(std::filesystem::exists(folder / "x.svg"));
        } else {
            EXPECT_NE(ReadFile(folder / "x.txt").find("1000 PLAY#2,\"" + c.tempo), std::string::npos);
            EXPECT_TRUE(std::filesystem::exists(folder / "x.svg"));
        }
    }
}

// check, preview, vgm and rom given what is no program text (nor, but for check, an
// analysis file): one line each, what it is and the command that takes it; a text is read
// as before, control bytes and all.
TEST(VarnoltCommand, CheckPreviewVgmAndRomSayWhatKindOfFileTheyWereGiven) {
    // Each non-text is named by kind on one line of stderr; each text is parsed as a program
    // instead.
    ScratchFolder folder;
    // The explicit length keeps the bytes after the embedded NUL, which the char* constructor
    // would drop.
    const std::string noise = std::string("\x01\x02\x00\xff", 4) + std::string(100, 'x');
    // An empty line marks a file that must be read as text rather than named by kind.
    struct Case {
        std::string name;
        std::string bytes;
        std::string line;  // empty: read as a text
    } cases[] = {
        {"s1.dat", ToneFile(3), "s1.dat is an analysis file: varnolt convert s1.dat makes its program"},
        {"s1.bin", ToneFile(3), "s1.bin is an analysis file: varnolt convert s1.bin makes its program"},
        {"short.dat", std::string("\x01\x00", 2),
         "short.dat is an analysis file: varnolt convert short.dat makes its program"},
        {"a b.wav", std::string("RIFF\x24\x00\x00\x00WAVEfmt ", 16),
         "a b.wav is a recording (WAV): varnolt analyse 'a b.wav' makes its analysis file"},
        {"x.flac", std::string("fLaC\x00\x00\x00\x22", 8),
         "x.flac is a recording (FLAC): varnolt analyse x.flac makes its analysis file"},
        {"x.ogg", std::string("OggS\x00\x02", 6),
         "x.ogg is a recording (Ogg): varnolt analyse x.ogg makes its analysis file"},
        {"x.aiff",
         std::string("FORM\x00\x00\x00\x04"
                     "AIFF",
                     12),
         "x.aiff is a recording (AIFF): varnolt analyse x.aiff makes its analysis file"},
        {"noise.txt", noise, "noise.txt is binary data, not a program text"},
        {"v.bin", "Vgm " + std::string(60, '\0'), "v.bin is a VGM file, not a program text"},
        {"r.bin", "AB" + std::string(16382, '\0'), "r.bin is a cartridge ROM image, not a program text"},
        {"text.txt", "RIFF is a word\r\n", ""},
        {"eof.txt", "10 BEEP\r\n\x1a", ""},
    };
    // Every case is written into the same folder under its own name.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(folder / c.name, c.bytes);
        // check runs on every case; the other three skip analysis files and recordings, which they
        // accept.
        for (const std::string command : {"check", "preview", "vgm", "rom"}) {
            // preview, vgm and rom take an analysis file and a recording themselves.
            if (command != "check" && c.line.find("analysis file:") != std::string::npos) continue;
            if (command != "check" && c.line.find("a recording") != std::string::npos) continue;
            // English via the C locale, so the lines can be compared with the table.
            ProcessOptions options{folder.Path().string()};
            options.locale = "C";
            const ProcessResult run = varnolt::testing::RunVarnolt({command, c.name}, options);
            // Only eof.txt under check succeeds; text.txt fails under check, and both texts fail
            // under preview, vgm and rom.
            EXPECT_EQ(run.status, c.line.empty() && command == "check" && c.name == "eof.txt" ? 0 : 1) << command;
            if (!c.line.empty()) {
                EXPECT_EQ(run.err, c.line + "\n") << command;
                EXPECT_EQ(run.out, "") << command;
            } else {
                // A text may fail for any reason, but never with a "… is …" kind line.
                EXPECT_EQ(run.err.find(" is "), std::string::npos) << command << run.err;
            }
        }
    }
    // In Japanese too.
    const ProcessResult japanese = Varnolt(folder, {"check", "s1.dat"});
    // The default locale gives the same message in Japanese, with the command spelled the same.
    EXPECT_EQ(japanese.err, "s1.dat は解析ファイルです：varnolt convert s1.dat でプログラムになります\n");
    // check only names the command that takes the analysis; it makes none of these files itself.
    EXPECT_FALSE(std::filesystem::exists(folder / "s1.preview.wav"));
    EXPECT_FALSE(std::filesystem::exists(folder / "s1.vgm"));
    EXPECT_FALSE(std::filesystem::exists(folder / "s1.rom"));
}

// convert and plot given what is not named .dat: a recording or a program text is told with
// the command that takes it; other bytes get the plain refusal. Nothing is written.
TEST(VarnoltCommand, ConvertAndPlotSayWhichCommandTakesARecordingOrAProgram) {
    // A recording, a program text and other bytes; missing.wav is never created.
    ScratchFolder folder;
    WriteFile(folder / "a b.wav", std::string("RIFF\x24\x00\x00\x00WAVEfmt ", 16));
    WriteFile(folder / "hello.txt", "10 _MUSIC\r\n");
    WriteFile(folder / "noise.bin", std::string("\x01\x02\x00\xff", 4) + std::string(100, 'x'));
    // Each case holds the English message and its Japanese.
    const struct {
        std::string name, english, japanese;
    } cases[] = {
        {"a b.wav", "a b.wav is a recording (WAV): varnolt analyse 'a b.wav' makes its analysis file",
         "a b.wav は録音（WAV）です：varnolt analyse 'a b.wav' で解析ファイルになります"},
        {"hello.txt", "hello.txt is a program text: varnolt preview hello.txt plays it",
         "hello.txt はプログラムのテキストです：varnolt preview hello.txt で演奏できます"},
        {"noise.bin", "noise.bin: give a .dat file", "noise.bin: ＤＡＴファイルを指定して下さい"},
        {"missing.wav", "missing.wav: give a .dat file", "missing.wav: ＤＡＴファイルを指定して下さい"},
    };
    // The C locale for the English lines; the Japanese comes from the default-locale helper.
    ProcessOptions english{folder.Path().string()};
    english.locale = "C";
    // Both commands give each file the same message.
    for (const auto& c : cases) {
        for (const std::string command : {"convert", "plot"}) {
            SCOPED_TRACE(c.name + " " + command);
            const ProcessResult run = varnolt::testing::RunVarnolt({command, c.name}, english);
            EXPECT_EQ(run.status, 1);
            EXPECT_EQ(run.err, c.english + "\n");
            EXPECT_EQ(run.out, "");
            // The same run in the default locale must give the Japanese line.
            EXPECT_EQ(Varnolt(folder, {command, c.name}).err, c.japanese + "\n");
        }
    }
    // Only the three files written above remain: no output was made, and missing.wav was not
    // created.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()), std::filesystem::directory_iterator()),
              3);
}

// A program too large for the memory given, at every unit and channel count: the advice
// names --unit 15 unless it is the unit, and fewer channels exactly when three would fit.
TEST(VarnoltCommand, TooLargeProgramsAreAdvisedOnlyWhatWouldMakeThemFit) {
    // The refusal's advice is checked against what would actually fit, read from the program's own
    // stated size.
    ScratchFolder folder;
    ProcessOptions english{folder.Path().string()};
    english.locale = "C";
    // All runs are in English, so the advice can be matched word for word.
    const auto convert = [&](int unit, int channels, int memory) {
        return varnolt::testing::RunVarnolt({"convert", "--unit", std::to_string(unit), "--channels",
                                             std::to_string(channels), "--memory", std::to_string(memory), "x.dat"},
                                            english);
    };
    // The trailer's code matches each unit, so the given --unit agrees with the file.
    for (const int unit : {15, 20, 30, 60}) {
        WriteFile(folder / "x.dat", ToneFile(40, unit));
        // What the three-channel program needs, as the refusal at a small memory states it.
        const std::string refusal = convert(unit, 3, 100).err;
        const std::size_t at = refusal.find("the program needs ");
        ASSERT_NE(at, std::string::npos) << refusal;
        // 18 is the length of "the program needs "; stoi reads the digits that follow and stops at
        // the first non-digit.
        const int threeChannelBytes = std::stoi(refusal.substr(at + 18));
        for (const int channels : {3, 4, 5}) {
            // Exactly enough for three channels, then one byte short.
            for (const int memory : {threeChannelBytes, threeChannelBytes - 1}) {
                SCOPED_TRACE("unit " + std::to_string(unit) + ", " + std::to_string(channels) + " channels, " +
                             std::to_string(memory) + " bytes");
                const ProcessResult run = convert(unit, channels, memory);
                // Three channels at exactly their need must fit, so the stated figure is exact.
                if (channels == 3 && memory == threeChannelBytes) {
                    EXPECT_EQ(run.status, 0) << run.err;
                    continue;
                }
                // Fewer channels are advised only when three would fit, that is, with more than
                // three asked and memory at the three-channel need. For example, unit 30 with five
                // channels gives "fewer channels, --unit 15 or …".
                const bool fewer = channels > 3 && memory == threeChannelBytes;
                const std::string ways = fewer ? (unit != 15 ? "fewer channels, --unit 15 or " : "fewer channels or ")
                                               : (unit != 15 ? "--unit 15 or " : "");
                // With no other way to offer, the single remaining way takes "makes"; otherwise
                // the list takes "make". At unit 15, three channels and one byte short, only the
                // shorter part is advised.
                const std::string advice = ways +
                                           (ways.empty() ? "a shorter part (--start/--duration in analyse) makes"
                                                         : "a shorter part (--start/--duration in analyse) make") +
                                           " it fit; varnolt rom makes a cartridge of it, which has no such limit\n";
                EXPECT_EQ(run.status, 1);
                // Only the end of stderr is checked, because the size figures before it vary with
                // the unit.
                EXPECT_TRUE(run.err.ends_with(" bytes free given by --memory; " + advice)) << run.err;
            }
        }
    }
}

// Both commands write beside the program unless -o names another path, and neither writes anything
// when refused.
TEST(VarnoltCommand, VgmAndRomWriteTheChipsFilesBesideTheProgram) {
    ScratchFolder folder;
    // The bundled example's program gives the 4-channel figures in the table.
    std::filesystem::copy_file(VARNOLT_EXAMPLES_DIR "/glide.txt", folder / "glide.txt");
    // A program the preview cannot play; no file may be made from it.
    WriteFile(folder / "other.txt", "10 _MUSIC\r\n1000 PLAY#2,\"@2C\"\r\n");
    // The converter's set-up lines and one string: one channel, said in the singular.
    const std::string glide = ReadFile(folder / "glide.txt");
    // glide's set-up lines kept with one string of a single channel, so the message uses the
    // singular "channel".
    WriteFile(folder / "one.txt",
              glide.substr(0, glide.find("1000 ")) + "1000 PLAY#2,\"@63T120L60V15O4A&A&A&A&A&A\"\r\n");
    ProcessOptions english{folder.Path().string()};
    english.locale = "C";
    // The English and Japanese lines for both programs, plus the start of each file and its name
    // in the replace refusal.
    const struct {
        std::string command, extension, line, start, what, oneChannel, oneChannelInJapanese;
    } cases[] = {
        {"vgm", ".vgm", "glide.txt → glide.vgm: 4.00 s from 4 channels, 154 register writes, 1 KB\n", "Vgm ",
         "the VGM file", "one.txt → one.vgm: 0.20 s from 1 channel, 12 register writes, 1 KB\n",
         "one.txt → one.vgm: 1 チャンネルから 0.20 秒、レジスタ書き込み 12 回、1 KB\n"},
        {"rom", ".rom", "glide.txt → glide.rom: 4.00 s from 4 channels, 154 register writes, 32 KB\n", "AB", "the ROM",
         "one.txt → one.rom: 0.20 s from 1 channel, 12 register writes, 32 KB\n",
         "one.txt → one.rom: 1 チャンネルから 0.20 秒、レジスタ書き込み 12 回、32 KB\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        // English via locale C; the table's lines are compared exactly.
        const ProcessResult run = varnolt::testing::RunVarnolt({c.command, "glide.txt"}, english);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, c.line);
        EXPECT_EQ(varnolt::testing::RunVarnolt({c.command, "one.txt"}, english).out, c.oneChannel);
        // one.txt's file already exists from the English run when this run passes --force.
        EXPECT_EQ(Varnolt(folder, {c.command, "--force", "one.txt"}).out, c.oneChannelInJapanese);
        const std::string made = ReadFile(folder / ("glide" + c.extension));
        // Only the file's opening bytes are checked; the whole file is compared against the -o
        // copy below.
        EXPECT_EQ(made.substr(0, c.start.size()), c.start);
        const std::string elsewhere = c.command + "/made" + c.extension;
        // -o into a missing folder fails with status 1; it does not create the folder.
        ASSERT_EQ(Varnolt(folder, {c.command, "-o", elsewhere, "glide.txt"}).status, 1);  // no such folder
        std::filesystem::create_directories(folder / c.command);
        // Once the folder exists, the same command succeeds, and its file must equal the one made
        // beside the program.
        EXPECT_EQ(Varnolt(folder, {c.command, "-o", elsewhere, "glide.txt"}).status, 0);
        EXPECT_EQ(ReadFile(folder / elsewhere), made);

        // What the preview cannot play gets no file either; nor may the file replace the program.
        const ProcessResult refused = varnolt::testing::RunVarnolt({c.command, "other.txt"}, english);
        // The refusal comes at the end of stderr, after whatever the preview reports.
        EXPECT_EQ(refused.status, 1);
        EXPECT_TRUE(refused.err.ends_with("other.txt: cannot be played; nothing written\n")) << refused.err;
        EXPECT_FALSE(std::filesystem::exists(folder / ("other" + c.extension)));
        // -o naming the input itself is refused, and the program must match the bundled copy byte
        // for byte.
        const ProcessResult same = varnolt::testing::RunVarnolt({c.command, "-o", "glide.txt", "glide.txt"}, english);
        EXPECT_EQ(same.err, "glide.txt: " + c.what + " would replace the program; name another with -o\n");
        EXPECT_EQ(ReadFile(folder / "glide.txt"), ReadFile(VARNOLT_EXAMPLES_DIR "/glide.txt"));
    }
    // A program larger than BASIC's memory is no concern of a cartridge or a VGM file, though
    // check still says it.
    std::string large = std::string(varnolt::kProgramSetUpLines) + "1000 PLAY#2,\"@63T255L64V15O4A\"\r\n";
    // 299 lines of 200 notes each, from 1010 to 3990, far more than BASIC's memory holds.
    for (int line = 1010; line < 4000; line += 10)
        large += std::to_string(line) + " PLAY#2,\"" + std::string(200, 'C') + "\"\r\n";
    WriteFile(folder / "large.txt", large);
    // check reports the overflow on stdout; vgm and rom must still succeed with an empty stderr.
    ASSERT_NE(varnolt::testing::RunVarnolt({"check", "large.txt"}, english).out.find("out of memory"),
              std::string::npos);
    for (const std::string command : {"vgm", "rom"}) {
        const ProcessResult run = varnolt::testing::RunVarnolt({command, "large.txt"}, english);
        EXPECT_EQ(run.status, 0) << command << run.err;
        EXPECT_EQ(run.err, "") << command;
    }
}

// An analysis given to vgm or rom is played itself: the file holds the stream of its
// partials on the channels asked for, at the frame duration the file states.
TEST(VarnoltCommand, VgmAndRomPlayAnAnalysisOnItsOwnChannels) {
    // The expected file is built in-process from the same analysis and options, and the command's
    // output must match it byte for byte.
    ScratchFolder folder;
    const std::string analysis = ToneFile(30, 20);  // 1.5 s; five partials, the fourth and fifth quiet
    WriteFile(folder / "tone.dat", analysis);
    ProcessOptions english{folder.Path().string()};
    english.locale = "C";
    // Unlike convert's 3-5, an analysis given here may take 1 to 8 channels; volume is in percent.
    const struct {
        std::vector<std::string> arguments;
        int channels;
        int volume;
    } cases[] = {
        {{"vgm", "tone.dat"}, 8, 100},
        {{"rom", "tone.dat"}, 8, 100},
        {{"vgm", "--channels", "3", "--unit", "20", "tone.dat"}, 3, 100},
        {{"rom", "--channels", "3", "tone.dat"}, 3, 100},
        {{"vgm", "--channels", "1", "--volume", "50", "tone.dat"}, 1, 50},
        {{"rom", "--volume", "200", "--channels", "1", "tone.dat"}, 1, 200},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments[0] + " " + std::to_string(c.channels) + " " + std::to_string(c.volume));
        // The frame duration comes from the file's trailer (code 20), as the command does when
        // --unit is absent.
        varnolt::ConversionOptions options;
        options.framesPerSecond = varnolt::kFrameRateOfTheFile;
        options.channelCount = c.channels;
        options.volumePercent = c.volume;
        varnolt::msx::AnalysisStream made;
        ASSERT_TRUE(
            varnolt::msx::StreamOfAnalysis(varnolt::testing::DecodedAnalysis(analysis), options, made).Succeeded());
        // Every channel asked for plays, and no other.
        int highestChannel = -1;
        // Registers 0x10 and above carry the channel in their low four bits.
        for (const varnolt::msx::RegisterWrite& write : made.stream.writes) {
            if (write.reg >= 0x10) highestChannel = std::max(highestChannel, write.reg & 0x0F);
        }
        // ToneFile's frames have five non-zero pairs, and even with eight channels asked, no write
        // reaches a channel above 4.
        EXPECT_EQ(highestChannel, std::min(c.channels, 5) - 1);
        // The same end sample in every case: it depends on the frames and their duration, not on
        // channels or volume.
        EXPECT_EQ(made.stream.endSample, 30 * 3 * 735);

        const bool vgm = c.arguments[0] == "vgm";
        // The VGM file's three text fields must be exactly those the command writes for tone.dat.
        const std::string expected =
            vgm ? varnolt::msx::VgmFileOfStream(made.stream, {"tone.dat", "Varnolt", "varnolt vgm tone.dat"})
                : varnolt::msx::CartridgeRomOfStream(made.stream);
        const ProcessResult run = varnolt::testing::RunVarnolt(c.arguments, english);
        ASSERT_EQ(run.status, 0) << run.err;
        // Sizes are rounded up to whole KB: 1 byte gives 1 KB, 1024 gives 1 and 1025 gives 2.
        EXPECT_EQ(run.out, "tone.dat → tone." + c.arguments[0] + ": 1.50 s from " + std::to_string(c.channels) +
                               (c.channels == 1 ? " channel, " : " channels, ") +
                               std::to_string(made.stream.writes.size()) + " register writes, " +
                               std::to_string((expected.size() + 1023) / 1024) + " KB\n");
        EXPECT_EQ(ReadFile(folder / ("tone." + c.arguments[0])), expected);
    }

    // The usage errors: the channels the chip can give an analysis, the options a program
    // text cannot take; and the frame duration the file does not state.
    std::filesystem::copy_file(VARNOLT_EXAMPLES_DIR "/glide.txt", folder / "glide.txt");
    // Status 2 for option errors, 1 for what the file itself refuses.
    const struct {
        std::vector<std::string> arguments;
        int status;
        std::string firstLine;
    } refused[] = {
        {{"rom", "--channels", "9", "tone.dat"}, 2, "varnolt: --channels must be a whole number from 1 to 8, not '9'"},
        {{"vgm", "--channels", "0", "tone.dat"}, 2, "varnolt: --channels must be a whole number from 1 to 8, not '0'"},
        {{"rom", "--channels", "5", "glide.txt"},
         2,
         "varnolt: --channels is for an analysis file; a program text plays as it is written"},
        {{"vgm", "--volume", "100", "glide.txt"},
         2,
         "varnolt: --volume is for an analysis file; a program text plays as it is written"},
        {{"vgm", "--unit", "30", "tone.dat"}, 1, "tone.dat: the file was made for another frame duration (1/20 s)"},
        {{"rom", "--volume", "10", "tone.dat"}, 1, "tone.dat: give the volume in percent, from 20 to 200"},
        {{"rom", "-o", "tone.dat", "tone.dat"},
         1,
         "tone.dat: the ROM would replace the analysis file; name another with -o"},
    };
    // Files from the cases above are removed, so the checks after the refusals show that nothing
    // was written.
    std::filesystem::remove(folder / "tone.vgm");
    std::filesystem::remove(folder / "tone.rom");
    for (const auto& r : refused) {
        // Every refused case has at least three arguments, so indices 1 and 2 exist.
        SCOPED_TRACE(r.arguments[1] + " " + r.arguments[2]);
        const ProcessResult run = varnolt::testing::RunVarnolt(r.arguments, english);
        EXPECT_EQ(run.status, r.status);
        // Only the first line is compared; usage errors go on with the usage text.
        EXPECT_EQ(run.err.substr(0, run.err.find('\n')), r.firstLine);
        EXPECT_EQ(run.out, "");
    }
    EXPECT_FALSE(std::filesystem::exists(folder / "tone.vgm"));
    EXPECT_FALSE(std::filesystem::exists(folder / "tone.rom"));
    EXPECT_FALSE(std::filesystem::exists(folder / "glide.rom"));
    // The refused -o must leave the analysis file untouched.
    EXPECT_EQ(ReadFile(folder / "tone.dat"), analysis);
}

// Each file is handled on its own, and the exit status is the worst among them.
TEST(VarnoltCommand, ManyFilesOneLineEachAndTheWorstStatus) {
    ScratchFolder folder;
    WriteFile(folder / "a.dat", ToneFile(12));
    // Code 25 is refused, so c.dat gets no program.
    WriteFile(folder / "c.dat", ToneFile(12, 25));
    WriteFile(folder / "d.dat", ToneFile(12));
    // b.dat does not exist, and e.wav neither exists nor is named .dat.
    const ProcessResult run = Varnolt(folder, {"convert", "a.dat", "b.dat", "c.dat", "d.dat", "e.wav"});
    // Two files succeed, but any failure makes the status 1.
    EXPECT_EQ(run.status, 1);
    // 12 frames at 1/30 s give 0.4 s; successes on stdout and failures on stderr, each in argument
    // order.
    EXPECT_EQ(run.out,
              "a.dat \u2192 a.txt: 終了しました（5 行、340 バイト、4 チャンネルで 0.4 秒）\n"
              "d.dat \u2192 d.txt: 終了しました（5 行、340 バイト、4 チャンネルで 0.4 秒）\n");
    EXPECT_EQ(run.err,
              "b.dat: ファイルが見つかりません\n"
              "c.dat: 発音単位が違います （1/25秒）; --unit 15、20、30、60 で発音単位を指定して下さい\n"
              "e.wav: ＤＡＴファイルを指定して下さい\n");
    EXPECT_TRUE(std::filesystem::exists(folder / "a.txt"));
    EXPECT_FALSE(std::filesystem::exists(folder / "c.txt"));
    EXPECT_TRUE(std::filesystem::exists(folder / "d.txt"));
}

// The earlier output and the other file's success both survive a write that fails.
TEST(VarnoltCommand, AWriteThatFailsMidwayKeepsThePreviousOutput) {
    ScratchFolder folder;
    WriteFile(folder / "big.dat", ToneFile(600));
    WriteFile(folder / "small.dat", AnalysisFileBuilder().Trailer(30).Bytes());
    WriteFile(folder / "big.txt", "previous program\r\n");
    // The 115-byte program fits under the limit, the big one not.
    const ProcessResult run = Varnolt(folder, {"convert", "big.dat", "small.dat"}, 4096);
    // One failure among the files makes the status 1, while small.dat still succeeds.
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "small.dat \u2192 small.txt: 終了しました（3 行、115 バイト、4 チャンネルで 0.0 秒）\n");
    // The system's reason in the locale's language.
    EXPECT_EQ(run.err, "big.dat \u2192 big.txt: プログラムのテキストを書き込めません: ファイルが大きすぎます\n");
    // The failed write never touched the earlier big.txt.
    EXPECT_EQ(ReadFile(folder / "big.txt"), "previous program\r\n");
    EXPECT_EQ(ReadFile(folder / "small.txt").size(), 115u);
    // No temporary ".varnolt-" file may be left behind; rfind at position 0 tests for the prefix.
    for (const auto& entry : std::filesystem::directory_iterator(folder.Path())) {
        EXPECT_EQ(entry.path().filename().string().rfind(".varnolt-", 0), std::string::npos) << entry.path();
    }
}

// The bundled analysis must convert to the bundled program byte for byte, so a change in the
// output needs both files updated together.
TEST(VarnoltCommand, TheBundledExampleConvertsToItsStoredProgram) {
    ScratchFolder folder;
    std::filesystem::copy_file(VARNOLT_EXAMPLES_DIR "/glide.dat", folder / "glide.dat");
    const ProcessResult run = Varnolt(folder, {"convert", "glide.dat"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(ReadFile(folder / "glide.txt"), ReadFile(VARNOLT_EXAMPLES_DIR "/glide.txt"));
}

}  // namespace
