// The YM2413 (OPLL), MSX-MUSIC's FM chip: its registers, named by what they hold, and the
// one instrument Varnolt gives it, voice 63. Register numbers and fields as the chip's
// application manual lays them out.
#pragma once

#include <array>
#include <cstdint>

namespace varnolt::msx::ym2413 {

inline constexpr int kClock = 3579545;  // the MSX's colour-burst crystal drives MSX-MUSIC

// 0x00-0x07: the custom instrument, a parameter for the modulator, then the carrier.
inline constexpr std::uint8_t kModulatorAmVibEgKsrMult = 0x00;
inline constexpr std::uint8_t kCarrierAmVibEgKsrMult = 0x01;
inline constexpr std::uint8_t kModulatorKslTl = 0x02;          // key scale level, total level
inline constexpr std::uint8_t kCarrierKslWaveFeedback = 0x03;  // KSL; both wave forms; feedback
inline constexpr std::uint8_t kModulatorArDr = 0x04;           // attack and decay rates
inline constexpr std::uint8_t kCarrierArDr = 0x05;
inline constexpr std::uint8_t kModulatorSlRr = 0x06;  // sustain level, release rate
inline constexpr std::uint8_t kCarrierSlRr = 0x07;
inline constexpr std::uint8_t kInstrumentRegisterCount = 8;

// 0x10-0x18, 0x20-0x28 and 0x30-0x38: a register of each kind per channel, at base + channel.
inline constexpr std::uint8_t kFnumberLow = 0x10;  // F-number bits 0-7
inline constexpr std::uint8_t kSustainKeyBlockFnumberHigh = 0x20;
inline constexpr std::uint8_t kInstrumentVolume = 0x30;     // instrument (high nibble), volume (low)
inline constexpr std::uint8_t kChannelRegisterMask = 0x0F;  // the channel, in a channel register

// The fields of 0x20-0x28 and 0x30-0x38.
inline constexpr std::uint8_t kFnumberHighBit = 0x01;  // F-number bit 8
inline constexpr int kBlockShift = 1;                  // the block, bits 1-3
inline constexpr std::uint8_t kBlockMask = 0x07;
inline constexpr std::uint8_t kKeyOn = 0x10;
inline constexpr std::uint8_t kVolumeMask = 0x0F;  // attenuation in steps of 3 dB
inline constexpr int kHighestFnumber = 511;
inline constexpr int kHighestBlock = 7;

inline constexpr std::uint8_t ChannelRegister(std::uint8_t base, int channel) {
    return static_cast<std::uint8_t>(base + channel);
}

// The frequency multiple each MULT field value (bits 0-3 of registers 0 and 1) gives an
// operator.
inline constexpr std::array<double, 16> kMultiples = {0.5, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 10, 12, 12, 15, 15};

// Voice 63, registers 0x00-0x07: both operators at MULT 2 and sustained; the modulator
// fully attenuated (TL 63), so that the carrier's sine alone sounds, all but a small leak;
// the carrier at once to full level (AR 15), held (SL 0) and let go at rate 15.
inline constexpr std::array<std::uint8_t, kInstrumentRegisterCount> kVoice63 = {0x22, 0x22, 0x3F, 0x00,
                                                                                0xF0, 0xF0, 0x00, 0x0F};

// The frequency multiple of voice 63's carrier: octave o plays in block o - 1.
inline constexpr double kVoice63Multiple = kMultiples[kVoice63[kCarrierAmVibEgKsrMult] & 0x0F];

}  // namespace varnolt::msx::ym2413
