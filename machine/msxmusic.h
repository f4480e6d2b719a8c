// What an MSX with MSX-MUSIC gives a converted program: the notes PLAY #2 plays, the FM
// channels the set-up lines give it, and the memory it runs in. Every layer that needs one
// of these takes it from here.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "ym2413.h"

namespace varnolt::msx {

// PLAY plays octaves 1 to 8 and stops on O0 and O9 and up. Notes are counted in semitones,
// octave x 12 + semitone (57 is A of octave 4).
inline constexpr int kLowestPlayableOctave = 1;
inline constexpr int kHighestPlayableOctave = 8;
inline constexpr int kLowestPlayableNote = 12 * kLowestPlayableOctave;         // C1
inline constexpr int kHighestPlayableNote = 12 * kHighestPlayableOctave + 11;  // B8
// The same range in hertz, for what analyses sound: from C1 (below it the converter
// mutes) up to the frequency where B8 would round to C9.
inline constexpr double kLowestPlayableHz = 32.703195662574829;
inline constexpr double kHighestPlayableHz = 8133.6;

// "_MUSIC(1,0,1,1,1,1,1)" gives PLAY #2 five FM channels, a string each; a sixth string
// would play the rhythm part. A program gives the sound three, four or five of them.
inline constexpr int kFmChannelsOfTheSetUp = 5;
inline constexpr std::array<int, 3> kChannelCounts = {3, 4, 5};
inline constexpr int kMostChannels = kChannelCounts.back();
inline constexpr int kDefaultChannelCount = 4;
static_assert(kMostChannels <= kFmChannelsOfTheSetUp);

// LOAD of an ASCII program keeps the first 255 characters of a line (CR LF not counted)
// and reads the rest as a line without a number: the writer keeps its lines within it,
// check reports longer ones.
inline constexpr std::size_t kLongestLoadedLine = 255;

// The longest sound Varnolt makes for the machine: a program of the longest analysis file
// plays 20 minutes (17999 frames of 1/15 s), and a recording in memory may last as long as
// this. A text that asks for days of sound is refused rather than filling the memory.
inline constexpr int kLongestScoreMinutes = 25;

// The voice every string of a converted program plays ("@63"), which its set-up lines fill
// with ym2413::kVoice63 through "_VOICE COPY(T,@63)".
inline constexpr int kProgramVoice = 63;

// _VOICE COPY takes a voice from an array of 16 integers, two bytes each, low byte first:
// 16 bytes of name and settings, then the modulator's four bytes from byte 16 and the
// carrier's from byte 24, each AM/VIB/EG/KSR/MULT, KSL/TL, AR/DR, SL/RR. The carrier's TL
// is the channel's volume register, so its byte holds only the KSL of register 3; the
// wave forms and feedback of register 3 go into the settings, and are 0 here.
inline constexpr int kVoiceArrayWords = 16;
constexpr std::array<std::uint16_t, kVoiceArrayWords> VoiceArrayOf(
    const std::array<std::uint8_t, ym2413::kInstrumentRegisterCount>& instrument) {
    using namespace ym2413;
    const auto word = [](int low, int high) { return static_cast<std::uint16_t>(low | high << 8); };
    std::array<std::uint16_t, kVoiceArrayWords> words{};
    words[8] = word(instrument[kModulatorAmVibEgKsrMult], instrument[kModulatorKslTl]);
    words[9] = word(instrument[kModulatorArDr], instrument[kModulatorSlRr]);
    words[12] = word(instrument[kCarrierAmVibEgKsrMult], instrument[kCarrierKslWaveFeedback] & 0xC0);
    words[13] = word(instrument[kCarrierArDr], instrument[kCarrierSlRr]);
    return words;
}
static_assert((ym2413::kVoice63[ym2413::kCarrierKslWaveFeedback] & 0x3F) == 0,
              "voice 63's wave forms and feedback would need the array's settings bytes");

// The memory a program may use on an MSX2+ with a disk drive once _MUSIC has run. Such a
// machine (Disk BASIC 1, one drive answering as A: and B:) starts with "23414 Bytes free";
// CALL MUSIC lowers the top of BASIC's memory by 807 bytes for MSX-MUSIC's work area
// (msx.org wiki, "CALL MUSIC"). The free figure is what FRE(0) counts: the empty program's
// two-byte end link is already in use, so a comparison with the loaded size errs by those
// two bytes on the safe side.
inline constexpr std::int64_t kStartupBytesFree = 23414;
inline constexpr std::int64_t kMusicWorkAreaBytes = 807;
inline constexpr std::int64_t kFreeBytesAfterMusic = kStartupBytesFree - kMusicWorkAreaBytes;

}  // namespace varnolt::msx
