/*
 * Runs the Viterbi search one write at a time. Step extends the best path into each of the 4,096
 * states, and Decide traces back from the cheapest state to hand the oldest writes to the sink.
 * Add decides whenever kLag + kBlock writes are undecided, so back_ and wantedKept_ never grow
 * past that, and Finish hands on the rest.
 */
#include "pcmencoder.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "psg.h"

namespace varnolt::audio {

namespace {

constexpr int kChannels = 3;

// States are a x 256 + b x 16 + c: channel k's volume is the nibble at Shift(k).
int Shift(int channel) { return 4 * (kChannels - 1 - channel); }

// The state with channel's volume replaced.
int WithVolume(int state, int channel, int volume) {
    // For state 0x5A3, channel 1 and volume 7, the mask clears B's nibble to give 0x503, and the
    // new nibble makes 0x573.
    return (state & ~(0xF << Shift(channel))) | volume << Shift(channel);
}

// Every state's DAC level is built once, on first use, and shared by every encoder, so Step reads
// a level instead of summing three.
const std::vector<double>& DacLevels() {
    static const std::vector<double> levels = [] {
        std::vector<double> all(PcmEncoder::kStates);
        for (int s = 0; s < PcmEncoder::kStates; ++s) all[s] = PsgDacLevel(s >> 8, s >> 4 & 15, s & 15);
        return all;
    }();
    return levels;
}

}  // namespace

double PsgDacLevel(int a, int b, int c) {
    return msx::PsgVolumeLevel(a) + msx::PsgVolumeLevel(b) + msx::PsgVolumeLevel(c);
}

PcmEncoder::PcmEncoder(VolumeSink sink, double shaping)
    : sink_(std::move(sink)),
      shaping_(shaping),
      cost_(kStates, std::numeric_limits<double>::infinity()),
      next_(kStates),
      miss_(kStates),
      nextMiss_(kStates) {
    // Every other state starts at infinite cost, unreachable, so every path begins with all three
    // volumes at 0.
    cost_[0] = 0.0;  // every channel at volume 0
    back_.reserve(kLag + kBlock);
    wantedKept_.reserve(kLag + kBlock);
}

void PcmEncoder::Add(std::span<const double> wanted) {
    for (const double level : wanted) {
        Step(level);
        // With 2,048 writes undecided, the oldest 1,024 are handed on and the newest 1,024 stay
        // open for later writes to change.
        if (written_ - decided_ >= kLag + kBlock) Decide(kLag);
    }
}

void PcmEncoder::Finish() { Decide(0); }

void PcmEncoder::Step(double wanted) {
    const int channel = static_cast<int>(written_ % kChannels);
    std::vector<std::uint8_t>& back = back_.emplace_back(kStates);
    const std::vector<double>& levels = DacLevels();
    // Each way in weighs the difference with the one its path had before (not at all
    // unshaped). The states before differ from this one in the written channel only.
    for (int state = 0; state < kStates; ++state) {
        const double miss = wanted - levels[static_cast<std::size_t>(state)];
        double lowest = std::numeric_limits<double>::infinity();
        std::uint8_t from = 0;
        for (int volume = 0; volume < kVolumes; ++volume) {
            const auto before = static_cast<std::size_t>(WithVolume(state, channel, volume));
            const double weighted = miss + shaping_ * miss_[before];
            const double cost = cost_[before] + weighted * weighted;
            if (cost < lowest) {
                lowest = cost;
                from = static_cast<std::uint8_t>(volume);
            }
        }
        next_[static_cast<std::size_t>(state)] = lowest;
        back[static_cast<std::size_t>(state)] = from;
        // The unweighted difference is kept, so that the next write on this path can weight it by
        // shaping_.
        nextMiss_[static_cast<std::size_t>(state)] = miss;
    }
    // The swaps make this write's costs and differences current without copying them.
    std::swap(miss_, nextMiss_);
    std::swap(cost_, next_);
    wantedKept_.push_back(wanted);
    ++written_;
}

void PcmEncoder::Decide(std::int64_t keep) {
    const auto undecided = static_cast<std::size_t>(written_ - decided_);
    if (undecided == 0) return;
    // keep is capped at what is undecided. From Add, 2,048 undecided with keep 1,024 hands on
    // 1,024, and Finish's keep of 0 hands on all.
    const auto handed = undecided - static_cast<std::size_t>(std::min<std::int64_t>(keep, written_ - decided_));
    // The best path's volumes, newest first, back to the oldest undecided write.
    std::vector<std::uint8_t> volumes(undecided);
    // The trace starts from the cheapest state now. Each step back reads the written channel's
    // volume there, then puts back the volume that back_ says it had before.
    int state = static_cast<int>(std::ranges::min_element(cost_) - cost_.begin());
    for (std::size_t i = undecided; i-- > 0;) {
        const int channel = static_cast<int>((decided_ + static_cast<std::int64_t>(i)) % kChannels);
        volumes[i] = static_cast<std::uint8_t>(state >> Shift(channel) & 0xF);
        state = WithVolume(state, channel, back_[i][static_cast<std::size_t>(state)]);
    }
    // Only the oldest writes are handed on; the newest keep writes are traced again at the next
    // Decide.
    volumes.resize(handed);
    for (std::size_t i = 0; i < handed; ++i) {
        const int channel = static_cast<int>((decided_ + static_cast<std::int64_t>(i)) % kChannels);
        decidedVolumes_[static_cast<std::size_t>(channel)] = volumes[i];
        // The error follows the volumes actually handed on, unweighted, with each channel as it
        // stands after this write.
        const double miss = wantedKept_[i] - PsgDacLevel(decidedVolumes_[0], decidedVolumes_[1], decidedVolumes_[2]);
        error_ += miss * miss;
    }
    back_.erase(back_.begin(), back_.begin() + static_cast<std::ptrdiff_t>(handed));
    wantedKept_.erase(wantedKept_.begin(), wantedKept_.begin() + static_cast<std::ptrdiff_t>(handed));
    decided_ += static_cast<std::int64_t>(handed);
    sink_(volumes);
}

}  // namespace varnolt::audio
