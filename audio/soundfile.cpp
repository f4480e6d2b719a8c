/*
 * Reads recordings as mono doubles through libsndfile, and makes WAV bytes in memory.
 * MonoSoundReader checks the path and the header when it is built, and Read then averages each
 * frame's channels. ReadWholeMono and WindowedStretch both take their samples from it.
 * WindowedStretch keeps a sliding buffer over a stretch that starts at firstSample, serves windows
 * at rising centres, and hands each newly read block to an optional callback. EncodeWav writes a
 * whole WAV through a virtual file backed by a string, while Pcm16WavHeader and AppendPcm16Samples
 * build 16-bit PCM bytes piece by piece, so samples can be appended as they arrive.
 */
#include "soundfile.h"

#include <sndfile.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>

#include "translation.h"

namespace varnolt::audio {

// Checks run in order: the file must exist, be regular and be non-empty before libsndfile opens
// it, and the header must then state a positive rate and channel count, a rate no higher than
// kHighestSampleRate, and at least one frame.
MonoSoundReader::MonoSoundReader(const std::string& path) : path_(path) {
    // A FIFO or a device would block or never end: only regular files are recordings.
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) {
        throw SoundFileError(Format("%1: cannot open: %2", {path, std::strerror(errno)}));
    }
    if (!S_ISREG(status.st_mode)) throw SoundFileError(Format("%1: not a regular file", {path}));
    if (status.st_size == 0) throw SoundFileError(Format("%1: the file is empty", {path}));

    SF_INFO info{};
    file_ = sf_open(path.c_str(), SFM_READ, &info);
    if (file_ == nullptr) {
        throw UnreadableSoundFile(Format("%1: not a recording libsndfile can read: %2", {path, sf_strerror(nullptr)}));
    }
    info_ = {info.samplerate, info.channels, info.frames};
    if (info_.sampleRate <= 0 || info_.channels <= 0) {
        // A constructor that throws never runs its destructor, so each failure after sf_open has
        // to close the handle itself.
        sf_close(file_);
        throw SoundFileError(Format("%1: the recording states no usable sample rate or channel count", {path}));
    }
    // A header may state any rate; the windows of a far higher one would not fit in memory.
    if (info_.sampleRate > kHighestSampleRate) {
        sf_close(file_);
        throw SoundFileError(Format("%1: a sample rate of %2 Hz is more than the %3 analysed",
                                    {path, std::to_string(info_.sampleRate), std::to_string(kHighestSampleRate)}));
    }
    if (info_.frames <= 0) {
        sf_close(file_);
        throw SoundFileError(Format("%1: the recording holds no sound", {path}));
    }
}

MonoSoundReader::~MonoSoundReader() { sf_close(file_); }

std::vector<double> ReadWholeMono(const std::string& path, int& sampleRate) {
    MonoSoundReader reader(path);
    sampleRate = reader.Info().sampleRate;
    std::vector<double> samples(static_cast<std::size_t>(reader.Info().frames));
    // Read may return fewer frames than the header stated, and the vector shrinks to what was
    // really read.
    samples.resize(reader.Read(samples.data(), samples.size()));
    return samples;
}

void MonoSoundReader::SeekTo(std::int64_t frame) {
    // The fallback rewinds and reads forward in blocks of 4096, and it stops early at the end of
    // the file, so the reader is then left at the end rather than at frame.
    if (sf_seek(file_, frame, SEEK_SET) >= 0) return;
    // Some formats cannot seek: read up to the instant instead.
    if (sf_seek(file_, 0, SEEK_SET) < 0) throw SoundFileError(Format("%1: cannot seek in the recording", {path_}));
    std::vector<double> skipped(4096);
    for (std::int64_t left = frame; left > 0;) {
        const std::size_t got = Read(skipped.data(), static_cast<std::size_t>(std::min<std::int64_t>(left, 4096)));
        if (got == 0) break;
        left -= static_cast<std::int64_t>(got);
    }
}

// Averages the channels of each frame into one sample, so a stereo frame (0.2, 0.6) gives 0.4.
// interleaved_ is kept between calls so that its storage is reused. A short count is returned only
// at the end of the file.
std::size_t MonoSoundReader::Read(double* out, std::size_t count) {
    const auto channels = static_cast<std::size_t>(info_.channels);
    interleaved_.resize(count * channels);
    const sf_count_t got = sf_readf_double(file_, interleaved_.data(), static_cast<sf_count_t>(count));
    if (got < 0) throw SoundFileError(Format("%1: cannot read the recording", {path_}));
    // sf_error is checked as well as the count, so an error that still left a non-negative count
    // is not taken for a normal end.
    if (sf_error(file_) != SF_ERR_NO_ERROR) {
        throw SoundFileError(Format("%1: cannot read the recording: %2", {path_, sf_strerror(file_)}));
    }
    for (std::size_t i = 0; i < static_cast<std::size_t>(got); ++i) {
        double sum = 0.0;
        for (std::size_t c = 0; c < channels; ++c) sum += interleaved_[i * channels + c];
        out[i] = sum / static_cast<double>(channels);
    }
    return static_cast<std::size_t>(got);
}

