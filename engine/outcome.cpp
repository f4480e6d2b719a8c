#include "outcome.h"

#include <string_view>

#include "messages.h"

namespace varnolt {

std::string OutcomeText(const Outcome& outcome) {
    switch (outcome.kind) {
        case OutcomeKind::Done: return std::string(messages::kFinished);
        case OutcomeKind::VolumeOutOfRange: return std::string(messages::kVolumeOutOfRange);
        case OutcomeKind::NotADatFile: return std::string(messages::kNotADatFile);
        case OutcomeKind::FileNotFound: return std::string(messages::kFileNotFound);
        case OutcomeKind::CannotOpen: return std::string(messages::kCannotOpen);
        case OutcomeKind::OutOfMemory: return std::string(messages::kOutOfMemory);
        case OutcomeKind::ReadError: return std::string(messages::kReadError);
        case OutcomeKind::NoData: return std::string(messages::kNoData);
        case OutcomeKind::TooMuchData: return std::string(messages::kTooMuchData);
        case OutcomeKind::FrameRateMismatch:
            return std::string(messages::kFrameRateMismatchPrefix) + std::to_string(outcome.fileFrameRate) +
                   std::string(messages::kFrameRateMismatchSuffix);
        case OutcomeKind::CannotCreate: return std::string(messages::kCannotCreate);
    }
    return {};
}

bool IsInputWarning(const Outcome& outcome) {
    return outcome.kind == OutcomeKind::VolumeOutOfRange || outcome.kind == OutcomeKind::NotADatFile;
}

}  // namespace varnolt
