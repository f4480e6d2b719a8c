// The MSX's PSG, an AY-3-8910 (or its twin the YM2149) on I/O ports #A0-#A2: its sound
// registers, named by what they hold, as the chip's data sheet lays them out.
#pragma once

#include <cstdint>

namespace varnolt::msx::ay8910 {

// Half the MSX's colour-burst crystal, 3,579,545 / 2 Hz.
inline constexpr double kClock = 3579545.0 / 2;

// 0-5: each tone channel's period, fine (8 bits) and coarse (4 bits), at 2 x channel.
inline constexpr std::uint8_t kToneFine = 0;
inline constexpr std::uint8_t kToneCoarse = 1;
inline constexpr std::uint8_t kNoisePeriod = 6;  // 5 bits
// Bits 0-2 turn the tone of channels A-C off, bits 3-5 their noise.
inline constexpr std::uint8_t kMixer = 7;
inline constexpr std::uint8_t kVolume = 8;  // 8-10: channels A-C, 0-15; bit 4 hands it to the envelope
inline constexpr std::uint8_t kEnvelopeFine = 11;
inline constexpr std::uint8_t kEnvelopeCoarse = 12;
inline constexpr std::uint8_t kEnvelopeShape = 13;
// 14 and 15 are the I/O ports (joysticks, keyboard layout, the kana lamp): no sound.
inline constexpr std::uint8_t kSoundRegisterCount = 14;
inline constexpr int kChannels = 3;

// On an MSX the mixer's bit 7 must stay 1 (port B an output) and bit 6 stay 0 (port A an
// input), or the joysticks and the keyboard's lines are driven against each other.
inline constexpr std::uint8_t kMixerPortBits = 0xC0;
inline constexpr std::uint8_t kMixerPortsAsOnAnMsx = 0x80;

// A write an MSX program may make for sound.
inline constexpr bool IsMsxSoundWrite(std::uint8_t reg, std::uint8_t value) {
    return reg < kSoundRegisterCount && (reg != kMixer || (value & kMixerPortBits) == kMixerPortsAsOnAnMsx);
}

}  // namespace varnolt::msx::ay8910
