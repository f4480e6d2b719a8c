#include "cartridgerom.h"

#include <algorithm>
#include <bit>
#include <stdexcept>
#include <string>
#include <vector>

#include "ay8910.h"
#include "cartridgeplayer.h"

namespace varnolt::msx {

namespace {

static_assert(kCartridgePlayer.size() == kRomBankBytes, "the player fills bank 0 exactly");

constexpr int kFirstMissingRegister = kRomPsgBase;  // the YM2413's registers end at 0x38
static_assert(kRomPsgBase + ay8910::kSoundRegisterCount <= kRomWaitBase);

void AppendWait(std::vector<std::uint8_t>& bytes, std::int64_t ticks) {
    for (; ticks > 0; ticks -= kRomLongestWait) {
        const std::int64_t step = std::min<std::int64_t>(ticks, kRomLongestWait);
        bytes.push_back(static_cast<std::uint8_t>(kRomWaitBase + step - 1));
    }
}

std::vector<std::uint8_t> StreamBytes(const RegisterStream& stream) {
    std::vector<std::uint8_t> bytes;
    bytes.reserve(stream.writes.size() * 2 + 16);
    std::int64_t tick = 0;
    for (const RegisterWrite& write : stream.writes) {
        if (write.chip == Chip::Fm && write.reg >= kFirstMissingRegister) {
            throw std::invalid_argument("register " + std::to_string(write.reg) +
                                        " is not a YM2413 register (they end at 56)");
        }
        RequireMsxSoundWrite(write);
        if (write.sample < tick * kSamplesPerTick) {
            throw std::invalid_argument("the write at sample " + std::to_string(write.sample) +
                                        (write.sample < 0 ? " is before the start" : " follows one of a later tick"));
        }
        const std::int64_t writeTick = write.sample / kSamplesPerTick;
        AppendWait(bytes, writeTick - tick);
        tick = writeTick;
        bytes.push_back(write.chip == Chip::Psg ? static_cast<std::uint8_t>(kRomPsgBase + write.reg) : write.reg);
        bytes.push_back(write.value);
    }
    AppendWait(bytes, std::max<std::int64_t>(stream.endSample, 0) / kSamplesPerTick - tick);
    bytes.push_back(kRomEnd);
    return bytes;
}

}  // namespace

std::string CartridgeRomOfStream(const RegisterStream& stream) {
    const std::vector<std::uint8_t> bytes = StreamBytes(stream);
    const std::size_t banks = 1 + (bytes.size() + kRomBankBytes - 1) / kRomBankBytes;
    if (banks > kRomMaxBanks) {
        throw std::length_error("the stream takes " + std::to_string(banks) + " banks of 16 KB with the player; " +
                                "an ASCII16 cartridge has at most " + std::to_string(kRomMaxBanks) + " (4 MB)");
    }
    // A power of two, the sizes ROM chips come in (openMSX also took a 48 KB image).
    std::string image(std::bit_ceil(banks) * kRomBankBytes, static_cast<char>(0xFF));
    std::copy(kCartridgePlayer.begin(), kCartridgePlayer.end(), image.begin());
    std::copy(bytes.begin(), bytes.end(), image.begin() + static_cast<std::ptrdiff_t>(kRomBankBytes));
    return image;
}

}  // namespace varnolt::msx
