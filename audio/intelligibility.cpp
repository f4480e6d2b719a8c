#include "intelligibility.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <stdexcept>
#include <vector>

#include "fftplan.h"
#include "resampler.h"

namespace varnolt::audio {

namespace {

constexpr int kRate = 10000;
constexpr int kFrame = 256;
constexpr int kHop = kFrame / 2;
constexpr int kFftLength = 512;
constexpr int kBands = 15;
constexpr double kLowestCentreHz = 150.0;
constexpr int kSegment = 30;  // frames correlated at a time: 384 ms
constexpr std::size_t kSegmentTwice = 2 * std::size_t{kSegment};
constexpr double kKeptEnergy = 1e-4;      // frames 40 dB under the loudest are dropped
constexpr std::size_t kBlockPart = 4096;  // input samples resampled at a time
// The other sound's band amplitudes are clipped at this many times the clean ones': what
// they exceed the clean ones by is at most 15 dB over them.
const double kMostOver = 1.0 + std::pow(10.0, 15.0 / 20.0);

// The periodic Hann window: frames half a window apart add up to the sound itself.
const std::array<double, kFrame>& Hann() {
    static const std::array<double, kFrame> window = [] {
        std::array<double, kFrame> values{};
        for (int n = 0; n < kFrame; ++n) values[n] = 0.5 - 0.5 * std::cos(2 * std::numbers::pi * n / kFrame);
        return values;
    }();
    return window;
}

// The bins of band b are BandEdges()[b] up to BandEdges()[b + 1]: the bins nearest to the
// band's edges, a sixth of an octave either side of its centre.
const std::array<int, kBands + 1>& BandEdges() {
    static const std::array<int, kBands + 1> edges = [] {
        std::array<int, kBands + 1> bins{};
        for (int b = 0; b <= kBands; ++b) {
            const double hertz = kLowestCentreHz * std::pow(2.0, (2 * b - 1) / 6.0);
            bins[b] = static_cast<int>(std::lround(hertz * kFftLength / kRate));
        }
        return bins;
    }();
    return edges;
}

using Frame = std::array<double, kFrame>;

// Windows the frame in place and gives its energy. The one place both passes take a clean
// frame's energy, so that they agree to the bit on which frames are kept.
double WindowFrame(Frame& frame) {
    const Frame& hann = Hann();
    double energy = 0.0;
    for (int n = 0; n < kFrame; ++n) {
        frame[n] *= hann[n];
        energy += frame[n] * frame[n];
    }
    return energy;
}

// The last frame of resampled sound, completed every kHop samples.
struct FrameWindow {
    Frame samples{};
    int filled = 0;
    int fresh = 0;  // samples in no completed frame yet

    // True when the sample completes a frame; Taken() must follow before the next push.
    bool Push(double sample) {
        samples[filled++] = sample;
        ++fresh;
        return filled == kFrame;
    }
    void Taken() {
        std::copy(samples.begin() + kHop, samples.end(), samples.begin());
        filled = kHop;
        fresh = 0;
    }
    // Completes the frame of the last samples with silence; false when there are none.
    bool Pad() {
        if (fresh == 0) return false;
        std::fill(samples.begin() + filled, samples.end(), 0.0);
        filled = kFrame;
        return true;
    }
};

// A transform of its own for each copy of a meter: copies may run on other threads.
class ScratchFft {
public:
    ScratchFft() : fft_(std::make_unique<RealFft>(kFftLength)) {}
    ScratchFft(const ScratchFft& /*other*/) : ScratchFft() {}
    ScratchFft& operator=(const ScratchFft& /*other*/) { return *this; }
    ScratchFft(ScratchFft&&) noexcept = default;
    ScratchFft& operator=(ScratchFft&&) noexcept = default;
    ~ScratchFft() = default;

