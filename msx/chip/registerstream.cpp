#include "registerstream.h"

#include <algorithm>
#include <charconv>
#include <string_view>

#include "mmlwriter.h"

namespace varnolt::msx {

namespace {

constexpr std::uint8_t kKeyOn = 0x10;

// The 16 integers of T as line 20 of the set-up lines assigns them ("T(8)=&H3F22:...").
std::array<std::uint16_t, 16> Voice63Array() {
    std::array<std::uint16_t, 16> words{};
    std::string_view text = kProgramSetUpLines;
    for (std::size_t at = text.find("T("); at != std::string_view::npos; at = text.find("T(", at + 1)) {
        unsigned index = 0;
        unsigned value = 0;
        const char* end = text.data() + text.size();
        const auto [afterIndex, indexError] = std::from_chars(text.data() + at + 2, end, index);
        if (indexError != std::errc{} || std::string_view(afterIndex, 4) != ")=&H") continue;
        std::from_chars(afterIndex + 4, end, value, 16);
        if (index < words.size()) words[index] = static_cast<std::uint16_t>(value);
    }
    return words;
}

class StreamMaker {
public:
    explicit StreamMaker(std::size_t channelCount) : channels_(channelCount, {-1, -1, -1}) {}

    void Write(std::int64_t sample, std::uint8_t reg, std::uint8_t value) {
        stream_.writes.push_back({sample, reg, value});
    }

    // Writes a channel register when its value changes, and the first time whatever it is.
    void Set(std::int64_t sample, std::size_t channel, int base, std::uint8_t value) {
        int& held = channels_[channel][static_cast<std::size_t>(base >> 4) - 1];
        if (held == value) return;
        held = value;
        Write(sample, static_cast<std::uint8_t>(base + static_cast<int>(channel)), value);
    }

    std::uint8_t Held(std::size_t channel, int base) const {
        return static_cast<std::uint8_t>(channels_[channel][static_cast<std::size_t>(base >> 4) - 1]);
    }

    RegisterStream Finish(std::int64_t endSample) {
        // Channels are made one after another; the chip must get them in time order.
        std::ranges::stable_sort(stream_.writes, {}, &RegisterWrite::sample);
        stream_.endSample = endSample;
        return std::move(stream_);
    }

private:
    RegisterStream stream_;
    std::vector<std::array<int, 3>> channels_;  // registers 0x10, 0x20, 0x30 of each channel; -1 unwritten
};

}  // namespace

std::array<std::uint8_t, 8> Voice63Instrument() {
    // The array's 32 bytes: 16 of name and settings, then the modulator's four bytes (from
    // byte 16) and the carrier's (from byte 24), each AM/VIB/EG/KSR/MULT, KSL/TL, AR/DR,
    // SL/RR. The carrier's TL is the channel's volume register, so only its KSL is taken;
    // the wave form and feedback bits of register 3 are 0 in this voice.
    const std::array<std::uint16_t, 16> words = Voice63Array();
    const auto byte = [&](int index) {
        const std::uint16_t word = words[static_cast<std::size_t>(index / 2)];
        return static_cast<std::uint8_t>(index % 2 == 0 ? word & 0xFF : word >> 8);
    };
    return {byte(16), byte(24), byte(17), static_cast<std::uint8_t>(byte(25) & 0xC0),
            byte(18), byte(26), byte(19), byte(27)};
}

RegisterStream StreamOfScore(const std::vector<ChannelScore>& channels) {
    StreamMaker maker(channels.size());
    const std::array<std::uint8_t, 8> instrument = Voice63Instrument();
    for (std::size_t reg = 0; reg < instrument.size(); ++reg) {
        maker.Write(0, static_cast<std::uint8_t>(reg), instrument[reg]);
    }

    std::int64_t endSample = 0;
    for (std::size_t k = 0; k < channels.size(); ++k) {
        const ChannelScore& score = channels[k];
        const std::vector<std::int64_t> boundaries = TickBoundaries(score);
        bool keyDown = false;
        bool tiedOn = false;  // the previous note ties into this event
        for (std::size_t e = 0; e < score.size(); ++e) {
            const ChannelEvent& event = score[e];
            const std::int64_t at = boundaries[e] * kSamplesPerTick;
            if (event.note < 0 || !tiedOn) {
                if (keyDown) maker.Set(at, k, 0x20, maker.Held(k, 0x20) & ~kKeyOn);
                keyDown = false;
            }
            if (event.note >= 0) {
                const ChipPitch pitch = ChipPitchOfNote(event.note);
                const std::int64_t when = keyDown ? at : at + 1;  // a strike waits for its key-off
                maker.Set(when, k, 0x10, static_cast<std::uint8_t>(pitch.fnumber & 0xFF));
                maker.Set(when, k, 0x30, static_cast<std::uint8_t>(VolumeRegister(event.volume)));
                maker.Set(when, k, 0x20, static_cast<std::uint8_t>(kKeyOn | pitch.block << 1 | pitch.fnumber >> 8));
                keyDown = true;
            }
            tiedOn = event.note >= 0 && event.tied;
        }
        const std::int64_t end = boundaries.back() * kSamplesPerTick;
        if (keyDown) maker.Set(end, k, 0x20, maker.Held(k, 0x20) & ~kKeyOn);
        endSample = std::max(endSample, end);
    }
    return maker.Finish(endSample);
}

std::vector<double> RenderScore(const std::vector<ChannelScore>& channels, int sampleRate) {
    return RenderStream(StreamOfScore(channels), channels.size(), sampleRate);
}

}  // namespace varnolt::msx
