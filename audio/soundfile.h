// Reading recordings through libsndfile, mixed down to one channel.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

struct sf_private_tag;

namespace varnolt::audio {

// A recording that cannot be read, with a message fit for the user.
class SoundFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// libsndfile took the file for no recording at all.
class UnreadableSoundFile : public SoundFileError {
public:
    using SoundFileError::SoundFileError;
};

inline constexpr int kHighestSampleRate = 768000;

struct SoundInfo {
    int sampleRate = 0;
    int channels = 0;
    std::int64_t frames = 0;  // samples per channel
};

// A recording opened for reading: one sample per instant, the mean of its channels.
class MonoSoundReader {
public:
    explicit MonoSoundReader(const std::string& path);
    ~MonoSoundReader();
    MonoSoundReader(const MonoSoundReader&) = delete;
    MonoSoundReader& operator=(const MonoSoundReader&) = delete;

    const SoundInfo& Info() const { return info_; }
    // Moves to the instant given (in samples from the start).
    void SeekTo(std::int64_t frame);
    // Reads up to count samples; fewer only at the end.
    std::size_t Read(double* out, std::size_t count);

private:
    std::string path_;
    sf_private_tag* file_ = nullptr;
    SoundInfo info_;
    std::vector<double> interleaved_;
};

// The whole recording as the analysis hears it, its channels mixed to one, and its rate.
std::vector<double> ReadWholeMono(const std::string& path, int& sampleRate);

// Sees every sample of a stretch once, in order, as it is read.
using SamplesReadFunction = std::function<void(std::span<const double> samples)>;

// A stretch of a recording seen through windows centred on ever later instants. Only
// the samples the next windows may still need are kept, so any length fits in memory.
// Instants outside the stretch read as silence.
class WindowedStretch {
public:
    WindowedStretch(MonoSoundReader& reader, std::int64_t firstSample, std::int64_t sampleCount,
                    SamplesReadFunction onRead = nullptr);
    // Fills out[0 .. length-1] with the samples centre - length/2 .. centre + length/2
    // (length odd), relative to the stretch's first sample. Centres must not decrease.
    void Window(std::int64_t centre, int length, double* out);
    // Reads what no window reached, to the stretch's end, for onRead alone.
    void ReadRest();

private:
    // Appends up to count samples to the buffer, handing them to onRead_; false at the end.
    bool ReadMore(std::size_t count);

    MonoSoundReader& reader_;
    SamplesReadFunction onRead_;
    std::int64_t sampleCount_;
    std::int64_t bufferStart_ = 0;  // stretch index of buffer_[0]
    std::int64_t samplesRead_ = 0;
    std::vector<double> buffer_;
};

// The bytes of a WAV file holding the samples given (interleaved when channels > 1), as
// 16-bit integers (clipped to full scale) or as 32-bit floats.
enum class WavSamples { Pcm16, Float32 };
std::string EncodeWav(const std::vector<double>& samples, int channels, int sampleRate, WavSamples format);

// A 16-bit WAV file written as it is made, byte for byte what EncodeWav makes of the same
// samples: the header, whose sizes need only the number of instants to come, then the
// samples a block at a time.
inline constexpr std::size_t kPcm16WavHeaderBytes = 44;
std::string Pcm16WavHeader(int channels, int sampleRate, std::int64_t frames);
// Appends the samples as 16-bit little-endian integers, clipped to full scale.
void AppendPcm16Samples(std::span<const double> samples, std::string& bytes);

}  // namespace varnolt::audio
