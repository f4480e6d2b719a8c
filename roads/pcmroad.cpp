#include "pcmroad.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>
#include <vector>

#include "ay8910.h"
#include "highpass.h"
#include "pcmcartridge.h"
#include "pcmencoder.h"
#include "psg.h"
#include "resampler.h"
#include "soundfile.h"

namespace varnolt::roads {

namespace {

namespace ay = msx::ay8910;

constexpr std::size_t kReadBlock = std::size_t{1} << 15;
// The recording's silence is put at this DAC level (of 0 to 3), and its loudest sample as
// far from it, so that the deepest trough reaches 0: the DAC's levels lie close near 0 and
// far apart near 3, and the sound is clearest low in the range (measured on the tuning
// speech, the error weighted as below: STOI 0.976 at 0.9, 0.975 at 0.95, 0.973 at 0.85).
constexpr double kPcmCentre = 0.9;
// The error weighted by 1 + 0.9 z^-1 (PcmEncoder's shaping): it moves up, out of speech's
// bands (0.976 on the tuning speech at 11048 Hz, 0.968 at best without).
constexpr double kPcmShaping = 0.9;
// The preview's tail after the last write, for the high-pass to settle.
constexpr double kTailSeconds = 0.05;

// 0 to 1 and back: a raised cosine over the first and the last rampLength of length.
double Ramp(std::int64_t n, std::int64_t length, std::int64_t rampLength) {
    const std::int64_t fromAnEnd = std::min(n, length - 1 - n);
    if (fromAnEnd >= rampLength) return 1.0;
    if (fromAnEnd < 0) return 0.0;
    return 0.5 - 0.5 * std::cos(std::numbers::pi * static_cast<double>(fromAnEnd) / static_cast<double>(rampLength));
}

}  // namespace

PcmSamples PcmOfRecording(const std::string& path, int period, const PcmProgressFunction& progress) {
    msx::RequirePcmPeriod(period);
    PcmSamples made;
    made.period = period;
    audio::MonoSoundReader reader(path);
    const audio::SoundInfo& info = reader.Info();
    made.recordingSeconds = static_cast<double>(info.frames) / info.sampleRate;
    const int rate = msx::PcmHertz(period);
    if (made.recordingSeconds * rate > static_cast<double>(msx::PcmLongestSamples())) {
        made.tooLong = true;
        return made;
    }
    const std::int64_t total = 2 * info.frames;
    std::int64_t done = 0;
    std::vector<double> block(kReadBlock);
    double loudest = 0;
    for (std::size_t got = 0; (got = reader.Read(block.data(), block.size())) > 0;) {
        for (std::size_t i = 0; i < got; ++i) loudest = std::max(loudest, std::abs(block[i]));
        done += static_cast<std::int64_t>(got);
        if (progress) progress(done, total);
    }
    const double gain = loudest > 0 ? kPcmCentre / loudest : 0.0;

    reader.SeekTo(0);
    audio::Resampler resampler(info.sampleRate, rate);
    std::vector<double> resampled;
    audio::PcmEncoder encoder(
        [&](std::span<const std::uint8_t> volumes) {
            made.volumes.insert(made.volumes.end(), volumes.begin(), volumes.end());
        },
        kPcmShaping);
    const std::int64_t length = info.frames * rate / info.sampleRate;
    const auto rampLength = static_cast<std::int64_t>(kPcmRampSeconds * rate);
    std::int64_t n = 0;
    const auto encode = [&] {
        for (double& sample : resampled) sample = kPcmCentre * Ramp(n++, length, rampLength) + gain * sample;
        encoder.Add(resampled);
        resampled.clear();
    };
    for (std::size_t got = 0; (got = reader.Read(block.data(), block.size())) > 0;) {
        resampler.Add(std::span(block).first(got), resampled);
        encode();
        done += static_cast<std::int64_t>(got);
        if (progress) progress(done, total);
    }
    resampler.Finish(resampled);
    encode();
    encoder.Finish();
    return made;
}

std::int64_t RenderedPcmLength(std::size_t volumeCount, int period, int sampleRate) {
    const double seconds = static_cast<double>(volumeCount) * period / msx::kPcmClockHertz + kTailSeconds;
    return static_cast<std::int64_t>(std::ceil(seconds * sampleRate));
}

void RenderPcmInBlocks(std::span<const std::uint8_t> volumes, int period, int sampleRate, const msx::SampleSink& sink) {
    msx::RequirePcmPeriod(period);
    // A channel at volume 15 swings over a third of the mix's room: the three at once fit.
    msx::Psg psg(sampleRate, 1.0 / (3 * msx::kMixHeadroom));
    psg.Write(ay::kMixer, ay::kMixerOfTheMsx | 0x3F);
    msx::HighPass highPass(sampleRate);
    // The model sounds kLatencySamples after a write: it runs that far ahead of the sound,
    // and its first samples are dropped.
    constexpr auto kAhead = static_cast<std::int64_t>(msx::Psg::kLatencySamples);
    const std::int64_t length = RenderedPcmLength(volumes.size(), period, sampleRate);
    const double samplesPerWrite = period * static_cast<double>(sampleRate) / msx::kPcmClockHertz;
    std::vector<double> ahead(static_cast<std::size_t>(kAhead));
    std::vector<double> block;
    std::size_t next = 0;  // the next write
    // Renders the model's samples [from, to), every write in time.
    const auto render = [&](std::int64_t from, std::int64_t to, std::span<double> into) {
        for (std::int64_t at = from; at < to;) {
            for (; next <= volumes.size(); ++next) {
                const double when = static_cast<double>(next) * samplesPerWrite;
                if (static_cast<std::int64_t>(when) > at) break;
                const double fraction = when - std::floor(when);
                // After the last sample the player sets every volume to 0.
                if (next == volumes.size()) {
                    for (int c = 0; c < ay::kChannels; ++c) psg.Write(ay::Volume(c), 0, fraction);
                } else {
                    psg.Write(ay::Volume(static_cast<int>(next % 3)), volumes[next], fraction);
                }
            }
            std::int64_t until = to;
            if (next <= volumes.size())
                until = std::min(to, static_cast<std::int64_t>(static_cast<double>(next) * samplesPerWrite));
            until = std::max(until, at + 1);
            psg.Render(into.subspan(static_cast<std::size_t>(at - from), static_cast<std::size_t>(until - at)));
            at = until;
        }
    };
    render(0, kAhead, ahead);
    for (std::int64_t rendered = 0; rendered < length;) {
        const std::int64_t end =
            std::min<std::int64_t>(length, rendered + static_cast<std::int64_t>(msx::kRenderBlockSamples));
        block.assign(static_cast<std::size_t>(end - rendered), 0.0);
        render(rendered + kAhead, end + kAhead, block);
        highPass.Finish(block);
        sink(block);
        rendered = end;
    }
}

}  // namespace varnolt::roads