WindowedStretch::WindowedStretch(MonoSoundReader& reader, std::int64_t firstSample, std::int64_t sampleCount,
                                 SamplesReadFunction onRead)
    : reader_(reader), onRead_(std::move(onRead)), sampleCount_(sampleCount) {
    reader_.SeekTo(firstSample);
}

// Appends up to count samples after those kept, and it tells whether all of them came. When fewer
// come, sampleCount_ is cut to the samples read, so later windows see silence past that point.
bool WindowedStretch::ReadMore(std::size_t count) {
    const std::size_t kept = buffer_.size();
    buffer_.resize(kept + count);
    const std::size_t got = reader_.Read(buffer_.data() + kept, count);
    buffer_.resize(kept + got);
    samplesRead_ += static_cast<std::int64_t>(got);
    if (onRead_ && got > 0) onRead_(std::span<const double>(buffer_.data() + kept, got));
    // A recording shorter than its header said: the rest is silence.
    if (got < count) sampleCount_ = samplesRead_;
    return got == count;
}

// Only matters when onRead_ is set: it reads on to sampleCount_ so that the callback sees every
// sample of the stretch, even those past the last window.
void WindowedStretch::ReadRest() {
    constexpr std::size_t kBlock = std::size_t{1} << 16;
    if (!onRead_) return;
    bool more = true;
    while (more && samplesRead_ < sampleCount_) {
        // No window needs these: only the last block is kept at a time.
        bufferStart_ += static_cast<std::int64_t>(buffer_.size());
        buffer_.clear();
        more = ReadMore(static_cast<std::size_t>(std::min<std::int64_t>(sampleCount_ - samplesRead_, kBlock)));
    }
}

// Samples are indexed from the stretch's start. With length 5 and centre 10 the window covers
// samples 8 to 12. Centres must not go down, because samples dropped here come back as zeros.
// Indices before zero or past sampleCount_ also read as zero.
void WindowedStretch::Window(std::int64_t centre, int length, double* out) {
    const std::int64_t first = centre - length / 2;
    const std::int64_t end = std::min(first + length, sampleCount_);
    // Forget what no later window can reach.
    if (first > bufferStart_) {
        const std::int64_t drop =
            std::min<std::int64_t>(first - bufferStart_, static_cast<std::int64_t>(buffer_.size()));
        buffer_.erase(buffer_.begin(), buffer_.begin() + drop);
        bufferStart_ += drop;
    }
    // Reads only the samples the window's end still lacks, so consecutive overlapping windows each
    // read just the new ones.
    if (end > samplesRead_) ReadMore(static_cast<std::size_t>(end - samplesRead_));
    for (int j = 0; j < length; ++j) {
        const std::int64_t index = first + j;
        const bool inside = index >= bufferStart_ && index < bufferStart_ + static_cast<std::int64_t>(buffer_.size());
        out[j] = inside ? buffer_[static_cast<std::size_t>(index - bufferStart_)] : 0.0;
    }
}

namespace {

// libsndfile writing into a string instead of a file.
struct MemoryFile {
    std::string bytes;
    sf_count_t position = 0;
};

SF_VIRTUAL_IO MemoryIo() {
    SF_VIRTUAL_IO io{};
    // sf_open_virtual calls these with the MemoryFile as user data; position may lie past the end
    // of bytes after a seek.
    io.get_filelen = [](void* user) -> sf_count_t {
        return static_cast<sf_count_t>(static_cast<MemoryFile*>(user)->bytes.size());
    };
    io.seek = [](sf_count_t offset, int whence, void* user) -> sf_count_t {
        auto* file = static_cast<MemoryFile*>(user);
        const sf_count_t base = whence == SEEK_SET   ? 0
                                : whence == SEEK_CUR ? file->position
                                                     : static_cast<sf_count_t>(file->bytes.size());
        // A seek before the start clamps to zero instead of failing.
        file->position = std::max<sf_count_t>(0, base + offset);
        return file->position;
    };
    io.read = [](void* out, sf_count_t count, void* user) -> sf_count_t {
        auto* file = static_cast<MemoryFile*>(user);
        const auto size = static_cast<sf_count_t>(file->bytes.size());
        // If position is at or past the end, size minus position is zero or negative, and it
        // clamps to zero bytes read.
        const sf_count_t got = std::clamp<sf_count_t>(size - file->position, 0, count);
        std::memcpy(out, file->bytes.data() + file->position, static_cast<std::size_t>(got));
        file->position += got;
        return got;
    };
    io.write = [](const void* in, sf_count_t count, void* user) -> sf_count_t {
        auto* file = static_cast<MemoryFile*>(user);
        const auto end = static_cast<std::size_t>(file->position + count);
        // Writing past the end grows the string, and any gap is left filled with zero bytes.
        if (end > file->bytes.size()) file->bytes.resize(end);
        std::memcpy(file->bytes.data() + file->position, in, static_cast<std::size_t>(count));
        file->position += count;
        return count;
    };
    io.tell = [](void* user) -> sf_count_t { return static_cast<MemoryFile*>(user)->position; };
    return io;
}

}  // namespace

