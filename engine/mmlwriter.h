// The MSX-BASIC program text: three set-up lines defining FM voice 63, then one PLAY#2
// statement per six frames, one MML string per channel.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "msxmusic.h"
#include "worktables.h"

namespace varnolt {

namespace setup {

// Text made at compile time, for the set-up lines.
struct LineText {
    std::array<char, 160> bytes{};
    std::size_t size = 0;

    constexpr void Append(std::string_view text) {
        for (const char c : text) bytes[size++] = c;
    }
    constexpr void AppendNumber(unsigned value, unsigned base) {
        std::array<char, 8> digits{};
        std::size_t count = 0;
        do {
            digits[count++] = "0123456789ABCDEF"[value % base];
            value /= base;
        } while (value != 0);
        while (count > 0) bytes[size++] = digits[--count];
    }
};

// Line 10 switches MSX-MUSIC on; lines 20 and 30 put voice 63's registers into the
// array T, element by element where they are not 0 ("T(8)=&H3F22"), and T into voice 63.
constexpr LineText MakeSetUpLines() {
    LineText text;
    text.Append("10 _MUSIC(1,0,1,1,1,1,1)\r\n20 DEFINTT:DIMT(");
    text.AppendNumber(msx::kVoiceArrayWords - 1, 10);
    text.Append(")");
    const auto words = msx::VoiceArrayOf(msx::ym2413::kVoice63);
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (words[i] == 0) continue;
        text.Append(":T(");
        text.AppendNumber(static_cast<unsigned>(i), 10);
        text.Append(")=&H");
        text.AppendNumber(words[i], 16);
    }
    text.Append("\r\n30 _VOICE COPY(T,@");
    text.AppendNumber(msx::kProgramVoice, 10);
    text.Append(")\r\n");
    return text;
}
inline constexpr LineText kSetUpLines = MakeSetUpLines();

}  // namespace setup

// The three lines every program begins with.
inline constexpr std::string_view kProgramSetUpLines(setup::kSetUpLines.bytes.data(), setup::kSetUpLines.size);

// The statements: six frames each, numbered from 1000 in steps of 10.
inline constexpr int kFramesPerLine = 6;
inline constexpr int kFirstLineNumber = 1000;
inline constexpr int kLineNumberStep = 10;

// The frames that the statements before a line number play.
inline constexpr int FramesBeforeLine(int lineNumber) {
    return lineNumber <= kFirstLineNumber ? 0 : (lineNumber - kFirstLineNumber) / kLineNumberStep * kFramesPerLine;
}

// Note names by semitone within the octave, as MML writes them: sharps with "+".
inline constexpr std::array<std::string_view, 12> kNoteNames = {"C",  "C+", "D",  "D+", "E",  "F",
                                                                "F+", "G",  "G+", "A",  "A+", "B"};

// A statement line begins with at most a five-digit number and " PLAY#2,".
inline constexpr int kLongestLineStartBytes = 5 + 8;
// A frame's most: "V15O8C+&", a volume, an octave, a sharp and the tie.
inline constexpr int kLongestFrameBytes = 8;
// The most bytes the statements of six frames take: a line longer than LOAD keeps
// (msx::kLongestLoadedLine) is split into two of three frames, each its start, five strings
// of three frames in quotes, the commas between them and CR LF.
inline constexpr int kLongestHalfLineBytes =
    kLongestLineStartBytes + kNoteVolumeChannels * (2 + 3 * kLongestFrameBytes) + kNoteVolumeChannels - 1 + 2;
inline constexpr int kLongestSixFramesBytes = 2 * kLongestHalfLineBytes;
// The first line's strings each begin with a tempo header ("@63T240L60" at most).
inline constexpr int kLongestTempoHeaderBytes = 10;
inline constexpr int kTempoHeadersBytes = kNoteVolumeChannels * kLongestTempoHeaderBytes;

// At most this many bytes are written for frameCount frames.
inline constexpr std::int64_t LongestProgramBytes(int frameCount) {
    const std::int64_t lineCount = (frameCount + kFramesPerLine - 1) / kFramesPerLine;
    return static_cast<std::int64_t>(kProgramSetUpLines.size()) + kTempoHeadersBytes +
           lineCount * kLongestSixFramesBytes;
}

// Writes the program for the note and volume table into the text buffer from its first
// byte and returns its length in bytes (115 for no frame; at most
// LongestProgramBytes(frameCount)).
// Reads: noteVolumeTable (NoteVolumeTable). Writes: textBuffer (TextBuffer).
int WriteMmlProgram(int frameCount, int channelCount, int framesPerSecond, const NoteVolumeArray& noteVolumeTable,
                    TextArray& textBuffer);

// Bytes AppendDecimal stores whatever the length of the number.
inline constexpr int kDecimalStoreBytes = 10;

// The decimal text of value (at most its first 10 characters) at position, which advances
// past it. kDecimalStoreBytes are stored whatever the length: those past the digits are
// for what the caller writes next.
void AppendDecimal(char*& position, std::int32_t value);

}  // namespace varnolt