    // The amplitude in each band of a windowed frame's spectrum.
    std::array<double, kBands> Bands(const Frame& frame) {
        double* input = fft_->Input();
        const Frame& hann = Hann();
        for (int n = 0; n < kFrame; ++n) input[n] = frame[n] * hann[n];
        std::fill(input + kFrame, input + kFftLength, 0.0);
        fft_->Execute();
        const fftw_complex* bins = fft_->Output();
        const auto& edges = BandEdges();
        std::array<double, kBands> bands{};
        for (int b = 0; b < kBands; ++b) {
            double power = 0.0;
            for (int k = edges[b]; k < edges[b + 1]; ++k) power += bins[k][0] * bins[k][0] + bins[k][1] * bins[k][1];
            bands[b] = std::sqrt(power);
        }
        return bands;
    }

private:
    std::unique_ptr<RealFft> fft_;
};

// One band's correlation over a run of kSegment frames, the other sound's amplitudes first
// scaled to the clean ones' energy and clipped; none when the clean ones do not vary.
std::optional<double> SegmentCorrelation(const double* clean, const double* other) {
    double cleanEnergy = 0.0;
    double otherEnergy = 0.0;
    for (int n = 0; n < kSegment; ++n) {
        cleanEnergy += clean[n] * clean[n];
        otherEnergy += other[n] * other[n];
    }
    const double scale = otherEnergy > 0.0 ? std::sqrt(cleanEnergy / otherEnergy) : 0.0;
    std::array<double, kSegment> held{};
    double cleanMean = 0.0;
    double heldMean = 0.0;
    for (int n = 0; n < kSegment; ++n) {
        held[n] = std::min(other[n] * scale, kMostOver * clean[n]);
        cleanMean += clean[n];
        heldMean += held[n];
    }
    cleanMean /= kSegment;
    heldMean /= kSegment;
    double cleanSquares = 0.0;
    double heldSquares = 0.0;
    double products = 0.0;
    for (int n = 0; n < kSegment; ++n) {
        const double c = clean[n] - cleanMean;
        const double h = held[n] - heldMean;
        cleanSquares += c * c;
        heldSquares += h * h;
        products += c * h;
    }
    if (cleanSquares == 0.0) return std::nullopt;
    if (heldSquares == 0.0) return 0.0;
    return products / (std::sqrt(cleanSquares) * std::sqrt(heldSquares));
}

}  // namespace

struct IntelligibilityMeter::State {
    explicit State(int sampleRate)
        : referenceOnly(sampleRate, kRate), clean(sampleRate, kRate), other(sampleRate, kRate) {}

    // Pass 1: the loudest clean frame.
    Resampler referenceOnly;
    FrameWindow referenceWindow;
    double loudest = 0.0;
    bool secondPass = false;

    // Pass 2: the frames kept, rebuilt as a sound and analysed.
    Resampler clean;
    Resampler other;
    FrameWindow cleanWindow;
    FrameWindow otherWindow;
    // The last frame kept, windowed, waiting for the next one to overlap its second half,
    // and the second half of the one before it.
    bool holding = false;
    Frame heldClean{};
    Frame heldOther{};
    std::array<double, kHop> carryClean{};
    std::array<double, kHop> carryOther{};
    ScratchFft fft;
    // Each band's amplitudes over the last kSegment rebuilt frames, written twice, kSegment
    // apart, so that the last kSegment always lie side by side.
    std::array<std::array<double, kSegmentTwice>, kBands> cleanBands{};
    std::array<std::array<double, kSegmentTwice>, kBands> otherBands{};
    std::int64_t rebuiltFrames = 0;
    double correlationSum = 0.0;
    std::int64_t correlations = 0;

    std::vector<double> resampled;
    std::vector<double> resampledOther;

    void TakeReferenceFrame() {
        Frame frame = referenceWindow.samples;
        loudest = std::max(loudest, WindowFrame(frame));
        referenceWindow.Taken();
    }

    void EndFirstPass() {
        secondPass = true;
        resampled.clear();
        referenceOnly.Finish(resampled);
        for (const double sample : resampled) {
            if (referenceWindow.Push(sample)) TakeReferenceFrame();
        }
        if (referenceWindow.Pad()) TakeReferenceFrame();
    }

    void TakeFrames() {
        Frame cleanFrame = cleanWindow.samples;
        Frame otherFrame = otherWindow.samples;
        cleanWindow.Taken();
        otherWindow.Taken();
        if (!(WindowFrame(cleanFrame) > loudest * kKeptEnergy)) return;
        WindowFrame(otherFrame);
        if (holding) Rebuild(cleanFrame, otherFrame);
        heldClean = cleanFrame;
        heldOther = otherFrame;
        holding = true;
    }

