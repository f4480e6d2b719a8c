/*
 * Turns the strings of a score into one time-ordered stream of YM2413 register writes, and renders
 * a score through that stream. StreamMaker collects writes channel after channel, remembering each
 * channel's three registers so that a value already held is not written again. StreamOfScore
 * writes the instrument registers at sample 0, then walks each channel's events on their tick
 * boundaries. Finish must come last: it sorts the writes of all channels by time.
 */
#include "registerstream.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "ay8910.h"
#include "ym2413.h"

namespace varnolt::msx {

namespace {

using namespace ym2413;

class StreamMaker {
public:
    // -1 never equals a byte value, so the first Set of each register always writes it.
    explicit StreamMaker(std::size_t channelCount) : channels_(channelCount, {-1, -1, -1}) {}

    void Write(std::int64_t sample, std::uint8_t reg, std::uint8_t value) {
        // Goes straight into the stream with nothing remembered; the chip field keeps its default,
        // Fm.
        stream_.writes.push_back({sample, reg, value});
    }

    // Writes a channel register when its value changes, and the first time whatever it is.
    void Set(std::int64_t sample, std::size_t channel, std::uint8_t base, std::uint8_t value) {
        // The register kind comes from base >> 4 minus one, so only the three channel register
        // bases may be passed.
        int& held = channels_[channel][KindOf(base)];
        if (held == value) return;
        held = value;
        Write(sample, ChannelRegister(base, static_cast<int>(channel)), value);
    }

    // Meaningful only once the register has been set; an unwritten -1 would come back as 0xFF.
    std::uint8_t Held(std::size_t channel, std::uint8_t base) const {
        return static_cast<std::uint8_t>(channels_[channel][KindOf(base)]);
    }

    RegisterStream Finish(std::int64_t endSample) {
        // Channels are made one after another; the chip must get them in time order.
        std::ranges::stable_sort(stream_.writes, {}, &RegisterWrite::sample);
        stream_.endSample = endSample;
        return std::move(stream_);
    }

private:
    // 0 for kFnumberLow, 1 for kSustainKeyBlockFnumberHigh, 2 for kInstrumentVolume.
    static std::size_t KindOf(std::uint8_t base) { return static_cast<std::size_t>(base >> 4) - 1; }

    RegisterStream stream_;
    std::vector<std::array<int, 3>> channels_;  // each channel's three registers; -1 unwritten
};

// Clears only the key-on bit; block and F-number stay as held, so the released note keeps its
// pitch. Set drops the write if the key is already off.
void KeyOff(StreamMaker& maker, std::int64_t sample, std::size_t channel) {
    maker.Set(sample, channel, kSustainKeyBlockFnumberHigh,
              maker.Held(channel, kSustainKeyBlockFnumberHigh) & static_cast<std::uint8_t>(~kKeyOn));
}

}  // namespace

void RequireMsxSoundWrite(const RegisterWrite& write) {
    // FM writes always pass; only PSG writes are checked.
    if (write.chip == Chip::Psg && !ay8910::IsMsxSoundWrite(write.reg, write.value)) {
        throw std::invalid_argument("PSG register " + std::to_string(write.reg) + " value " +
                                    std::to_string(write.value) + " is not a write an MSX makes for sound");
    }
}

RegisterStream StreamOfScore(const std::vector<ChannelScore>& channels) {
    StreamMaker maker(channels.size());
    for (std::uint8_t reg = 0; reg < kInstrumentRegisterCount; ++reg) maker.Write(0, reg, kVoice63[reg]);

    std::int64_t endSample = 0;
    for (std::size_t k = 0; k < channels.size(); ++k) {
        const ChannelScore& score = channels[k];
        // One entry per event plus the end of the last, which the channel's closing key-off uses.
        const std::vector<std::int64_t> boundaries = TickBoundaries(score);
        bool keyDown = false;
        bool tiedOn = false;  // the previous note ties into this event
        for (std::size_t e = 0; e < score.size(); ++e) {
            const ChannelEvent& event = score[e];
            // Boundary ticks times 735 samples: an event at tick 3 starts at sample 2205.
            const std::int64_t at = boundaries[e] * kSamplesPerTick;
            // A rest, or a note not tied from the one before, lets the key go before anything
            // else.
            if (event.note < 0 || !tiedOn) {
                if (keyDown) KeyOff(maker, at, k);
                keyDown = false;
            }
            if (event.note >= 0) {
                const ChipPitch pitch = ChipPitchOfNote(event.note);
                // A tie keeps the key down and changes pitch at the boundary. A strike comes at
                // sample 2206 after a key-off at 2205, so the chip sees the key released first.
                const std::int64_t when = keyDown ? at : at + 1;  // a strike waits for its key-off
                maker.Set(when, k, kFnumberLow, static_cast<std::uint8_t>(pitch.fnumber & 0xFF));
                maker.Set(when, k, kInstrumentVolume, static_cast<std::uint8_t>(VolumeRegister(event.volume)));
                maker.Set(when, k, kSustainKeyBlockFnumberHigh,
                          static_cast<std::uint8_t>(kKeyOn | pitch.block << kBlockShift | pitch.fnumber >> 8));
                keyDown = true;
            }
            // Only a sounding note can tie; a tie mark on a rest is ignored.
            tiedOn = event.note >= 0 && event.tied;
        }
        const std::int64_t end = boundaries.back() * kSamplesPerTick;
        if (keyDown) KeyOff(maker, end, k);
        // The stream ends where the longest channel ends.
        endSample = std::max(endSample, end);
    }
    return maker.Finish(endSample);
}

std::vector<double> RenderScore(const std::vector<ChannelScore>& channels, int sampleRate,
                                const RenderProgressFunction& progress) {
    // Leaves room for every channel at full volume, one per string.
    return RenderStream(StreamOfScore(channels), channels.size(), static_cast<double>(channels.size()), sampleRate,
                        progress);
}

void RenderScoreInBlocks(const std::vector<ChannelScore>& channels, int sampleRate, const SampleSink& sink,
                         const RenderProgressFunction& progress) {
    RenderStreamInBlocks(StreamOfScore(channels), channels.size(), static_cast<double>(channels.size()), sampleRate,
                         sink, progress);
}

}  // namespace varnolt::msx
