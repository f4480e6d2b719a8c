// The MSX's PSG, an AY-3-8910 (or the YM2149 that copies it) on I/O ports #A0 (register
// number) and #A1 (value): its sound registers, named by what they hold, and its clock.
#pragma once

#include <cstdint>

#include "ym2413.h"

namespace varnolt::msx::ay8910 {

// Half the colour-burst crystal that drives the Z80 and MSX-MUSIC.
inline constexpr double kClock = ym2413::kClock / 2.0;
inline constexpr int kChannels = 3;

// 0-5: each channel's tone period, 12 bits, in a low and a high register: clock / 16 / period.
inline constexpr std::uint8_t kTonePeriodLow = 0x00;   // + 2 x channel
inline constexpr std::uint8_t kTonePeriodHigh = 0x01;  // + 2 x channel, bits 0-3
inline constexpr std::uint8_t kTonePeriodHighMask = 0x0F;
// 6: the noise's period, 5 bits: the noise changes clock / 16 / period times a second.
inline constexpr std::uint8_t kNoisePeriod = 0x06;
inline constexpr std::uint8_t kNoisePeriodMask = 0x1F;
// 7: bits 0-2 turn each channel's tone off, bits 3-5 its noise. On an MSX bit 7 must stay 1
// (port B an output) and bit 6 stay 0 (port A an input), or the joysticks' and the
// keyboard's lines are driven against each other.
inline constexpr std::uint8_t kMixer = 0x07;
inline constexpr std::uint8_t kToneOff = 0x01;   // << channel
inline constexpr std::uint8_t kNoiseOff = 0x08;  // << channel
inline constexpr std::uint8_t kMixerPortBits = 0xC0;
inline constexpr std::uint8_t kMixerOfTheMsx = 0x80;
// 8-10: each channel's volume, 0-15; bit 4 hands the volume to the envelope.
inline constexpr std::uint8_t kVolume = 0x08;  // + channel
inline constexpr std::uint8_t kVolumeMask = 0x0F;
inline constexpr std::uint8_t kEnvelopeOn = 0x10;
// 11-13: the envelope's period (low, high) and shape.
inline constexpr std::uint8_t kEnvelopePeriodLow = 0x0B;
inline constexpr std::uint8_t kEnvelopePeriodHigh = 0x0C;
inline constexpr std::uint8_t kEnvelopeShape = 0x0D;
inline constexpr std::uint8_t kSoundRegisterCount = 14;  // 14 and 15 are the joystick ports

inline constexpr std::uint8_t TonePeriodLow(int channel) {
    return static_cast<std::uint8_t>(kTonePeriodLow + 2 * channel);
}
inline constexpr std::uint8_t TonePeriodHigh(int channel) {
    return static_cast<std::uint8_t>(kTonePeriodHigh + 2 * channel);
}
inline constexpr std::uint8_t Volume(int channel) { return static_cast<std::uint8_t>(kVolume + channel); }

// A write an MSX program may make for sound.
inline constexpr bool IsMsxSoundWrite(std::uint8_t reg, std::uint8_t value) {
    return reg < kSoundRegisterCount && (reg != kMixer || (value & kMixerPortBits) == kMixerOfTheMsx);
}

}  // namespace varnolt::msx::ay8910