    // The rebuilt frame of the held one: its first half overlapped by the frame kept before
    // it, its second half by next (silence after the last).
    void Rebuild(const Frame& nextClean, const Frame& nextOther) {
        Frame rebuiltClean{};
        Frame rebuiltOther{};
        for (int n = 0; n < kHop; ++n) {
            rebuiltClean[n] = heldClean[n] + carryClean[n];
            rebuiltOther[n] = heldOther[n] + carryOther[n];
            rebuiltClean[kHop + n] = heldClean[kHop + n] + nextClean[n];
            rebuiltOther[kHop + n] = heldOther[kHop + n] + nextOther[n];
            carryClean[n] = heldClean[kHop + n];
            carryOther[n] = heldOther[kHop + n];
        }
        Analyse(rebuiltClean, rebuiltOther);
    }

    void Analyse(const Frame& rebuiltClean, const Frame& rebuiltOther) {
        const auto cleanAmplitudes = fft.Bands(rebuiltClean);
        const auto otherAmplitudes = fft.Bands(rebuiltOther);
        const auto slot = static_cast<std::size_t>(rebuiltFrames % kSegment);
        for (int b = 0; b < kBands; ++b) {
            cleanBands[b][slot] = cleanBands[b][slot + kSegment] = cleanAmplitudes[b];
            otherBands[b][slot] = otherBands[b][slot + kSegment] = otherAmplitudes[b];
        }
        if (++rebuiltFrames < kSegment) return;
        for (int b = 0; b < kBands; ++b) {
            const auto correlation =
                SegmentCorrelation(cleanBands[b].data() + slot + 1, otherBands[b].data() + slot + 1);
            if (correlation) {
                correlationSum += *correlation;
                ++correlations;
            }
        }
    }

    void PushBoth(std::span<const double> cleanSamples, std::span<const double> otherSamples) {
        for (std::size_t n = 0; n < cleanSamples.size(); ++n) {
            const bool complete = cleanWindow.Push(cleanSamples[n]);
            otherWindow.Push(otherSamples[n]);
            if (complete) TakeFrames();
        }
    }

    void EndSecondPass() {
        resampled.clear();
        resampledOther.clear();
        clean.Finish(resampled);
        other.Finish(resampledOther);
        PushBoth(resampled, resampledOther);
        if (cleanWindow.Pad() && otherWindow.Pad()) TakeFrames();
        if (holding) Rebuild(Frame{}, Frame{});
        holding = false;
    }
};

IntelligibilityMeter::IntelligibilityMeter(int sampleRate) : state_(std::make_unique<State>(sampleRate)) {}

IntelligibilityMeter::IntelligibilityMeter(const IntelligibilityMeter& other)
    : state_(std::make_unique<State>(*other.state_)) {}

IntelligibilityMeter& IntelligibilityMeter::operator=(const IntelligibilityMeter& other) {
    if (this != &other) state_ = std::make_unique<State>(*other.state_);
    return *this;
}

IntelligibilityMeter::IntelligibilityMeter(IntelligibilityMeter&& other) noexcept = default;
IntelligibilityMeter& IntelligibilityMeter::operator=(IntelligibilityMeter&& other) noexcept = default;
IntelligibilityMeter::~IntelligibilityMeter() = default;

void IntelligibilityMeter::AddReference(std::span<const double> block) {
    State& s = *state_;
    if (s.secondPass) throw std::logic_error("the clean sound alone comes before both");
    while (!block.empty()) {
        const auto part = block.first(std::min(block.size(), kBlockPart));
        block = block.subspan(part.size());
        s.resampled.clear();
        s.referenceOnly.Add(part, s.resampled);
        for (const double sample : s.resampled) {
            if (s.referenceWindow.Push(sample)) s.TakeReferenceFrame();
        }
    }
}

void IntelligibilityMeter::AddBoth(std::span<const double> reference, std::span<const double> other) {
    if (reference.size() != other.size()) throw std::invalid_argument("blocks of both sounds differ in size");
    State& s = *state_;
    if (!s.secondPass) s.EndFirstPass();
    while (!reference.empty()) {
        const std::size_t size = std::min(reference.size(), kBlockPart);
        s.resampled.clear();
        s.resampledOther.clear();
        s.clean.Add(reference.first(size), s.resampled);
        s.other.Add(other.first(size), s.resampledOther);
        s.PushBoth(s.resampled, s.resampledOther);
        reference = reference.subspan(size);
        other = other.subspan(size);
    }
}

std::optional<double> IntelligibilityMeter::Result() const {
    State ended(*state_);
    if (!ended.secondPass) ended.EndFirstPass();
    ended.EndSecondPass();
    if (ended.correlations == 0) return std::nullopt;
    return ended.correlationSum / static_cast<double>(ended.correlations);
}

}  // namespace varnolt::audio
