// The MSX-BASIC program text: three set-up lines defining FM voice 63, then one PLAY#2
// statement per six frames, one MML string per channel.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "worktables.h"

namespace varnolt {

// Line 10 switches MSX-MUSIC on; lines 20 and 30 put an instrument into voice 63, whose
// modulator is fully attenuated: the carrier's sine alone sounds.
inline constexpr std::string_view kProgramSetUpLines =
    "10 _MUSIC(1,0,1,1,1,1,1)\r\n"
    "20 DEFINTT:DIMT(15):T(8)=&H3F22:T(9)=&HF0:T(12)=&H22:T(13)=&HFF0\r\n"
    "30 _VOICE COPY(T,@63)\r\n";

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

// The most bytes the statements of six frames take: a line longer than LOAD keeps (255
// characters) is split into two of three frames, each a five-digit number, " PLAY#2,",
// five strings of three "V15O8C+&" in quotes, the commas between them and CR LF.
inline constexpr int kLongestHalfLineBytes = 5 + 8 + kNoteVolumeChannels * (2 + 3 * 8) + kNoteVolumeChannels - 1 + 2;
inline constexpr int kLongestSixFramesBytes = 2 * kLongestHalfLineBytes;
// The first line's strings each begin with a tempo header ("@63T240L60" at most).
inline constexpr int kTempoHeadersBytes = kNoteVolumeChannels * 10;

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
