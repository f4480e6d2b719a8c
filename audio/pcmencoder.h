// The sample road's encoder: a sound, at the rate the player writes the PSG, turned into the
// volume writes whose sound comes nearest to it. The player sets one channel's volume at
// each write, the channels in turn (A, B, C, A, ...), and the three channels' levels add up
// (the PSG's volumes as a DAC). The writes are chosen by a Viterbi search over the three
// volumes (4,096 states) for the least sum of squared differences between the DAC's output
// after each write and the sound, decided a fixed number of writes behind the newest: the
// memory is the states' and that lag's, whatever the sound's length. The differences may be
// weighted by 1 + w z^-1 before they are squared (each state keeping its path's last
// difference): with w > 0 the error moves up in frequency, away from where speech lies.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace varnolt::audio {

// The DAC's output for volumes a, b and c of channels A, B and C: the sum of their levels
// (PsgVolumeLevel: 1 at 15, 0 at 0), 0 to 3.
double PsgDacLevel(int a, int b, int c);

class PcmEncoder {
public:
    static constexpr int kVolumes = 16;
    static constexpr int kStates = kVolumes * kVolumes * kVolumes;
    // How many writes behind the newest each is decided, and how many are decided at once.
    static constexpr int kLag = 1024;
    static constexpr int kBlock = 1024;

    // Receives the chosen volumes in order, one per write: write n sets channel n % 3.
    using VolumeSink = std::function<void(std::span<const std::uint8_t> volumes)>;

    // Every channel starts at volume 0. shaping: w above, 0 to 1.
    explicit PcmEncoder(VolumeSink sink, double shaping = 0.0);

    // The sound the next writes should make, one DAC level (0 to 3) per write.
    void Add(std::span<const double> wanted);
    // Decides the writes still undecided and hands them on.
    void Finish();

    // The sum of the squared differences (unweighted) of the writes decided so far.
    double Error() const { return error_; }

private:
    void Step(double wanted);
    // Traces back from the best state and hands on the oldest decided writes, leaving keep.
    void Decide(std::int64_t keep);

    VolumeSink sink_;
    double shaping_;
    std::vector<double> cost_;  // of the best path into each state
    std::vector<double> next_;
    std::vector<double> miss_;  // the last difference on the best path into each state
    std::vector<double> nextMiss_;
    // For each write not yet handed on: for each state after it, the written channel's
    // volume before it on the best path there.
    std::vector<std::vector<std::uint8_t>> back_;
    std::vector<double> wantedKept_;                // the wanted levels of the writes not yet handed on
    std::int64_t written_ = 0;                      // writes searched so far
    std::int64_t decided_ = 0;                      // writes handed on
    std::array<std::uint8_t, 3> decidedVolumes_{};  // the channels' volumes after the writes handed on
    double error_ = 0.0;
};

}  // namespace varnolt::audio
