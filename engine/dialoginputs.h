// The dialog's raw inputs, read as the dialog has always read them, and its one message
// per press of the convert button.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "conversion.h"

namespace varnolt {

// The dialog's inputs, all of them raw.
struct ConversionInputs {
    std::string pathText;    // path field, bytes as typed or browsed
    std::string volumeText;  // volume field, as typed
    bool unit15Selected = false;
    bool unit20Selected = false;
    bool unit30Selected = false;
    bool unit60Selected = false;
    bool ch4Selected = false;  // neither ch4 nor ch5: three channels
    bool ch5Selected = false;
};

enum class MessageKind {
    Warning,  // exclamation icon: the two input checks
    Plain,    // no icon: every other outcome, success included
};

// Shows one modal message and returns when it is dismissed.
using ShowMessageFunction = std::function<void(const std::string& text, MessageKind kind)>;

// One press of the convert button: ends in exactly one call of showMessage, except when
// the operating system fails a read, write or close after a successful open; that
// std::system_error leaves this function and no message is shown. A conversion that
// succeeds calls programWritten, if given, before its message.
void RunConversion(const ConversionInputs& inputs, const ShowMessageFunction& showMessage,
                   const ProgramWrittenFunction& programWritten = nullptr);

// The volume field read as ReadVolumeText reads it; nullopt when that is not a percentage
// from kLowestVolume to kHighestVolume.
std::optional<std::int32_t> VolumePercentOf(std::string_view volumeText);

// The volume field read as the C library's atoi would, but with no overflow: leading
// white space, one sign, digits up to the first non-digit, no digit giving 0. nullopt
// when the digits leave the 32-bit range.
std::optional<std::int32_t> ReadVolumeText(std::string_view text);

}  // namespace varnolt
