// `varnolt vgm` and `varnolt rom` over arbitrary files. Byte 0 picks the options an analysis
// plays with (bits 0-2: channels - 1; bits 3-5: the unit, the file's or 1/15 .. 1/60; bit 6:
// the file is named in.dat rather than in), byte 1 the volume text; the rest is the file.
// Its kind is told by content as the commands tell it, and it takes the road they take: an
// analysis to its own stream, a program text through the check to its score's stream.
// Both files made of the stream are then read back here, by readers that share nothing with
// the writers, and must be well formed and play exactly the stream.
#include <unistd.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "analysisstream.h"
#include "cartridgerom.h"
#include "conversion.h"
#include "dialoginputs.h"
#include "filekind.h"
#include "fuzzsupport.h"
#include "paths.h"
#include "programfile.h"
#include "programscore.h"
#include "registerstream.h"
#include "vgmfile.h"

namespace {

using fuzzsupport::Fail;
using fuzzsupport::Require;
using varnolt::msx::Chip;
using varnolt::msx::RegisterStream;
using varnolt::msx::RegisterWrite;

// Sixteen entries, so byte 1 picks one without bias; five are refused.
constexpr std::array<std::string_view, 16> kVolumes = {
    "100", "20", "200", "19", "201", "+20", " 150", "abc", "", "100abc", "60", "35", "180", "0", "050", "99",
};
// The file's own unit (0) or one of the four.
constexpr std::array<std::int32_t, 8> kUnits = {0, 15, 20, 30, 60, 0, 30, 60};

constexpr std::int64_t kSamplesPerTick = 735;  // 44100 Hz, ticks of 1/60 s
constexpr std::uint32_t kMsxClock = 3579545;
constexpr std::size_t kBankBytes = 0x4000;
constexpr std::size_t kMapperBanks = 256;

std::string folder;

// The input's file under either name.
std::string DatPath() { return folder + "/in.dat"; }
std::string PlainPath() { return folder + "/in"; }

void RemoveInputFiles() {
    ::unlink(DatPath().c_str());
    ::unlink(PlainPath().c_str());
}

void RemoveScratchFolder() {
    RemoveInputFiles();
    ::rmdir(folder.c_str());
}

std::uint32_t Little(std::string_view bytes, std::size_t at, int size = 4) {
    std::uint32_t value = 0;
    for (int i = size - 1; i >= 0; --i)
        value = value << 8 | static_cast<std::uint8_t>(bytes[at + static_cast<std::size_t>(i)]);
    return value;
}

// The registers the YM2413 has: the instrument (00-07h), rhythm (0Eh), and nine channels of
// F-number (10h-18h), key/block (20h-28h) and instrument/volume (30h-38h). Its test
// register (0Fh) is left out: no music writes it.
bool IsChipRegister(unsigned reg) {
    return reg <= 0x07 || reg == 0x0E || (reg >= 0x10 && reg <= 0x18) || (reg >= 0x20 && reg <= 0x28) ||
           (reg >= 0x30 && reg <= 0x38);
}

// The PSG's sound registers 0-13 (14 and 15 are the joystick ports); its mixer (7) with
// bit 7 set and bit 6 clear, as an MSX must keep them.
bool IsMsxPsgWrite(unsigned reg, unsigned value) { return reg <= 13 && (reg != 7 || (value & 0xC0) == 0x80); }

std::string WriteText(const RegisterWrite& write) {
    return "sample " + std::to_string(write.sample) + " register " + std::to_string(write.reg) + " value " +
           std::to_string(write.value);
}

// What any stream handed to the writers must be: in time order from 0, ending at or after
// its last write.
void CheckStream(const RegisterStream& stream) {
    std::int64_t now = 0;
    for (const RegisterWrite& write : stream.writes) {
        Require(write.sample >= now, "stream write before the one ahead of it", WriteText(write));
        Require(write.chip == Chip::Psg ? IsMsxPsgWrite(write.reg, write.value) : IsChipRegister(write.reg),
                "stream writes a register the chip has not", WriteText(write));
        now = write.sample;
    }
    Require(stream.endSample >= now, "stream ends before its last write", std::to_string(stream.endSample));
}

// The VGM file read from its bytes by the format's own numbers.
void CheckVgm(std::string_view file, const RegisterStream& stream, const std::string& title) {
    Require(file.size() >= 0x40 && file.substr(0, 4) == "Vgm ", "VGM: no ident");
    Require(Little(file, 0x04) == file.size() - 4, "VGM: end-of-file offset is not the size - 4");
    const bool withPsg = std::ranges::any_of(stream.writes, [](const RegisterWrite& w) { return w.chip == Chip::Psg; });
    // 1.51 brought the AY-3-8910's fields (0x74 clock, 0x78 type, 0x79 flags) and a 128-byte header.
    Require(Little(file, 0x08) == (withPsg ? 0x151u : 0x150u), "VGM: version is not 1.50, or 1.51 with the PSG");
    Require(Little(file, 0x10) == kMsxClock, "VGM: YM2413 clock is not the MSX's");
    if (withPsg) {
        Require(file.size() >= 0x80 && Little(file, 0x74) == kMsxClock / 2, "VGM: AY-3-8910 clock is not the MSX's");
        Require(file[0x78] == 0 && file[0x79] == 1, "VGM: the PSG is not an AY-3-8910 with the default flags");
        for (std::size_t field = 0x40; field < 0x74; field += 4) {
            Require(Little(file, field) == 0, "VGM: a header field that must be 0 is not", std::to_string(field));
        }
    }
    Require(Little(file, 0x1C) == 0 && Little(file, 0x20) == 0, "VGM: a loop");
    // No other chip, no rate, nothing in the reserved bytes.
    for (const std::size_t field : {0x0C, 0x24, 0x28, 0x2C, 0x30, 0x38, 0x3C}) {
        Require(Little(file, field) == 0, "VGM: a header field that must be 0 is not", std::to_string(field));
    }
    const std::size_t data = 0x34 + std::size_t{Little(file, 0x34)};
    Require(data >= (withPsg ? 0x80u : 0x40u) && data < file.size(), "VGM: data offset outside the file");

    std::vector<RegisterWrite> writes;
    std::int64_t now = 0;
    std::size_t at = data;
    for (;;) {
        Require(at < file.size(), "VGM: no end mark");
        const auto command = static_cast<std::uint8_t>(file[at]);
        if (command == 0x66) break;
        if (command == 0x51) {
            Require(at + 3 <= file.size(), "VGM: write cut short");
            const auto reg = static_cast<std::uint8_t>(file[at + 1]);
            Require(IsChipRegister(reg), "VGM: a register the YM2413 has not", std::to_string(reg));
            writes.push_back({now, reg, static_cast<std::uint8_t>(file[at + 2])});
            at += 3;
        } else if (command == 0xA0) {
            Require(at + 3 <= file.size(), "VGM: write cut short");
            const auto reg = static_cast<std::uint8_t>(file[at + 1]);
            const auto value = static_cast<std::uint8_t>(file[at + 2]);
            Require(IsMsxPsgWrite(reg, value), "VGM: a PSG write an MSX does not make", std::to_string(reg));
            writes.push_back({now, reg, value, Chip::Psg});
            at += 3;
        } else if (command == 0x61) {
            Require(at + 3 <= file.size(), "VGM: wait cut short");
            now += Little(file, at + 1, 2);
            at += 3;
        } else if (command == 0x62 || command == 0x63) {
            now += command == 0x62 ? 735 : 882;
            ++at;
        } else if (command >= 0x70 && command <= 0x7F) {
            now += command - 0x70 + 1;
            ++at;
        } else {
            Fail("VGM: a command a YM2413 log does not hold", std::to_string(command));
        }
    }
    const std::size_t afterEnd = at + 1;
    Require(Little(file, 0x18) == now, "VGM: total samples are not the sum of the waits");
    Require(now == stream.endSample, "VGM: its waits do not end where the stream ends");
    Require(writes == stream.writes, "VGM: its writes are not the stream's");

    // The GD3 tag follows the end mark, eleven texts filling it, the first the title.
    const std::uint32_t gd3Field = Little(file, 0x14);
    Require(gd3Field != 0 && 0x14 + std::size_t{gd3Field} == afterEnd, "VGM: the end mark is not the commands' end");
    Require(afterEnd + 12 <= file.size() && file.substr(afterEnd, 4) == "Gd3 ", "VGM: no GD3 tag after the end mark");
    Require(Little(file, afterEnd + 4) == 0x100, "VGM: GD3 version is not 1.00");
    Require(afterEnd + 12 + Little(file, afterEnd + 8) == file.size(), "VGM: GD3 length is not the rest of the file");
    std::vector<std::u16string> texts(1);
    for (std::size_t i = afterEnd + 12; i < file.size(); i += 2) {
        Require(i + 2 <= file.size(), "VGM: GD3 ends within a character");
        const auto unit = static_cast<char16_t>(Little(file, i, 2));
        if (unit == 0) {
            texts.emplace_back();
        } else {
            texts.back().push_back(unit);
        }
    }
    Require(texts.size() == 12 && texts.back().empty(), "VGM: GD3 does not hold eleven texts");
    Require(texts[0] == std::u16string(title.begin(), title.end()), "VGM: GD3 title is not the input's name");
}

// The cartridge image read as its header and the player's stream format say.
void CheckRom(std::string_view image, const RegisterStream& stream) {
    const std::size_t banks = image.size() / kBankBytes;
    Require(image.size() % kBankBytes == 0 && std::has_single_bit(banks), "ROM: size is not a power-of-two banks");
    Require(banks >= 2 && banks <= kMapperBanks, "ROM: bank count outside 2 .. 256", std::to_string(banks));
    Require(image.substr(0, 2) == "AB", "ROM: no AB header");
    const std::uint32_t init = Little(image, 2, 2);
    Require(init >= 0x4010 && init < 0x8000, "ROM: INIT is not in bank 0 past the header", std::to_string(init));

    std::vector<RegisterWrite> writes;
    std::int64_t tick = 0;
    std::size_t at = kBankBytes;
    for (;;) {
        Require(at < image.size(), "ROM: the stream has no end byte");
        const auto byte = static_cast<std::uint8_t>(image[at++]);
        if (byte == 0xFF) break;
        if (byte >= 0x80) {
            tick += byte - 0x7F;
            continue;
        }
        // 40h + r: PSG register r.
        const bool psg = byte >= 0x40;
        Require(at < image.size(), "ROM: a register without its value");
        const auto value = static_cast<std::uint8_t>(image[at++]);
        Require(psg ? IsMsxPsgWrite(byte - 0x40u, value) : IsChipRegister(byte), "ROM: a register the chip has not",
                std::to_string(byte));
        writes.push_back({tick * kSamplesPerTick, static_cast<std::uint8_t>(psg ? byte - 0x40 : byte), value,
                          psg ? Chip::Psg : Chip::Fm});
    }
    const std::size_t streamBytes = at - kBankBytes;
    Require(banks / 2 < 1 + (streamBytes + kBankBytes - 1) / kBankBytes, "ROM: larger than it needs to be");
    for (std::size_t i = at; i < image.size(); ++i) {
        Require(static_cast<std::uint8_t>(image[i]) == 0xFF, "ROM: something after the end byte but padding");
    }

    std::vector<RegisterWrite> expected = stream.writes;
    for (RegisterWrite& write : expected) write.sample = write.sample / kSamplesPerTick * kSamplesPerTick;
    Require(writes == expected, "ROM: its writes are not the stream's, each at its tick");
    const std::int64_t lastTick = stream.writes.empty() ? 0 : stream.writes.back().sample / kSamplesPerTick;
    Require(tick == std::max(stream.endSample / kSamplesPerTick, lastTick), "ROM: its waits do not end at the end");
}

void CheckFiles(const RegisterStream& stream, const std::string& title) {
    CheckStream(stream);
    CheckVgm(varnolt::msx::VgmFileOfStream(stream, {title, "Varnolt", "varnolt vgm " + title}), stream, title);
    try {
        CheckRom(varnolt::msx::CartridgeRomOfStream(stream), stream);
    } catch (const std::length_error& error) {
        // Refused only when it cannot fit: two bytes a write and one a tick is more than it takes.
        const std::int64_t lastTick = stream.writes.empty() ? 0 : stream.writes.back().sample / kSamplesPerTick;
        const std::int64_t mostBytes = std::int64_t{2} * static_cast<std::int64_t>(stream.writes.size()) +
                                       std::max(stream.endSample / kSamplesPerTick, lastTick) + 1;
        Require(mostBytes > static_cast<std::int64_t>((kMapperBanks - 1) * kBankBytes),
                "ROM refused a stream that fits", error.what());
    } catch (const std::logic_error& error) {
        Fail("ROM writer refused the stream", error.what());
    }
}

// Only the channels played: registers 1xh, 2xh and 3xh of channel 0 .. count - 1.
void CheckChannels(const RegisterStream& stream, std::size_t count) {
    for (const RegisterWrite& write : stream.writes) {
        if (write.reg >= 0x10) {
            Require(std::size_t{write.reg & 0x0Fu} < count, "a write to a channel beyond those played",
                    WriteText(write));
        }
    }
}

// The analysis' own stream, as AnalysisToPlay makes it, and what it must hold.
void AnalysisRoad(const std::string& path, std::size_t fileSize, std::uint8_t choices, std::string_view volumeText) {
    const std::optional<std::int32_t> volume = varnolt::VolumePercentOf(volumeText);
    if (!volume) return;  // refused before the file is read
    varnolt::ConversionOptions options;
    options.channelCount = (choices & 0x07) + 1;
    options.framesPerSecond = kUnits[choices >> 3 & 0x07];
    options.volumePercent = *volume;
    varnolt::msx::AnalysisStream made;
    if (!varnolt::msx::StreamOfAnalysis(path, options, made).Succeeded()) return;

    const auto frames = static_cast<std::int64_t>(fileSize / 64) - 1;
    Require(made.frameCount == frames, "frame count is not the file's records but the trailer");
    if (options.framesPerSecond != varnolt::kFrameRateOfTheFile) {
        Require(made.framesPerSecond == options.framesPerSecond, "the unit is not the one chosen");
    }
    const std::int32_t rate = made.framesPerSecond;
    Require(rate == 15 || rate == 20 || rate == 30 || rate == 60, "the unit is none of the four");
    Require(made.stream.endSample == frames * 44100 / rate, "stream does not end with the last frame");
    Require(made.soundingEndSample >= 0 && made.soundingEndSample <= made.stream.endSample, "sounding past the end");
    CheckChannels(made.stream, static_cast<std::size_t>(options.channelCount));
    CheckFiles(made.stream, varnolt::BaseNameOf(path));
}

// The program's score as the check lets it through, and its stream, as WriteChipFile makes it.
void ProgramRoad(const std::string& path) {
    std::string text;
    const std::string problem = varnolt::msx::ReadProgramFile(path, [&](std::string_view piece) { text += piece; });
    Require(problem.empty(), "a fuzz input file could not be read", problem);
    const varnolt::msx::ProgramScore score = varnolt::msx::CheckedScoreOfProgram(
        text, varnolt::msx::kLongestScoreTicks, [](const std::string&) {}, varnolt::msx::MemoryLimit::None);
    if (!score.problems.empty()) return;
    const RegisterStream stream = varnolt::msx::StreamOfScore(score.channels);
    CheckChannels(stream, score.channels.size());
    CheckFiles(stream, varnolt::BaseNameOf(path));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    folder = fuzzsupport::MakeScratchFolder("varnolt-fuzz-export");
    std::atexit(RemoveScratchFolder);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return -1;
    // The kind is told by a file's first bytes and size (and a .dat name), so the road starts
    // from a file as the commands' does.
    const std::string path = (data[0] & 0x40) != 0 ? DatPath() : PlainPath();
    RemoveInputFiles();
    fuzzsupport::WriteWholeFile(path, data + 2, size - 2);

    try {
        switch (varnolt::KindOfFile(path).kind) {
            case varnolt::FileKind::AnalysisFile: AnalysisRoad(path, size - 2, data[0], kVolumes[data[1] % 16]); break;
            // What the commands read as a program text; any other kind they refuse.
            case varnolt::FileKind::Empty:
            case varnolt::FileKind::Text:
            case varnolt::FileKind::Picture: ProgramRoad(path); break;
            default: break;
        }
    } catch (const std::system_error& error) {
        fuzzsupport::Fail("system error on a healthy disk", error.what());
    }
    return 0;
}
