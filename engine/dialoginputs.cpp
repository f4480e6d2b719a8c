#include "dialoginputs.h"

#include "paths.h"

namespace varnolt {

namespace {

int ChannelCountOf(const ConversionInputs& inputs) {
    int channelCount = 3;
    if (inputs.ch4Selected) channelCount = 4;
    if (inputs.ch5Selected) channelCount = 5;
    return channelCount;
}

// The last selected button wins; none selected (only when called without the dialog)
// means the dialog's default, 1/30 s.
int FramesPerSecondOf(const ConversionInputs& inputs) {
    int framesPerSecond = kDefaultFrameRate;
    if (inputs.unit15Selected) framesPerSecond = 15;
    if (inputs.unit20Selected) framesPerSecond = 20;
    if (inputs.unit30Selected) framesPerSecond = 30;
    if (inputs.unit60Selected) framesPerSecond = 60;
    return framesPerSecond;
}

}  // namespace

std::optional<std::int32_t> ReadVolumeText(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && IsSingleByteWhiteSpace(text[i])) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    std::int64_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        if (value > 2147483648LL) return std::nullopt;
    }
    if (negative) value = -value;
    if (value > 2147483647LL) return std::nullopt;
    return static_cast<std::int32_t>(value);
}

std::optional<std::int32_t> VolumePercentOf(std::string_view volumeText) {
    const std::optional<std::int32_t> volume = ReadVolumeText(volumeText);
    if (!volume || *volume < kLowestVolume || *volume > kHighestVolume) return std::nullopt;
    return volume;
}

void RunConversion(const ConversionInputs& inputs, const ShowMessageFunction& showMessage,
                   const ProgramWrittenFunction& programWritten) {
    // The volume field is checked before the path field, as the dialog always has.
    const std::optional<std::int32_t> volume = VolumePercentOf(inputs.volumeText);
    Outcome outcome{OutcomeKind::VolumeOutOfRange};
    if (volume) {
        const ConversionOptions options{*volume, FramesPerSecondOf(inputs), ChannelCountOf(inputs)};
        outcome = ConvertAnalysisFile(inputs.pathText, options, programWritten);
    }
    showMessage(OutcomeText(outcome), IsInputWarning(outcome) ? MessageKind::Warning : MessageKind::Plain);
}

}  // namespace varnolt
