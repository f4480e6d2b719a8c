/*
 * Builds a ProgramPreview either from a program text, checked and turned into a register stream,
 * or from a ready stream. Either is refused when its sound would pass kMostPreviewSamples.
 * WritePreviewWav then renders the stream into WAV bytes block by block.
 */
#include "programpreview.h"

#include <utility>

#include "programscore.h"
#include "registerstream.h"
#include "soundfile.h"

namespace varnolt::audio {

ProgramPreview PreviewProgram(std::string_view text, int sampleRate, const msx::PlayWarningFunction& warn) {
    ProgramPreview preview;
    msx::ProgramScore program = msx::CheckedScoreOfProgram(text, msx::kLongestScoreTicks, warn);
    // A program with problems gets no stream, rate or samples, so callers must look at problems
    // first.
    if (!program.problems.empty()) {
        preview.problems = std::move(program.problems);
        return preview;
    }
    // The length is judged from the score's ticks before any stream is built.
    if (msx::ScoreTicks(program.channels) * sampleRate / msx::kTicksPerSecond > kMostPreviewSamples) {
        preview.tooLong = true;
        return preview;
    }
    preview.stream = msx::StreamOfScore(program.channels);
    preview.sampleRate = sampleRate;
    preview.samples = msx::RenderedLength(preview.stream, sampleRate);
    preview.soundingSeconds = static_cast<double>(msx::SoundingTicks(program.channels)) / msx::kTicksPerSecond;
    preview.channelCount = program.channels.size();
    // A program is mixed with room for all its channels at full volume; psg stays false.
    preview.roomChannels = static_cast<double>(preview.channelCount);
    return preview;
}

ProgramPreview PreviewStream(msx::RegisterStream stream, std::size_t channelCount, double soundingSeconds,
                             int sampleRate) {
    ProgramPreview preview;
    if (msx::RenderedLength(stream, sampleRate) > kMostPreviewSamples) {
        preview.tooLong = true;
        return preview;
    }
    preview.stream = std::move(stream);
    preview.sampleRate = sampleRate;
    preview.samples = msx::RenderedLength(preview.stream, sampleRate);
    preview.soundingSeconds = soundingSeconds;
    preview.channelCount = channelCount;
    preview.psg = msx::HasPsgWrites(preview.stream);
    // The stream is known whole, so its room is the loudest sum its channels reach together.
    preview.roomChannels = msx::LoudestChannelSum(preview.stream, channelCount);
    return preview;
}

void WritePreviewWav(const ProgramPreview& preview, const WriteFunction& write,
                     const msx::RenderProgressFunction& progress) {
    // The sample count is known before rendering, so the header goes first and is never rewritten;
    // the 1 is the single channel of a mono file.
    write(Pcm16WavHeader(1, preview.sampleRate, preview.samples));
    std::string bytes;
    msx::RenderStreamInBlocks(
        preview.stream, preview.channelCount, preview.roomChannels, preview.sampleRate,
        [&](std::span<const double> block) {
            // One buffer serves every block, cleared so that each write gets only that block's
            // samples.
            bytes.clear();
            AppendPcm16Samples(block, bytes);
            write(bytes);
        },
        progress);
}

}  // namespace varnolt::audio