std::string EncodeWav(const std::vector<double>& samples, int channels, int sampleRate, WavSamples format) {
    SF_INFO info{};
    info.samplerate = sampleRate;
    info.channels = channels;
    info.format = SF_FORMAT_WAV | (format == WavSamples::Pcm16 ? SF_FORMAT_PCM_16 : SF_FORMAT_FLOAT);
    MemoryFile file;
    SF_VIRTUAL_IO io = MemoryIo();
    SNDFILE* sound = sf_open_virtual(&io, SFM_WRITE, &info, &file);
    if (sound == nullptr) throw SoundFileError(Format("cannot make a WAV file: %1", {sf_strerror(nullptr)}));
    // Beyond full scale the integers wrap around unless told to clip.
    sf_command(sound, SFC_SET_CLIPPING, nullptr, SF_TRUE);
    // Integer division drops any trailing samples that do not make up a whole frame.
    const sf_count_t frames = static_cast<sf_count_t>(samples.size()) / channels;
    const sf_count_t written = sf_writef_double(sound, samples.data(), frames);
    // Closed before the count is checked, so the handle is released on both paths, and libsndfile
    // finishes the header in file.bytes when it closes.
    sf_close(sound);
    if (written != frames) throw SoundFileError(Translate("cannot make a WAV file"));
    return std::move(file.bytes);
}

}  // namespace varnolt::audio

namespace varnolt::audio {

namespace {

// Least significant byte first: 0x12345678 with size 4 gives 78 56 34 12. Bits above size bytes
// are dropped.
void AppendLittleEndian(std::string& bytes, std::uint64_t value, int size) {
    for (int i = 0; i < size; ++i) bytes += static_cast<char>(value >> (8 * i) & 0xFF);
}

}  // namespace

std::string Pcm16WavHeader(int channels, int sampleRate, std::int64_t frames) {
    constexpr std::uint64_t kBytesPerSample = 2;
    constexpr std::uint64_t kFormatChunkBytes = 16;
    constexpr std::uint64_t kPcm = 1;
    // Bytes per frame. With stereo at 44100 Hz, blockAlign is 4 and the byte rate is 176400.
    const std::uint64_t blockAlign = static_cast<std::uint64_t>(channels) * kBytesPerSample;
    const std::uint64_t dataBytes = static_cast<std::uint64_t>(frames) * blockAlign;
    std::string header;
    header.reserve(kPcm16WavHeaderBytes);
    header += "RIFF";
    // The RIFF size counts everything after its own eight-byte tag and size field.
    AppendLittleEndian(header, kPcm16WavHeaderBytes - 8 + dataBytes, 4);
    header += "WAVEfmt ";
    AppendLittleEndian(header, kFormatChunkBytes, 4);
    AppendLittleEndian(header, kPcm, 2);
    AppendLittleEndian(header, static_cast<std::uint64_t>(channels), 2);
    AppendLittleEndian(header, static_cast<std::uint64_t>(sampleRate), 4);
    AppendLittleEndian(header, static_cast<std::uint64_t>(sampleRate) * blockAlign, 4);
    AppendLittleEndian(header, blockAlign, 2);
    AppendLittleEndian(header, 8 * kBytesPerSample, 2);
    header += "data";
    AppendLittleEndian(header, dataBytes, 4);
    return header;
}

void AppendPcm16Samples(std::span<const double> samples, std::string& bytes) {
    // As libsndfile makes them (EncodeWav): rounded to 32 bits, full scale at 2^31 and
    // clipped there, then the upper 16 bits kept, which rounds down.
    constexpr double kScale = 2147483648.0;
    const std::size_t at = bytes.size();
    bytes.resize(at + 2 * samples.size());
    char* out = bytes.data() + at;
    for (const double sample : samples) {
        const double scaled = sample * kScale;
        // Worked through: 0.5 scales to 2^30, and keeping the upper 16 bits gives 16384. 1.0
        // reaches 2^31 - 1 or more, clips to the int32 maximum and gives 32767. -1.0 clips to the
        // minimum and gives -32768.
        const std::int32_t wide = scaled >= kScale - 1 ? std::numeric_limits<std::int32_t>::max()
                                  : scaled <= -kScale  ? std::numeric_limits<std::int32_t>::min()
                                                       : static_cast<std::int32_t>(std::lrint(scaled));
        // The arithmetic shift floors, so -1/65536 gives -1 rather than 0.
        const auto bits = static_cast<std::uint16_t>(wide >> 16);
        *out++ = static_cast<char>(bits & 0xFF);
        *out++ = static_cast<char>(bits >> 8);
    }
}

}  // namespace varnolt::audio
